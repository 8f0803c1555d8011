/*
 * Tests how DBConn connects under each access kind (BDFireDac, BDAdo, BDSqlConn, and BDParadox and
 * BDBDE, which have no back end) and how an alias's engine dialect is resolved from the ODBC
 * registrations and from the connected server. Also covered are the helpers cadena_sql and
 * log_sql. The data sources are SQLite files and a MariaDB server, registered in the ODBC ini
 * files under ODBCSYSINI. ConexionPropia gives tests a connection the server can kill: a read then
 * reconnects with the same source, credentials and session mode, while a write fails with a
 * message and the next write goes on. Connect answers false on failure, except for an invalid
 * component name, which throws EDatabaseError.
 */
#include "DBobj.h"
#include "OrvQuery.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "OdbcSources.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

// Connecting with only an alias fills the user and password from defaults on the DBConn and leaves
// the parameters untouched. The component is named "_" plus the alias and carries
// DataSource=alias.
TEST(Conexion, DataSourceNameWithDefaultedCredentials)
{
    newSqliteDataSource(QStringLiteral("CONEXION_SQLITE"));
    // Both a SQLite and a MariaDB source, so the defaults are shown to hold for either driver.
    for (const QString& alias : {QStringLiteral("CONEXION_SQLITE"), kMariaDbAlias}) {
        DBConn db;
        TDBParameters parameters;
        parameters.Alias = alias;
        ASSERT_TRUE(db.Connect(parameters)) << alias.toStdString();
        EXPECT_TRUE(db.IsConnected());
        EXPECT_EQ(db.Usuario, QStringLiteral("agxowj"));
        EXPECT_EQ(db.Password, QStringLiteral("bluecedar"));
        EXPECT_TRUE(parameters.Username.isEmpty());
        EXPECT_EQ(db.FDCDB()->Name(), QStringLiteral("_") + alias);
        EXPECT_TRUE(db.FDCDB()->Params.lines().contains(QStringLiteral("DataSource=") + alias));
        db.DeConnect();
        EXPECT_FALSE(db.IsConnected());
    }
}

// The driver's name decides first; when it says nothing, the server the
// connection reaches does: the stock Debian registration ("MariaDB Unicode"),
// the library named by a path no registration names, and a "MySQL" name.
TEST(Conexion, DialectKindOfTheMariaDbDataSource)
{
    newSqliteDataSource(QStringLiteral("CONEXION_DIALECTO_SQLITE"));
    // porNombre is what doy_tipo_motor answers from the registered driver name alone; conectado is
    // DBConn's TipoMotor after connecting, which falls back on the server when the name says
    // nothing.
    const struct { QString alias; const char* porNombre; const char* conectado; } cases[] = {
        {kMariaDbAlias.toLower(), "", "MYSQL"},
        {QStringLiteral("VARNEL_RUTA"), "", "MYSQL"},
        {QStringLiteral("VARNEL_MYSQL"), "MYSQL", "MYSQL"},
        {QStringLiteral("CONEXION_DIALECTO_SQLITE"), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias.toStdString());
        EXPECT_EQ(doy_tipo_motor(c.alias), QString(c.porNombre));
        // Every access kind must reach the same dialect for the same alias.
        for (const TDBAccess kind : {BDFireDac, BDAdo, BDSqlConn}) {
            DBConn db;
            TDBParameters parameters;
            parameters.Alias = c.alias;
            parameters.Tipo = kind;
            ASSERT_TRUE(db.Connect(parameters)) << kind;
            EXPECT_EQ(db.TipoMotor, QString(c.conectado)) << kind;
        }
    }
}

TEST(TipoMotor, ServerProductNames)
{
    // tipo_motor_de_server maps the server's product name to a dialect; SQLite, PostgreSQL and an
    // empty name give an empty string.
    const struct { const char* dbms; const char* kind; } cases[] = {
        {"MariaDB", "MYSQL"},
        {"MySQL", "MYSQL"},
        {"Microsoft SQL Server", "SQLSERVER"},
        {"Oracle", "ORACLE"},
        {"Adaptive Server Enterprise", "SYBASE"},
        {"Sybase SQL Anywhere", "SYBASE"},
        {"Firebird", "INTERBASE"},
        {"InterBase", "INTERBASE"},
        {"ACCESS", "ACCESS"},
        {"SQLite", ""},
        {"PostgreSQL", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tipo_motor_de_servidor(QString::fromUtf8(c.dbms)), QString::fromUtf8(c.kind)) << c.dbms;
}

// An alias is a name: one that the ODBC driver would take as a connection
// string or a file data source fails like a missing one, and no library it
// names is loaded.
TEST(Conexion, AnAliasIsNeverAConnectionString)
{
    // The SQLite driver's library path is read from the test odbcinst.ini, so the
    // connection-string aliases below name a real driver and file.
    QSettings drivers(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini"), QSettings::IniFormat);
    const QString sqlite = drivers.value(QStringLiteral("SQLite3/Driver")).toString();
    const QString archivo = newSqliteDataSource(QStringLiteral("CONEXION_CADENA"));
    // Each alias has the shape of something an ODBC driver manager could read as a connection
    // string, a braced name or a file data source.
    const QString aliases[] = {
        QStringLiteral("DRIVER=") + sqlite + QStringLiteral(";Database=") + archivo,
        QStringLiteral("x;DRIVER={") + sqlite + QStringLiteral("};Database=") + archivo,
        QStringLiteral("SERVER=127.0.0.1"),
        QStringLiteral("{CONEXION_CADENA}"),
        QStringLiteral("CONEXION_CADENA}"),
        QStringLiteral("conexion.dsn"),
    };
    for (const QString& alias : aliases) {
        for (const TDBAccess kind : {BDFireDac, BDAdo, BDSqlConn}) {
            DBConn db;
            TDBParameters parameters;
            parameters.Alias = alias;
            parameters.Tipo = kind;
            // Every kind must refuse the alias and still record it on the DBConn as given.
            EXPECT_FALSE(db.Connect(parameters, QStringLiteral("conexion_cadena"))) << alias.toStdString() << " kind "
                                                                                     << kind;
            EXPECT_EQ(db.Alias, alias);
        }
        // The FireDac-style connection opened directly must refuse too, throwing EDatabaseError
        // that names the alias as not a data-source name.
        FireDacConnection connection;
        connection.Params.setLines({QStringLiteral("DataSource=") + alias, QStringLiteral("DriverID=ODBC")});
        try {
            connection.Open();
            ADD_FAILURE() << alias.toStdString() << " opened";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("'%1' is not a data-source name").arg(alias));
        }
    }
}

// An unknown source and a wrong password both answer false, record the alias or password that was
// tried, leave TipoMotor empty for the unknown source, and show no dialog.
TEST(Conexion, FailuresAreOnlyFalse)
{
    scriptedDialogs().clear();
    DBConn db;
    TDBParameters unknown;
    unknown.Alias = QStringLiteral("NO_SUCH_SOURCE");
    EXPECT_FALSE(db.Connect(unknown));
    EXPECT_EQ(db.Alias, QStringLiteral("NO_SUCH_SOURCE"));
    EXPECT_TRUE(db.TipoMotor.isEmpty());

    TDBParameters wrongPassword;
    wrongPassword.Alias = kMariaDbAlias;
    wrongPassword.Password = QStringLiteral("not-the-password");
    EXPECT_FALSE(db.Connect(wrongPassword));
    EXPECT_EQ(db.Password, QStringLiteral("not-the-password"));
    EXPECT_TRUE(scriptedDialogs().shown.isEmpty());
}

// Both kinds fail to connect, yet TipoMotor is set: PARADOX for BDParadox, and the driver's
// dialect, MYSQL, for BDBDE.
TEST(Conexion, KindsWithoutBackEnd)
{
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = kMariaDbAlias;
    parameters.Tipo = BDParadox;
    EXPECT_FALSE(db.Connect(parameters));
    EXPECT_EQ(db.TipoMotor, QStringLiteral("PARADOX"));
    parameters.Tipo = BDBDE;
    parameters.Alias = QStringLiteral("VARNEL_MYSQL");
    EXPECT_FALSE(db.Connect(parameters));
    EXPECT_EQ(db.TipoMotor, QStringLiteral("MYSQL"));
    EXPECT_FALSE(db.IsConnected());
}

// BDAdo builds an ADO connection string through the ODBC provider with the default credentials and
// names the component as passed. A Path switches it to the Jet provider for that file, which does
// not exist, so the connect fails. BDSqlConn fills its own Params list, with the alias as
// DataBase.
TEST(Conexion, AdoAndDbExpressKindsKeepTheirOwnSettings)
{
    newSqliteDataSource(QStringLiteral("CONEXION_ADO"));
    DBConn ado;
    TDBParameters parameters;
    parameters.Alias = QStringLiteral("CONEXION_ADO");
    parameters.Tipo = BDAdo;
    ASSERT_TRUE(ado.Connect(parameters, QStringLiteral("facturacion")));
    EXPECT_EQ(ado.ADODB()->ConnectionString,
              QStringLiteral("Provider=MSDASQL.1;Password=bluecedar;Persist Security Info=True;User ID=agxowj;"
                             "Data Source=CONEXION_ADO"));
    EXPECT_EQ(ado.ADODB()->Name(), QStringLiteral("facturacion"));

    parameters.Path = QStringLiteral("/nonexistent/base.mdb");
    EXPECT_FALSE(ado.Connect(parameters));
    EXPECT_EQ(ado.ADODB()->ConnectionString,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/base.mdb;"
                             "Persist Security Info=False"));

    DBConn dbx;
    parameters.Path.clear();
    parameters.Tipo = BDSqlConn;
    ASSERT_TRUE(dbx.Connect(parameters));
    EXPECT_EQ(dbx.SQLDB()->Params.lines(),
              (QStringList{"DriverName=Odbc", "User_Name=agxowj", "Password=bluecedar", "DataBase=CONEXION_ADO",
                           "IsolationLevel=ReadCommitted", "RowSetSize=20"}));
}

// With a Path and the default kind, the component uses the MSAcc driver and the Access connection
// definition whatever the alias is; the file is missing, so the connect fails.
TEST(Conexion, AccessFileGoesThroughItsOwnDriver)
{
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = QStringLiteral("CUALQUIERA");
    parameters.Path = QStringLiteral("/nonexistent/base.mdb");
    EXPECT_FALSE(db.Connect(parameters));
    EXPECT_TRUE(db.FDCDB()->Params.lines().contains(QStringLiteral("DataBase=/nonexistent/base.mdb")));
    EXPECT_TRUE(db.FDCDB()->Params.lines().contains(QStringLiteral("ConnectionDef=Access_Demo")));
    EXPECT_EQ(db.FDCDB()->DriverName, QStringLiteral("MSAcc"));
}

// The component name must be an identifier: a passed name that starts with a digit, or "_" plus an
// alias containing a space, throws EDatabaseError instead of answering false.
TEST(Conexion, ComponentNameMustBeAnIdentifier)
{
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = QStringLiteral("9ALIAS");
    EXPECT_FALSE(db.Connect(parameters));  // "_9ALIAS" is valid; the source is simply unknown
    EXPECT_THROW(db.Connect(parameters, QStringLiteral("9bad")), EDatabaseError);
    parameters.Alias = QStringLiteral("CON ESPACIO");
    EXPECT_THROW(db.Connect(parameters), EDatabaseError);
}

// Host comes from the HOST_DATOS setting and has a built-in default; the test writes the setting
// back empty so later tests see the default again.
TEST(Conexion, DataServiceAddressFromTheSettings)
{
    EXPECT_EQ(DBConn().Host, QStringLiteral("http://datos.orvandel.local/ws/wsdata.exe"));
    graba_string(QStringLiteral("HOST_DATOS"), QStringLiteral("https://datos.example.test/ws/wsdata.exe"));
    EXPECT_EQ(DBConn().Host, QStringLiteral("https://datos.example.test/ws/wsdata.exe"));
    graba_string(QStringLiteral("HOST_DATOS"), QString());
}

// A driver name can match more than one entry: "Microsoft Access SQL Server bridge" matches both
// Access and SQL Server and gives SQLSERVER, and "Microsoft Access dBASE Driver" gives DBF.
TEST(TipoMotor, DriverNameTableLastMatchWins)
{
    const struct { const char* driver; const char* kind; } cases[] = {
        {"Microsoft Access Driver (*.mdb)", "ACCESS"},
        {"Microsoft Access dBASE Driver", "DBF"},
        {"InterBase IB7 driver", "INTERBASE"},
        {"Adaptive Server Anywhere", "SYBASE"},
        {"SQL Server Native Client", "SQLSERVER"},
        {"Oracle in OraClient", "ORACLE"},
        {"MySQL ODBC 3.1 Driver (MariaDB Connector)", "MYSQL"},
        {"SQLite3", ""},
        {"Microsoft Access SQL Server bridge", "SQLSERVER"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(tipo_motor_de_driver(QString::fromUtf8(row.driver)), QString::fromUtf8(row.kind)) << row.driver;
}

// Aliases match regardless of letter case. A name registered in both lists takes the user list's
// driver (Access), and an unknown or empty alias gives an empty kind.
TEST(TipoMotor, UserListThenSystemList)
{
    addUserDataSource(QStringLiteral("SOLO_USUARIO"), QStringLiteral("Oracle 19"));
    addSystemDataSource(QStringLiteral("SOLO_SISTEMA"), QStringLiteral("SQL Server"));
    addUserDataSource(QStringLiteral("EN_AMBAS"), QStringLiteral("Microsoft Access Driver"));
    addSystemDataSource(QStringLiteral("EN_AMBAS"), QStringLiteral("Adaptive Server"));
    EXPECT_EQ(doy_tipo_motor(QStringLiteral("solo_usuario")), QStringLiteral("ORACLE"));
    EXPECT_EQ(doy_tipo_motor(QStringLiteral("Solo_Sistema")), QStringLiteral("SQLSERVER"));
    EXPECT_EQ(doy_tipo_motor(QStringLiteral("EN_AMBAS")), QStringLiteral("ACCESS"));
    EXPECT_EQ(doy_tipo_motor(QStringLiteral("EN_NINGUNA")), QString());
    EXPECT_EQ(doy_tipo_motor(QString()), QString());
}

// odbc.ini may name the driver by its library's path: the entry of odbcinst.ini
// that registers that library gives the driver's name. A path that no entry
// names (the MariaDB driver, which Debian registers by a bare name) gives no
// name, and the connected server gives the dialect.
TEST(TipoMotor, DriverNamedByItsLibraryPath)
{
    QSettings drivers(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini"), QSettings::IniFormat);
    const QString sqlite = drivers.value(QStringLiteral("SQLite3/Driver")).toString();
    // The path must be absolute for the source to name its driver by library path.
    ASSERT_TRUE(sqlite.startsWith(QLatin1Char('/')));
    addUserDataSource(QStringLiteral("SQLITE_POR_RUTA"), sqlite);
    addUserDataSource(QStringLiteral("RUTA_SIN_ENTRADA"), QStringLiteral("/usr/lib/odbc/libninguno.so"));

    // The library path resolves back to its odbcinst.ini entry name, SQLite3. An unregistered path
    // gives empty, as does the MariaDB alias's path.
    EXPECT_EQ(odbcDataSourceDriver(OdbcList::User, QStringLiteral("SQLITE_POR_RUTA")), QStringLiteral("SQLite3"));
    EXPECT_EQ(odbcDataSourceDriver(OdbcList::User, QStringLiteral("RUTA_SIN_ENTRADA")), QString());
    EXPECT_EQ(odbcDataSourceDriver(OdbcList::System, QStringLiteral("VARNEL_RUTA")), QString());
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = QStringLiteral("VARNEL_RUTA");
    // With no driver name, the connected server decides the dialect, which shows here in the
    // MySQL-style date literal fecha_sql writes.
    ASSERT_TRUE(db.Connect(parameters));
    TOrvQuery q(&db);
    EXPECT_EQ(q.fecha_sql(EncodeDate(2024, 3, 5)), QStringLiteral("'2024-03-05 00:00:00'"));
}

TEST(CadenaSql, QuotesRemovedAndOptions)
{
    // With both flags true, cadena_sql drops single quotes, backticks and double quotes and trims
    // the ends: "D'Angelo `x`" gives 'DAngelo x'. With both false the text is quoted unchanged,
    // and text made only of blanks keeps them.
    EXPECT_EQ(cadena_sql(QString(), true, true), QStringLiteral("''"));
    EXPECT_EQ(cadena_sql(QStringLiteral("D'Angelo `x`"), true, true), QStringLiteral("'DAngelo x'"));
    EXPECT_EQ(cadena_sql(QStringLiteral(" dólar \"US\" "), true, true), QStringLiteral("'dólar  US'"));
    EXPECT_EQ(cadena_sql(QStringLiteral(" \"a\" "), false, false), QStringLiteral("' \"a\" '"));
    EXPECT_EQ(cadena_sql(QStringLiteral("   "), true, true), QStringLiteral("'   '"));
    // Trimming drops codes 32 and below only: a no-break space stays.
    EXPECT_EQ(cadena_sql(QStringLiteral("\t\x01\u00A0peso\u00A0\r\n"), true, true), QStringLiteral("'\u00A0peso\u00A0'"));
}

TEST(LogSql, KeepsTheLast251Statements)
{
    // Each logged statement takes two lines, a timestamp and the statement ending in CRLF. Of 300
    // statements the last 251 remain, 502 lines from "select 49" to "select 299".
    for (int i = 0; i < 300; ++i)
        log_sql(StringList{QStringLiteral("select %1").arg(i)});
    const QStringList& log = lista_log_sql();
    ASSERT_EQ(log.size(), 502);
    EXPECT_EQ(log.last(), QStringLiteral("select 299\r\n"));
    EXPECT_EQ(log[1], QStringLiteral("select 49\r\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d$")).match(log[0]).hasMatch());
}

// Values with ";" or braces reach the driver whole, for every kind that takes credentials.
TEST(Conexion, CredentialsWithSeparatorsOrBracesConnect)
{
    // The passwords and user name hold ';', braces and a SERVER= key, which would split an
    // unescaped connection string; the user is created again for each password.
    const QStringList passwords = {QStringLiteral("a;b"), QStringLiteral("{abre"), QStringLiteral("x}y;SERVER=otro")};
    const QString user = QStringLiteral("us;er}");
    const QString ddl = QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'");
    addMariaDbDataSource(QStringLiteral("CONEXION_SIN_BASE"), QString());
    for (const QString& password : passwords) {
        execOn(kMariaDbAlias, {QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(user),
                               ddl.arg(user, password)});
        for (const TDBAccess kind : {BDFireDac, BDAdo, BDSqlConn}) {
            DBConn db;
            TDBParameters parameters;
            parameters.Alias = QStringLiteral("CONEXION_SIN_BASE");
            parameters.Username = user;
            parameters.Password = password;
            parameters.Tipo = kind;
            EXPECT_TRUE(db.Connect(parameters)) << password.toStdString() << " kind " << kind;
            // A password one character longer must fail, showing that the value reached the server
            // whole and was not cut at a separator.
            parameters.Password = password + QStringLiteral("x");
            EXPECT_FALSE(db.Connect(parameters)) << password.toStdString() << " kind " << kind;
        }
    }
    execOn(kMariaDbAlias, {QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(user)});
}

namespace {
// A connection the server can end (KILL), as a restart does. With its own
// user, the server can also refuse to make it again.
struct ConexionPropia {
    // Connects on the shared MariaDB source by default. With usuarioPropio it creates its own user
    // and a source without a database, so that dropping the user later makes any new connection
    // impossible; the destructor drops that user.
    explicit ConexionPropia(bool usuarioPropio = false) : usuarioPropio(usuarioPropio)
    {
        TDBParameters parameters;
        parameters.Alias = kMariaDbAlias;
        if (usuarioPropio) {
            addMariaDbDataSource(QStringLiteral("CONEXION_SIN_BASE"), QString());
            execOn(kMariaDbAlias, {QStringLiteral("DROP USER IF EXISTS 'perdida'@'127.0.0.1'"),
                                   QStringLiteral("CREATE USER 'perdida'@'127.0.0.1' IDENTIFIED BY 'clave'")});
            parameters.Alias = QStringLiteral("CONEXION_SIN_BASE");
            parameters.Username = QStringLiteral("perdida");
            parameters.Password = QStringLiteral("clave");
        }
        EXPECT_TRUE(db.Connect(parameters));
        q = std::make_unique<TOrvQuery>(&db);
    }
    ~ConexionPropia()
    {
        if (usuarioPropio)
            execOn(kMariaDbAlias, {QStringLiteral("DROP USER IF EXISTS 'perdida'@'127.0.0.1'")});
    }

    // Prepares and opens a one-statement query and answers the first field of its first row as
    // text.
    QString abro(const QString& sql)
    {
        q->preparo({sql});
        q->setActive(true);
        return q->Fields().first().AsString();
    }

    // The server ends the connection, as a restart does.
    void terminada()
    {
        // Reads this connection's server-side id through its own query, then kills it from the
        // administrative connection.
        const QString id = abro(QStringLiteral("select connection_id()"));
        execOn(kMariaDbAlias, {QStringLiteral("KILL ") + id});
    }

    bool usuarioPropio;
    DBConn db;
    std::unique_ptr<TOrvQuery> q;
};
}  // namespace

// After the kill, the next read reconnects: a new connection id, with the same user and database.
TEST(ConexionPerdida, ReadingReconnectsOnceAndGoesOn)
{
    ConexionPropia c;
    const QString before = c.abro(QStringLiteral("select connection_id()"));
    c.terminada();
    const QString after = c.abro(QStringLiteral("select connection_id()"));
    EXPECT_NE(after, before);
    // The same data source and credentials.
    EXPECT_TRUE(c.abro(QStringLiteral("select current_user()")).startsWith(QStringLiteral("agxowj@")));
    EXPECT_EQ(c.abro(QStringLiteral("select database()")), QStringLiteral("varnel_test"));
    // A second kill shows that reading goes on again through a query prepared directly on q.
    c.terminada();
    c.q->preparo({QStringLiteral("select 1 from dual")});
    c.q->setActive(true);
    EXPECT_EQ(c.q->RecordCount(), 1);
}

// A server whose sessions start with NO_BACKSLASH_ESCAPES and ANSI_QUOTES: the
// connection sets its session to the reading its literals are written for, also
// when it connects again after losing the server.
TEST(ConexionPerdida, TheSessionReadsLiteralsTheDefaultWayAfterReconnecting)
{
    // The new source copies the MariaDB alias's Driver, Server and Port and adds an InitStmt that
    // starts every session with ANSI and NO_BACKSLASH_ESCAPES.
    QSettings sources(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"), QSettings::IniFormat);
    sources.beginGroup(kMariaDbAlias);
    addUserDataSource(QStringLiteral("CONEXION_MODO"), sources.value(QStringLiteral("Driver")).toString(),
                      {QStringLiteral("Server=") + sources.value(QStringLiteral("Server")).toString(),
                       QStringLiteral("Port=") + sources.value(QStringLiteral("Port")).toString(),
                       QStringLiteral("Database=varnel_test"),
                       QStringLiteral("InitStmt=SET SESSION sql_mode='ANSI,NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES'")});
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = QStringLiteral("CONEXION_MODO");
    ASSERT_TRUE(db.Connect(parameters));
    TOrvQuery q(&db);
    // The text holds a backslash, a quote and double quotes, which StrQuoted must write for the
    // reading the connection sets.
    const QString texto = QStringLiteral("a\\' \"b\\");
    const auto leo = [&] {
        q.preparo({QStringLiteral("select @@SESSION.sql_mode, ") + q.StrQuoted(texto) + QStringLiteral(", connection_id()")});
        q.setActive(true);
        return QStringList{q.FieldByIndex(0).AsString(), q.FieldByIndex(1).AsString(), q.FieldByIndex(2).AsString()};
    };
    const QStringList antes = leo();
    // The session lacks ANSI_QUOTES and NO_BACKSLASH_ESCAPES but keeps its other flags, and the
    // quoted text reads back unchanged.
    EXPECT_EQ(antes[0], QStringLiteral("REAL_AS_FLOAT,PIPES_AS_CONCAT,IGNORE_SPACE,STRICT_ALL_TABLES"));
    EXPECT_EQ(antes[1], texto);
    execOn(kMariaDbAlias, {QStringLiteral("KILL ") + antes[2]});
    const QStringList despues = leo();
    // A new id shows the connection was made again; the same mode and text show the session was
    // set again after reconnecting.
    EXPECT_NE(despues[2], antes[2]);
    EXPECT_EQ(despues[0], antes[0]);
    EXPECT_EQ(despues[1], texto);
}

TEST(ConexionPerdida, WriteIsNotRepeatedButTheNextOneGoesOn)
{
    ConexionPropia c;
    execOn(kMariaDbAlias, {QStringLiteral("drop table if exists perdida_filas"),
                           QStringLiteral("create table perdida_filas (n integer)")});
    c.terminada();
    // The insert after the kill is not retried: it throws EDatabaseError with the lost-connection
    // message. The table ends holding only 2, the value of the next insert.
    c.q->preparo({QStringLiteral("insert into perdida_filas values (1)")});
    try {
        c.q->ExecSQL();
        ADD_FAILURE() << "the write on the lost connection succeeded";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Se perdió la conexión con la base de datos (")))
            << error.message().toStdString();
    }
    c.q->preparo({QStringLiteral("insert into perdida_filas values (2)")});
    c.q->ExecSQL();
    EXPECT_EQ(scalarOn(kMariaDbAlias, QStringLiteral("select group_concat(n) from perdida_filas")), QStringLiteral("2"));
}

TEST(ConexionPerdida, UnreachableDatabaseIsSaidInWords)
{
    // The connection uses its own user, which is killed and then dropped, so the server refuses
    // any new connection.
    ConexionPropia c(true);
    c.terminada();
    execOn(kMariaDbAlias, {QStringLiteral("DROP USER 'perdida'@'127.0.0.1'")});
    // Two attempts, so each read is shown to try again and to fail naming the alias.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            c.abro(QStringLiteral("select 1"));
            ADD_FAILURE() << "read on a connection that cannot be made again";
        } catch (const EDatabaseError& error) {
            // Each command tries again and says why it could not.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Se perdió la conexión con la base de datos "
                                                                  "CONEXION_SIN_BASE y no se puede volver a conectar: ")))
                << error.message().toStdString();
        }
    }
}

// For both SQLite and MariaDB, GetTableNames lists only the open database's table and view; the
// names are sorted before comparing, so no order is assumed.
TEST(Conexion, TablesOfTheOpenDatabaseOnly)
{
    for (const Motor motor : {Motor::SQLite, Motor::MariaDB}) {
        const QString alias = newDataSource(motor, QStringLiteral("conexion_tablas"));
        execOn(alias, {QStringLiteral("create table propia (n integer)"),
                       QStringLiteral("create view vista as select n from propia")});
        DBConn db;
        TDBParameters parameters;
        parameters.Alias = alias;
        ASSERT_TRUE(db.Connect(parameters));
        StringList tables;
        db.GetTableNames(tables);
        QStringList names = tables.lines();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("propia"), QStringLiteral("vista")})) << alias.toStdString();
    }
}
