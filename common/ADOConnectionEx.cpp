#include "ADOConnectionEx.h"
#include "DBobj.h"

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
    // A driver of no known dialect leaves the kind found before.
    const QString kind = doy_tipo_motor(dataSource, kDialectosAdo);
    if (!kind.isEmpty())
        TDriver = kind;
}

void TADOConnectionEx::DoConnect()
{
    AdoConnection::DoConnect();
    if (Connected())
        detecto_driver(ConnectionString);
}
