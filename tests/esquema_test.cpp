// Schema changes through the query object: adding a missing column, setting a
// column on every row and widening a text column, on SQLite and on MariaDB.
#include "DBobj.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

namespace {
// The alias of the SQLite source that SetUpTestSuite creates once for the suite.
const QString kSqlite = QStringLiteral("ESQUEMA_SQLITE");

// Keeps one DBConn per alias in a function-static map for the whole run and connects it on first
// request. A failed Connect throws std::runtime_error.
DBConn& conexion(const QString& alias)
{
    static std::map<QString, std::unique_ptr<DBConn>> conexiones;
    auto& slot = conexiones[alias];
    if (!slot) {
        slot = std::make_unique<DBConn>();
        TDBParameters parameters;
        parameters.Alias = alias;
        if (!slot->Connect(parameters))
            throw std::runtime_error("cannot connect");
    }
    return *slot;
}

// Reads the declared type from information_schema for the current database; the names are spliced
// into the SQL and come from the test's literals.
QString tipoMariaDb(const QString& tabla, const QString& columna)
{
    return scalarOn(kMariaDbAlias, "select column_type from information_schema.columns"
                                   " where table_schema = database() and table_name = '"
                                       + tabla + "' and column_name = '" + columna + "'");
}

QString tipoSqlite(const QString& tabla, const QString& columna)
{
    return scalarOn(kSqlite, "select type from pragma_table_info('" + tabla + "') where name = '" + columna + "'");
}

class Esquema : public ::testing::Test {
protected:
    // The SQLite source is made once per suite; SetUp clears the recorded boxes so each test's
    // shown.size() starts at 0.
    static void SetUpTestSuite() { newSqliteDataSource(kSqlite); }
    void SetUp() override { scriptedDialogs().clear(); }
};

// largo is given only for ftString, e.g. 12 gives varchar(12); the other types pass 0.
struct ColumnaCase {
    TFieldType tipo;
    int largo;
    const char* columna;
    const char* mariaDb;
    const char* sqlite;
};

// Expected types per engine: ftFloat is "double" in MariaDB and "DOUBLE PRECISION" in SQLite;
// ftDateTime is "date" in both.
const ColumnaCase kColumnas[] = {
    {ftString, 12, "c_texto", "varchar(12)", "varchar(12)"},
    {ftInteger, 0, "c_entero", "int(11)", "INTEGER"},
    {ftFloat, 0, "c_doble", "double", "DOUBLE PRECISION"},
    {ftDateTime, 0, "c_fecha", "date", "date"},
};

TEST_F(Esquema, ExistenciaAgregaLaColumnaQueFaltaEnMariaDb)
{
    execOn(kMariaDbAlias, {"drop table if exists esq_agrega", "create table esq_agrega (id integer)"});
    TOrvQuery q(&conexion(kMariaDbAlias));
    for (const ColumnaCase& c : kColumnas) {
        SCOPED_TRACE(c.columna);
        // Each call adds the missing column, and the query is left inactive afterwards.
        EXPECT_TRUE(q.verificar_campo_existencia(c.columna, "esq_agrega", c.tipo, c.largo, "no se usa"));
        EXPECT_EQ(tipoMariaDb("esq_agrega", c.columna), QString(c.mariaDb));
        EXPECT_FALSE(q.Active());
    }
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, ExistenciaAgregaLaColumnaQueFaltaEnSqlite)
{
    execOn(kSqlite, {"drop table if exists esq_agrega", "create table esq_agrega (id integer)"});
    TOrvQuery q(&conexion(kSqlite));
    for (const ColumnaCase& c : kColumnas) {
        SCOPED_TRACE(c.columna);
        EXPECT_TRUE(q.verificar_campo_existencia(c.columna, "esq_agrega", c.tipo, c.largo, QString()));
        EXPECT_EQ(tipoSqlite("esq_agrega", c.columna), QString(c.sqlite));
    }
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, ExistenciaDeUnaColumnaPresenteSoloLaSondea)
{
    for (const QString& alias : {kMariaDbAlias, kSqlite}) {
        SCOPED_TRACE(alias.toStdString());
        execOn(alias, {"drop table if exists esq_presente", "create table esq_presente (id integer, nombre varchar(5))"});
        TOrvQuery q(&conexion(alias));
        // sentencias_enviadas counts the statements sent, so the difference shows how many one
        // call issued.
        const quint64 antes = TOrvQuery::sentencias_enviadas();
        EXPECT_TRUE(q.verificar_campo_existencia("nombre", "esq_presente", ftInteger, 0, QString()));
        // Exactly one statement: the "where 1=0" probe, which finds the column without reading a
        // row.
        EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 1u);
        EXPECT_EQ(q.SQL().Text(), "select nombre from esq_presente\r\nwhere 1=0\r\n");
        // Adding it outright is refused by the database and reported as False.
        EXPECT_FALSE(q.verificar_campo("nombre", "esq_presente", ftString, 9, QString()));
        EXPECT_FALSE(q.Active());
    }
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, ExistenciaEnTablaInexistenteDaFalse)
{
    TOrvQuery q(&conexion(kMariaDbAlias));
    EXPECT_FALSE(q.verificar_campo_existencia("nombre", "esq_no_existe", ftString, 5, QString()));
    // The probe fails on the missing table, the ALTER is tried and fails too; the query keeps the
    // ALTER text.
    EXPECT_EQ(q.SQL().Text(), "alter table esq_no_existe add nombre varchar(5)\r\n");
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, VerificarCampoConTipoNoSoportadoNoEjecutaNada)
{
    TOrvQuery q(&conexion(kSqlite));
    q.SQL().Add("select 1");
    // For these types no statement is sent, and the earlier SQL text is left untouched.
    for (TFieldType tipo : {ftBoolean, ftDate, ftMemo, ftUnknown}) {
        const quint64 antes = TOrvQuery::sentencias_enviadas();
        EXPECT_FALSE(q.verificar_campo("x", "esq_agrega", tipo, 10, QString())) << tipo;
        EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes) << tipo;
        EXPECT_EQ(q.SQL().Text(), "select 1\r\n") << tipo;
    }
}

TEST_F(Esquema, VerificarCampoDobleEnAccessEsDouble)
{
    execOn(kSqlite, {"drop table if exists esq_access", "create table esq_access (id integer)"});
    TOrvQuery q(&conexion(kSqlite));
    // With the ACCESS driver, ftFloat is declared as DOUBLE.
    q.setDriver("ACCESS");
    EXPECT_TRUE(q.verificar_campo("importe", "esq_access", ftFloat, 0, QString()));
    EXPECT_EQ(tipoSqlite("esq_access", "importe"), "DOUBLE");
}

TEST_F(Esquema, SetValueForAll)
{
    execOn(kMariaDbAlias, {"drop table if exists esq_todos",
                           "create table esq_todos (id integer, nombre varchar(20), cantidad integer)",
                           "insert into esq_todos values (1, 'a', 1), (2, 'b', 2), (3, null, null)"});
    TOrvQuery q(&conexion(kMariaDbAlias));

    // The quote is doubled ('O''Neil'), and "where 1=1" reaches all three rows, the one with NULLs
    // included.
    EXPECT_TRUE(q.set_value_for_all("nombre", "esq_todos", "O'Neil", ftString));
    EXPECT_EQ(q.SQL().Text(), "update esq_todos set nombre = 'O''Neil'\r\nwhere 1=1\r\n");
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.set_value_for_all("cantidad", "esq_todos", "7", ftInteger));
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select count(*) from esq_todos where nombre = 'O''Neil' and cantidad = 7"), "3");

    // No literal: nothing is executed.
    const quint64 antes = TOrvQuery::sentencias_enviadas();
    // An empty literal, or a ftDateTime value, returns false before any statement is sent.
    EXPECT_FALSE(q.set_value_for_all("cantidad", "esq_todos", "", ftInteger));
    EXPECT_FALSE(q.set_value_for_all("cantidad", "esq_todos", "", ftFloat));
    EXPECT_FALSE(q.set_value_for_all("cantidad", "esq_todos", "1", ftDateTime));
    EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes);

    // A rejected update is reported as False only.
    EXPECT_FALSE(q.set_value_for_all("no_existe", "esq_todos", "1", ftInteger));
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, AmplioCampoEnMariaDb)
{
    execOn(kMariaDbAlias, {"drop table if exists esq_amplio", "create table esq_amplio (id integer, nombre varchar(5))"});
    TOrvQuery q(&conexion(kMariaDbAlias));
    // MariaDB is given a MODIFY statement, which widens varchar(5) to varchar(40).
    EXPECT_TRUE(amplio_campo("esq_amplio", "nombre", 40, q));
    EXPECT_EQ(q.SQL().Text(), "ALTER TABLE esq_amplio MODIFY nombre varchar(40)\r\n");
    EXPECT_EQ(tipoMariaDb("esq_amplio", "nombre"), "varchar(40)");
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

TEST_F(Esquema, AmplioCampoFallidoMuestraElMensajeDeLaBase)
{
    TOrvQuery q(&conexion(kMariaDbAlias));
    EXPECT_FALSE(amplio_campo("esq_amplio_no_existe", "nombre", 40, q));
    // A failed widening shows exactly one error box, carrying the database's message.
    ASSERT_EQ(scriptedDialogs().count("error"), 1);
    const QString mensaje = scriptedDialogs().last("error");
    EXPECT_TRUE(mensaje.contains("esq_amplio_no_existe") && mensaje.contains("doesn't exist")) << mensaje.toStdString();
}

TEST_F(Esquema, AmplioCampoArmaLaSentenciaDeCadaDialecto)
{
    // Each dialect's statement; SQLite refuses all three, so each call returns false with a
    // "syntax error" box.
    const std::pair<const char*, const char*> cases[] = {
        {"SQLSERVER", "ALTER TABLE esq_t ALTER COLUMN nombre varchar(30)\r\n"},
        {"ACCESS", "ALTER TABLE esq_t ALTER COLUMN nombre varchar(30)\r\n"},
        {"INTERBASE", "ALTER TABLE esq_t ALTER nombre type varchar(30)\r\n"},
    };
    // SQLite understands none of them: each one reaches it and its refusal is shown.
    TOrvQuery q(&conexion(kSqlite));
    for (const auto& [driver, sentencia] : cases) {
        scriptedDialogs().clear();
        q.setDriver(driver);
        EXPECT_FALSE(amplio_campo("esq_t", "nombre", 30, q)) << driver;
        EXPECT_EQ(q.SQL().Text(), QString(sentencia)) << driver;
        EXPECT_TRUE(scriptedDialogs().last("error").contains("syntax error")) << driver;
    }
}

TEST_F(Esquema, AmplioCampoSinSentenciaParaElDialectoDaFalseEnSilencio)
{
    TOrvQuery q(&conexion(kMariaDbAlias));
    q.SQL().Add("select 1");
    // For these drivers, the empty one included, nothing is sent, the SQL stays "select 1" and no
    // box appears.
    for (const char* driver : {"ORACLE", "SYBASE", "DBF", ""}) {
        q.setDriver(driver);
        const quint64 antes = TOrvQuery::sentencias_enviadas();
        EXPECT_FALSE(amplio_campo("esq_amplio", "nombre", 40, q)) << driver;
        EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes) << driver;
        EXPECT_EQ(q.SQL().Text(), "select 1\r\n") << driver;
    }
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}
}  // namespace
