/*
 * Learns an ADO connection's SQL dialect. The data-source name is cut from the connection string
 * and looked up in kDialectosAdo. After an open, the server's DBMS name is tried when that finds
 * nothing. An empty kind never replaces TDriver.
 */
#include "ADOConnectionEx.h"
#include "DBobj.h"

QString doy_origen_datos(const QString& connectionString)
{
    const qsizetype at = connectionString.indexOf(QLatin1String("Data Source"));
    if (at < 0)
        return {};
    // For "Data Source=Ventas;Pwd=x", at is 0 and start 12 skips the eleven letters and the "=".
    // end is 18, which gives "Ventas".
    const qsizetype start = at + 12;
    const qsizetype end = connectionString.indexOf(QLatin1Char(';'), start);
    return connectionString.mid(start, end < 0 ? -1 : end - start);
}

QString TADOConnectionEx::DoubleDefinition() const
{
    return TDriver == QLatin1String("ACCESS") ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
}

namespace {
QString tipo_del_origen(const QString& connectionString)
{
    const QString dataSource = doy_origen_datos(connectionString);
    return dataSource.isEmpty() ? QString() : doy_tipo_motor(dataSource, kDialectosAdo);
}
}  // namespace

void TADOConnectionEx::detecto_driver(const QString& connectionString)
{
    // A driver of no known dialect leaves the kind found before.
    const QString kind = tipo_del_origen(connectionString);
    if (!kind.isEmpty())
        TDriver = kind;
}

void TADOConnectionEx::DoConnect()
{
    AdoConnection::DoConnect();
    if (!Connected())
        return;
    QString kind = tipo_del_origen(ConnectionString);
    if (kind.isEmpty())
        kind = tipo_motor_de_servidor(dbmsName());
    if (!kind.isEmpty())
        TDriver = kind;
}
