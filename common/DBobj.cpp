/*
 * Opens one database connection per DBConn through a dbExpress-style, ADO or FireDac back end, or
 * through the remote data service, and works out the SQL dialect the data source speaks. Connect
 * copies the parameters into the public fields and fills in default credentials. It then
 * configures and opens the back end of the chosen kind, and asks the server for its DBMS name when
 * the driver name gave no dialect. IsConnected, DeConnect, GetTableNames and the transaction calls
 * reach the back end through backend(), which selects by the kind stored at the last Connect.
 * Before any Connect that kind is FireDac with no back end, so these calls find nullptr. A bounded
 * in-memory list keeps the SQL texts passed to log_sql, each after a timestamp line.
 */
#include "DBobj.h"
#include "TextRules.h"
#include "DateTime.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "OdbcSources.h"

#include <pugixml.hpp>

DBConn* db_fact = nullptr;
DBConn* db_depo = nullptr;
DBConn* db_aduana = nullptr;

namespace {
// A function-local static, so the list is built on first use whatever the order in which
// translation units initialise their globals.
QStringList& sqlLog()
{
    static QStringList log;
    return log;
}

// Rows are tried in order and the last match wins. An "IB7" driver name matches only the IB7 row
// and reads as INTERBASE. A name holding both "ORACLE" and "ACCESS" reads as ORACLE, because the
// ORACLE row comes later.
constexpr DialectRow kFilasConexion[] = {
    {"ACCESS", "ACCESS"}, {"INTERBASE", "INTERBASE"}, {"ADAPTIVE", "SYBASE"}, {"IB7", "INTERBASE"},
    {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"}, {"MYSQL", "MYSQL"}, {"DBASE", "DBF"},
};
// Only tipo_motor_de_servidor uses this table. Unlike the driver tables it knows MARIADB, SYBASE
// and FIREBIRD, and it has no IB7 or DBASE row.
constexpr DialectRow kFilasServidor[] = {
    {"MARIADB", "MYSQL"},      {"MYSQL", "MYSQL"},         {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
    {"ADAPTIVE", "SYBASE"},    {"SYBASE", "SYBASE"},       {"FIREBIRD", "INTERBASE"},   {"INTERBASE", "INTERBASE"},
    {"ACCESS", "ACCESS"},
};
// The same first six rows as the connection table, in the same order.
constexpr DialectRow kFilasAdo[] = {
    {"ACCESS", "ACCESS"}, {"INTERBASE", "INTERBASE"}, {"ADAPTIVE", "SYBASE"},
    {"IB7", "INTERBASE"}, {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
};
}  // namespace

// Exported as spans, so a caller can pass either table without knowing its length. The server
// table stays internal.
const TablaDialectos kDialectosConexion = kFilasConexion;
const TablaDialectos kDialectosAdo = kFilasAdo;

// The program's settings may replace the built-in credentials; nothing is written when they are absent.
QString usuario_por_defecto()
{
    const QString usuario = lee_string(QStringLiteral("DB_USUARIO"));
    // An empty stored value counts as absent, exactly like a missing one.
    return usuario.isEmpty() ? QStringLiteral("agxowj") : usuario;
}

QString password_por_defecto()
{
    const QString password = lee_string(QStringLiteral("DB_PASSWORD"));
    return password.isEmpty() ? QStringLiteral("bluecedar") : password;
}

// A deployment names its data service in the program setting HOST_DATOS.
QString host_por_defecto()
{
    const QString host = lee_string(QStringLiteral("HOST_DATOS"));
    return host.isEmpty() ? QStringLiteral("http://datos.orvandel.local/ws/wsdata.exe") : host;
}

QString tipo_motor_de_driver(const QString& driverName, TablaDialectos tabla)
{
    // Each fragment is tested as a substring of the ASCII upper-cased name, and kind is
    // overwritten on every hit. For example, "SQL Server Native Client" gives SQLSERVER. A name
    // that matches no row gives an empty kind.
    const QString upper = asciiUpper(driverName);
    QString kind;
    for (const DialectRow& row : tabla)
        if (upper.contains(QLatin1String(row.fragment)))
            kind = QLatin1String(row.kind);
    return kind;
}

QString tipo_motor_de_servidor(const QString& dbmsName)
{
    return tipo_motor_de_driver(dbmsName, kFilasServidor);
}

QString doy_tipo_motor(const QString& alias, TablaDialectos tabla)
{
    const QString name = asciiUpper(alias);
    // The alias is upper-cased before the lookup. An alias found in neither list gives an empty
    // kind, which Connect later replaces by the server's answer.
    QString driver = odbcDataSourceDriver(OdbcList::User, name);
    if (driver.isEmpty())
        driver = odbcDataSourceDriver(OdbcList::System, name);
    return driver.isEmpty() ? QString() : tipo_motor_de_driver(driver, tabla);
}

QString cadena_sql(const QString& texto, bool sinComillasDobles, bool recortar)
{
    // For example, "O'Brien `x`" loses its quote and backquotes and comes back as 'OBrien x', with
    // single quotes around it.
    QString s = texto;
    s.remove(QLatin1Char('`'));
    s.remove(QLatin1Char('\''));
    if (sinComillasDobles)
        s.replace(QLatin1Char('"'), QLatin1Char(' '));
    if (recortar) {
        const QString trimmed = recorto(s);
        // If recorto leaves nothing, the untrimmed text is kept, so "   " comes back as '   '
        // rather than ''.
        if (!trimmed.isEmpty())
            s = trimmed;
    }
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void log_sql(const StringList& lineas)
{
    QStringList& log = sqlLog();
    // The list is trimmed before appending, and each call appends two entries (timestamp, text).
    // The list therefore peaks at 502: 502 entries are cut to 500 and grow back to 502.
    while (log.size() > 500)
        log.removeFirst();
    // Now() is read once, so the date and the time shown describe the same instant.
    const TDateTime ahora = Now();
    log.append(FormatDateTime(QStringLiteral("dd/MM/yyyy"), ahora) + QStringLiteral(" - ")
               + FormatDateTime(QStringLiteral("hh:nn:ss"), ahora));
    log.append(lineas.Text());
}

const QStringList& lista_log_sql()
{
    return sqlLog();
}

// The host is read from the settings here, once per object. Request and Xml always exist, while
// the back ends are created only by Connect.
DBConn::DBConn()
    : Host(host_por_defecto()), Request(std::make_unique<TDBRequest>()),
      Xml(std::make_unique<pugi::xml_document>())
{
}

DBConn::~DBConn()
{
    if (SDB)
        SDB->Close();
}

bool DBConn::Connect(TDBParameters Parameters, const QString& dbName)
{
    // The fields are overwritten before anything is tried, so a failed Connect leaves the new
    // alias, kind and credentials in place.
    tipo = Parameters.Tipo;
    TipoMotor = doy_tipo_motor(Parameters.Alias);
    if (tipo == BDParadox)
        TipoMotor = QStringLiteral("PARADOX");
    Alias = Parameters.Alias;
    Usuario = Parameters.Username.isEmpty() ? usuario_por_defecto() : Parameters.Username;
    Password = Parameters.Password.isEmpty() ? password_por_defecto() : Parameters.Password;
    UniDirectional = Parameters.UniDirectional;

    // Without a dbName the component is named after the alias, e.g. alias VENTAS gives "_VENTAS".
    const QString componentName = dbName.isEmpty() ? QStringLiteral("_") + Alias : dbName;
    OdbcConnection* connection = nullptr;
    switch (tipo) {
    case BDSqlConn: {
        // The back end is created once and then reused. It is closed before reconfiguring so that
        // the new parameters take effect on the next Open.
        if (!SDB)
            SDB = std::make_unique<DbxConnection>();
        SDB->Close();
        SDB->LoginPrompt = false;
        SDB->DriverName = QStringLiteral("Odbc");
        SDB->ConnectionName = QStringLiteral("OdbcConnection");
        // setLines replaces the whole parameter list, so nothing from an earlier Connect carries
        // over.
        SDB->Params.setLines({QStringLiteral("DriverName=Odbc"), QStringLiteral("User_Name=") + Usuario,
                              QStringLiteral("Password=") + Password, QStringLiteral("DataBase=") + Alias,
                              QStringLiteral("IsolationLevel=ReadCommitted"), QStringLiteral("RowSetSize=20")});
        connection = SDB.get();
        break;
    }
    case BDAdo: {
        if (!ADB)
            ADB = std::make_unique<AdoConnection>();
        ADB->Close();
        ADB->LoginPrompt = false;
        if (!Alias.isEmpty())
            ADB->ConnectionString = QStringLiteral("Provider=MSDASQL.1;Password=") + odbcAttributeValue(Password)
                + QStringLiteral(";Persist Security Info=True;User ID=") + odbcAttributeValue(Usuario)
                + QStringLiteral(";Data Source=") + odbcAttributeValue(Alias);
        // A path overrides an alias, because it is assigned after it and selects the Jet provider
        // on the file. With neither, the connection string is left empty.
        if (!Parameters.Path.isEmpty())
            ADB->ConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                + odbcAttributeValue(Parameters.Path)
                + QStringLiteral(";Persist Security Info=False");
        if (Alias.isEmpty() && Parameters.Path.isEmpty())
            ADB->ConnectionString.clear();
        ADB->IsolationLevel = QStringLiteral("ilReadUncommitted");
        ADB->Mode = QStringLiteral("cmUnknown");
        ADB->KeepConnection = true;
        connection = ADB.get();
        break;
    }
    case BDFireDac: {
        if (!FDB)
            FDB = std::make_unique<FireDacConnection>();
        FDB->Close();
        FDB->LoginPrompt = false;
        FDB->Params.setLines({QStringLiteral("User_Name=") + Usuario, QStringLiteral("Password=") + Password});
        // With a path the MS Access driver opens that file. Otherwise FireDac goes through ODBC to
        // the data source named by the alias.
        if (!Parameters.Path.isEmpty()) {
            FDB->Params.Add(QStringLiteral("DataBase=") + Parameters.Path);
            FDB->Params.Add(QStringLiteral("ConnectionDef=Access_Demo"));
            FDB->DriverName = QStringLiteral("MSAcc");
        } else {
            FDB->Params.Add(QStringLiteral("DataSource=") + Alias);
            FDB->Params.Add(QStringLiteral("DriverID=ODBC"));
            FDB->DriverName = QStringLiteral("ODBC");
        }
        // These options are set the same way on every Connect, whatever the parameters hold.
        FireDacOptions& o = FDB->Options;
        o.AutoClose = true;
        o.Unidirectional = true;
        o.RowsetSize = 100;
        o.FetchMode = QStringLiteral("fmOnDemand");
        o.AutoFetchAll = QStringLiteral("afAll");
        o.CursorKind = QStringLiteral("ckForwardOnly");
        o.DetailOptimize = false;
        o.RecordCountMode = QStringLiteral("cmVisible");
        o.FetchItems.clear();
        o.RequestLive = false;
        o.ReadOnly = false;
        o.MacroCreate = false;
        o.MacroExpand = false;
        o.DirectExecute = true;
        connection = FDB.get();
        break;
    }
    // The remote kind skips the naming and Open steps below. Its failures arrive as exceptions
    // from Execute, the XML load or the protocol check, not as false.
    case BdWebData:
        return connectRemote();
    // These kinds have no back end here, so Connect reports failure without touching any
    // connection.
    case BDParadox:
    case BDBDE:
    case BDUnDefined:
        return false;
    }

    // Naming lies outside the attempt: an invalid name is an error, not a failed connect.
    connection->setName(componentName);
    // Only EDatabaseError becomes false; any other exception from Open propagates to the caller.
    try {
        connection->Open();
    } catch (const EDatabaseError&) {
        return false;
    }
    // When the data source's driver name gave no dialect, the open connection's DBMS name decides
    // it.
    if (TipoMotor.isEmpty())
        TipoMotor = tipo_motor_de_servidor(connection->dbmsName());
    return connection->Connected();
}

// Chosen by tipo alone, so after a Connect of another kind the earlier back end is no longer
// reached, even if it is still open.
OdbcConnection* DBConn::backend() const
{
    switch (tipo) {
    case BDAdo: return ADB.get();
    case BDSqlConn: return SDB.get();
    case BDFireDac: return FDB.get();
    default: return nullptr;
    }
}

bool DBConn::IsConnected() const
{
    const OdbcConnection* connection = backend();
    return connection && connection->Connected();
}

void DBConn::DeConnect()
{
    if (OdbcConnection* connection = backend())
        connection->Close();
}

void DBConn::GetTableNames(StringList& l) const
{
    if (const OdbcConnection* connection = backend())
        l.setLines(connection->TableNames());
}

void DBConn::BeginTransaction()
{
    // Only the ADO kind has transactions here; for every other kind both calls do nothing.
    if (tipo == BDAdo && ADB)
        ADB->BeginTrans();
}

void DBConn::EndTransaction()
{
    if (tipo == BDAdo && ADB)
        ADB->CommitTrans();
}
