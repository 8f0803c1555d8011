#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Conexion, DataSourceNameWithDefaultedCredentials)
{
    newSqliteDataSource(QStringLiteral("CONEXION_SQLITE"));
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

TEST(Conexion, DialectKindOfTheMariaDbDataSource)
{
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = kMariaDbAlias.toLower();
    ASSERT_TRUE(db.Connect(parameters));
    EXPECT_EQ(db.TipoMotor, QStringLiteral("MYSQL"));
}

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

TEST(Conexion, KindsWithoutBackEnd)
{
    DBConn db;
    TDBParameters parameters;
    parameters.Alias = kMariaDbAlias;
    parameters.Tipo = BDParadox;
    EXPECT_FALSE(db.Connect(parameters));
    EXPECT_EQ(db.TipoMotor, QStringLiteral("PARADOX"));
    parameters.Tipo = BDBDE;
    EXPECT_FALSE(db.Connect(parameters));
    EXPECT_EQ(db.TipoMotor, QStringLiteral("MYSQL"));
    EXPECT_FALSE(db.IsConnected());
}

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

TEST(Conexion, DataServiceAddressFromTheSettings)
{
    EXPECT_EQ(DBConn().Host, QStringLiteral("http://datos.orvandel.local/ws/wsdata.exe"));
    graba_string(QStringLiteral("HOST_DATOS"), QStringLiteral("https://datos.example.test/ws/wsdata.exe"));
    EXPECT_EQ(DBConn().Host, QStringLiteral("https://datos.example.test/ws/wsdata.exe"));
    graba_string(QStringLiteral("HOST_DATOS"), QString());
}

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

TEST(CadenaSql, QuotesRemovedAndOptions)
{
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
    for (int i = 0; i < 300; ++i)
        log_sql(StringList{QStringLiteral("select %1").arg(i)});
    const QStringList& log = lista_log_sql();
    ASSERT_EQ(log.size(), 502);
    EXPECT_EQ(log.last(), QStringLiteral("select 299\r\n"));
    EXPECT_EQ(log[1], QStringLiteral("select 49\r\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d$")).match(log[0]).hasMatch());
}
