// The ADO connection that learns its data source's dialect when it opens.
#include "ADOConnectionEx.h"
#include "DatabaseError.h"
#include "TestDatabases.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
// Puts Data Source last, so keys appended after it, like ";Mode=Read", follow the name.
QString adoString(const QString& dataSource)
{
    return "Provider=MSDASQL.1;Password=bluecedar;Persist Security Info=True;User ID=agxowj;Data Source="
           + dataSource;
}

// Registers the SQLite3 driver library a second time under another driver name,
// in this process's own driver list, so that a real open meets that name.
void registerSqliteDriverAs(const QString& driverName)
{
    // Reads the ini under ODBCSYSINI and reuses the library of its SQLite3 entry. A failed ASSERT
    // here returns only from this helper, and the calling test carries on.
    const QString path = qEnvironmentVariable("ODBCSYSINI") + "/odbcinst.ini";
    const QString library = QSettings(path, QSettings::IniFormat).value("SQLite3/Driver").toString();
    ASSERT_FALSE(library.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
    // Appends a new section with the given name and the same library, so both names load one
    // driver.
    file.write(QString("\n[%1]\nDriver=%2\n").arg(driverName, library).toUtf8());
}

TEST(ADOConnectionEx, NombreDelOrigenEnLaCadenaDeConexion)
{
    // The key must be exactly "Data Source": "data source" and DSN give nothing. The value ends at
    // the next semicolon, an empty value gives empty text, a file path is returned whole, and a
    // colon also works as the separator.
    const std::pair<QString, QString> cases[] = {
        {adoString("ADO_FIN"), "ADO_FIN"},
        {adoString("ADO_MEDIO;Extended Properties=x;Mode=Read"), "ADO_MEDIO"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/datos/varnel.mdb;Persist Security Info=False",
         "/srv/datos/varnel.mdb"},
        {"Provider=MSDASQL.1;DSN=ADO_FIN", ""},
        {"Provider=MSDASQL.1;data source=ADO_FIN", ""},
        {"Data Source=", ""},
        {"Data Source=;Mode=Read", ""},
        {"Data Source:ADO_OTRO", "ADO_OTRO"},
        {"", ""},
    };
    for (const auto& [cadena, nombre] : cases)
        EXPECT_EQ(doy_origen_datos(cadena), nombre) << cadena.toStdString();
}

struct DriverCase {
    const char* dataSource;
    const char* driverName;
    const char* previo;
    const char* esperado;
};

TEST(ADOConnectionEx, DialectoPorNombreDeDriver)
{
    // The dialect comes from words in the driver name, letter case ignored. "Access to SQL Server"
    // gives SQLSERVER and "Oracle over Access" gives ORACLE, so those words win over Access.
    // MySQL, dBase and SQLite names leave the previous value unchanged.
    const DriverCase cases[] = {
        {"ADO_ACCESS", "Microsoft Access Driver (*.mdb)", "", "ACCESS"},
        {"ADO_IB", "InterBase ODBC", "", "INTERBASE"},
        {"ADO_IB7", "IB7 ODBC", "", "INTERBASE"},
        {"ADO_IB_AMBOS", "InterBase IB7 ODBC", "", "INTERBASE"},
        {"ADO_SYBASE", "Adaptive Server Anywhere 9.0", "", "SYBASE"},
        {"ADO_MSSQL", "sql server native client", "", "SQLSERVER"},
        {"ADO_ACCESS_MSSQL", "Access to SQL Server", "", "SQLSERVER"},
        {"ADO_ORACLE", "Oracle in OraClient11g", "", "ORACLE"},
        {"ADO_ORACLE_ACCESS", "Oracle over Access", "", "ORACLE"},
        {"ADO_MYSQL", "MySQL ODBC 3.1 Driver (MariaDB Connector)", "ORACLE", "ORACLE"},
        {"ADO_DBASE", "Microsoft dBase Driver", "", ""},
        {"ADO_SQLITE", "SQLite3", "ACCESS", "ACCESS"},
    };
    // Every source is registered before any detection runs.
    for (const DriverCase& c : cases)
        addUserDataSource(c.dataSource, c.driverName);
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.dataSource);
        TADOConnectionEx connection;
        connection.setDriver(c.previo);
        // Appending ";Mode=Read" checks that the name ends at the semicolon.
        connection.detecto_driver(adoString(c.dataSource) + ";Mode=Read");
        EXPECT_EQ(connection.Driver(), QString(c.esperado));
    }
}

TEST(ADOConnectionEx, SinOrigenConocidoElDriverNoCambia)
{
    // An unregistered name, a file path, a DSN key and an empty name all leave SYBASE as it was.
    const QString cadenas[] = {
        adoString("ADO_NO_REGISTRADO"),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/datos/varnel.mdb;Persist Security Info=False",
        "Provider=MSDASQL.1;DSN=ADO_ACCESS",
        adoString(""),
    };
    addUserDataSource("ADO_ACCESS", "Microsoft Access Driver (*.mdb)");
    for (const QString& cadena : cadenas) {
        TADOConnectionEx connection;
        connection.setDriver("SYBASE");
        connection.detecto_driver(cadena);
        EXPECT_EQ(connection.Driver(), "SYBASE") << cadena.toStdString();
    }
}

TEST(ADOConnectionEx, ListaDeUsuarioAntesQueLaDelSistema)
{
    // The same name in both lists resolves to the user entry's driver. A name that exists only in
    // the system list is still found.
    addUserDataSource("ADO_AMBAS", "SQL Server");
    addSystemDataSource("ADO_AMBAS", "Oracle");
    addSystemDataSource("ADO_SISTEMA", "Adaptive Server Enterprise");

    TADOConnectionEx connection;
    connection.detecto_driver(adoString("ADO_AMBAS"));
    EXPECT_EQ(connection.Driver(), "SQLSERVER");
    connection.detecto_driver(adoString("ADO_SISTEMA"));
    EXPECT_EQ(connection.Driver(), "SYBASE");
}

TEST(ADOConnectionEx, DoubleDefinition)
{
    // The default Driver is empty. Only the exact text "ACCESS" gives DOUBLE, so lowercase
    // "access" falls back to DOUBLE PRECISION.
    TADOConnectionEx connection;
    EXPECT_EQ(connection.Driver(), "");
    EXPECT_EQ(connection.DoubleDefinition(), "DOUBLE PRECISION");
    connection.setDriver("ACCESS");
    EXPECT_EQ(connection.DoubleDefinition(), "DOUBLE");
    connection.setDriver("access");
    EXPECT_EQ(connection.DoubleDefinition(), "DOUBLE PRECISION");
}

TEST(ADOConnectionEx, AbrirDetectaElDialectoYCerrarLoConserva)
{
    // The SQLite library registered under a name containing "Access" lets a real Open reach the
    // ACCESS dialect.
    registerSqliteDriverAs("Microsoft Access Driver (SQLite3)");
    const QString path = newSqliteDataSource("ADO_ABRE");
    addUserDataSource("ADO_ABRE_ACCESS", "Microsoft Access Driver (SQLite3)", {"Database=" + path});

    TADOConnectionEx connection;
    connection.ConnectionString = adoString("ADO_ABRE_ACCESS");
    connection.Open();
    ASSERT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Driver(), "ACCESS");
    EXPECT_EQ(connection.DoubleDefinition(), "DOUBLE");
    connection.Close();
    // Closing keeps the dialect found at open.
    EXPECT_EQ(connection.Driver(), "ACCESS");

    // A plain SQLite3 source names no known dialect: the kind found before stays.
    connection.ConnectionString = adoString("ADO_ABRE");
    connection.Open();
    ASSERT_TRUE(connection.Connected());
    EXPECT_EQ(connection.Driver(), "ACCESS");
}

// A driver name that says nothing (the stock Debian registration, a library
// named by its path, a "MySQL" name the ADO table does not know): the server
// reached decides, over what was found before.
TEST(ADOConnectionEx, SinDialectoEnElNombreDecideElServidor)
{
    // Each of these sources reaches a MySQL-family server, which replaces the ORACLE set
    // beforehand with MYSQL.
    for (const char* origen : {"VARNEL_MARIADB", "VARNEL_RUTA", "VARNEL_MYSQL"}) {
        TADOConnectionEx connection;
        connection.setDriver("ORACLE");
        connection.ConnectionString = adoString(origen);
        connection.Open();
        ASSERT_TRUE(connection.Connected()) << origen;
        EXPECT_EQ(connection.Driver(), "MYSQL") << origen;
    }
}

TEST(ADOConnectionEx, UnaAperturaFallidaNoDetecta)
{
    // The driver name contains "Oracle", yet after the failed open Driver stays empty, so
    // detection happens only once an open succeeds.
    addUserDataSource("ADO_ORACLE_ROTO", "Oracle driver not installed");
    TADOConnectionEx connection;
    connection.ConnectionString = adoString("ADO_ORACLE_ROTO");
    EXPECT_THROW(connection.Open(), EDatabaseError);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.Driver(), "");
}
}  // namespace
