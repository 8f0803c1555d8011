#include "ADOConnectionEx.h"
#include "OdbcSources.h"

namespace {
// Driver-name fragments and the dialect each stands for, in the order they are tested.
struct DialectRow {
    const char* fragment;
    const char* kind;
};
// Unlike the connection's own table, it knows no MySQL or dBASE driver.
constexpr DialectRow kAdoDialects[] = {
    {"ACCESS", "ACCESS"}, {"INTERBASE", "INTERBASE"}, {"ADAPTIVE", "SYBASE"},
    {"IB7", "INTERBASE"}, {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
};

QString driverOf(const QString& dataSource)
{
    const QString driver = odbcDataSourceDriver(OdbcList::User, dataSource);
    return driver.isEmpty() ? odbcDataSourceDriver(OdbcList::System, dataSource) : driver;
}
}  // namespace

QString doy_origen_datos(const QString& connectionString)
{
    const qsizetype at = connectionString.indexOf(QLatin1String("Data Source"));
    if (at < 0)
        return {};
    const qsizetype start = at + 12;
    const qsizetype end = connectionString.indexOf(QLatin1Char(';'), start);
    return connectionString.mid(start, end < 0 ? -1 : end - start);
}

QString TADOConnectionEx::DoubleDefinition() const
{
    return TDriver == QLatin1String("ACCESS") ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
}

void TADOConnectionEx::detecto_driver(const QString& connectionString)
{
    const QString dataSource = doy_origen_datos(connectionString);
    if (dataSource.isEmpty())
        return;
    // Upper-casing of the ASCII letters only.
    const QByteArray driver = driverOf(dataSource).toUtf8().toUpper();
    for (const DialectRow& row : kAdoDialects)
        if (driver.contains(row.fragment))
            TDriver = QLatin1String(row.kind);
}

void TADOConnectionEx::DoConnect()
{
    AdoConnection::DoConnect();
    if (Connected())
        detecto_driver(ConnectionString);
}
