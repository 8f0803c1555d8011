// Change stamps in TABLESUPDATE and next-code allocation of the query object,
// on real SQLite files and on the private MariaDB server.
#include "OrvQuery.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

namespace {
using Filas = QList<QStringList>;

// Builds a stamp from the current time. The pattern has 17 characters, which is the stamp size the
// tests check. Because stamps are fixed-width digit strings, they order correctly as plain
// strings, and the EXPECT_GT checks below rely on that.
QString selloAhora()
{
    return FormatDateTime(QStringLiteral("yyyyMMddhhnnsszzz"), Now());
}

// Stamps have millisecond resolution: a change must come after the stamp it is compared with.
void esperoOtroSello()
{
    const QString antes = selloAhora();
    // Spins without sleeping and stops as soon as the formatted time differs from the first
    // reading.
    while (selloAhora() == antes) {
    }
}

// The table is the upper-cased word after UPDATE, FROM or INTO, split only at blanks. So
// "clientes(codigo)" with no space stays one token, and "delete clientes" yields WHERE. CR, LF,
// tabs and leading blanks all count as blanks. Any other statement kind, or an empty one, gives an
// empty name.
TEST(TablaDeSentencia, TableOfAStatement)
{
    const std::pair<const char*, const char*> casos[] = {
        {"update clientes set nombre = 'x'\r\nwhere codigo = 1\r\n", "CLIENTES"},
        {"delete from clientes where codigo = 1", "CLIENTES"},
        {"insert into clientes (codigo) values (1)", "CLIENTES"},
        {"insert into clientes(codigo) values (1)", "CLIENTES(CODIGO)"},
        {"delete clientes where codigo = 1", "WHERE"},
        {"create table t (a integer)", ""},
        {"  Update\r\n\tarticulos   set a = 1", "ARTICULOS"},
        {"select * from clientes", ""},
        {"", ""},
    };
    for (const auto& [sentencia, tabla] : casos)
        EXPECT_EQ(TOrvQuery::doy_tabla_sql(sentencia), tabla) << sentencia;
}

// Only runs of spaces collapse: "a    b  c" becomes "a b c" and five spaces become one, while tabs
// and single spaces stay as they are.
TEST(TablaDeSentencia, RunsOfBlanksBecomeOne)
{
    const std::pair<const char*, const char*> casos[] = {
        {"a    b  c", "a b c"}, {"     ", " "}, {"a b", "a b"}, {"", ""}, {" a\t\tb ", " a\t\tb "}};
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(quito_dobles_espacios(texto), esperado) << texto;
}

// Each test runs once per engine. SetUp connects to a data source named varnel_vig for that
// engine, and the tests expect it to have no TABLESUPDATE yet. It also clears the scripted
// dialogs, so counts of shown windows start at zero.
class VigenciaTest : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        TDBParameters parametros;
        parametros.Alias = newDataSource(GetParam(), QStringLiteral("varnel_vig"));
        // A fatal failure here skips the test body, so no test runs against an unconnected DBConn.
        ASSERT_TRUE(db.Connect(parametros));
        // consulta has validation off. Statements run through it stamp nothing, so it can read and
        // set up data without disturbing the stamps under test.
        consulta = std::make_unique<TOrvQuery>(&db);
        scriptedDialogs().clear();
    }

    // setValidarUpdate(true) is what makes Datos_Vigentes read stamps and ExecSQL write them. Each
    // call returns a new object with its own record of stamps already seen.
    std::unique_ptr<TOrvQuery> validando()
    {
        auto q = std::make_unique<TOrvQuery>(&db);
        q->setValidarUpdate(true);
        return q;
    }

    // TABLESUPDATE, made the way the system makes it, and a table with its first stamp.
    void preparoClientes()
    {
        // The check must come first, because it creates TABLESUPDATE. Only then do the CREATE and
        // the INSERT, run through the same switched-on object, leave stamps for the empty name and
        // for CLIENTES.
        auto q = validando();
        q->Datos_Vigentes(QStringLiteral("CLIENTES"));
        execWith(*q, {"create table clientes (codigo integer, nombre varchar(50))",
                      "insert into clientes (codigo, nombre) values (1, 'uno')"});
    }

    QString vigenciaDe(const QString& tabla)
    {
        const Filas leidas = filas("select vigencia from TABLESUPDATE where tabla = " + consulta->StrQuoted(tabla));
        // A missing row gives an empty QString, which compares below any 17-digit stamp. That lets
        // EXPECT_GT hold for a table's first stamp too.
        return leidas.isEmpty() ? QString() : leidas.first().first();
    }

    Filas filas(const QString& sql) { return rowsWith(*consulta, sql); }
    void ejecuto(const QStringList& sentencias) { execWith(*consulta, sentencias); }

    DBConn db;
    std::unique_ptr<TOrvQuery> consulta;
};

TEST_P(VigenciaTest, SwitchedOffOrWithoutANameNothingIsRead)
{
    TOrvQuery apagada(&db);
    auto encendida = validando();
    const quint64 antes = TOrvQuery::sentencias_enviadas();

    // With validation off the check answers true and the set does nothing. With it on, an empty
    // name answers false. The unchanged statement counter and the still-missing TABLESUPDATE show
    // that none of the three calls reached the database.
    EXPECT_TRUE(apagada.Datos_Vigentes(QStringLiteral("CLIENTES")));
    apagada.Seteo_Vigencia(QStringLiteral("CLIENTES"), QString());
    EXPECT_FALSE(encendida->Datos_Vigentes(QString()));

    EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes);
    EXPECT_THROW(filas("select * from TABLESUPDATE"), EDatabaseError);
}

TEST_P(VigenciaTest, FirstCheckCreatesTheTableAndStampsTheEmptyName)
{
    auto q = validando();

    EXPECT_FALSE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));

    // The CREATE statements passed through the stamping execution, whose table has no name.
    const Filas leidas = filas("select tabla, vigencia from TABLESUPDATE");
    ASSERT_EQ(leidas.size(), 1);
    EXPECT_EQ(leidas[0][0], "");
    // 17 is the length of the stamp pattern in selloAhora.
    EXPECT_EQ(leidas[0][1].size(), 17);
    // A second insert of the same name must fail, which shows TABLESUPDATE has a unique index on
    // tabla.
    ejecuto({"insert into TABLESUPDATE (tabla) values ('X')"});
    EXPECT_THROW(ejecuto({"insert into TABLESUPDATE (tabla) values ('X')"}), EDatabaseError) << "unique index";
}

TEST_P(VigenciaTest, CheckIsFalseOnceAfterEveryChangeOfTheTable)
{
    preparoClientes();
    auto q = validando();
    auto otra = validando();

    EXPECT_FALSE(q->Datos_Vigentes(QStringLiteral("CLIENTES"))) << "a new object has seen nothing";
    EXPECT_TRUE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));

    // The update's stamp has to differ from the one q has just seen, or the next check could not
    // tell that the table changed.
    esperoOtroSello();
    q->SQL().Clear();
    q->SQL().Add(QStringLiteral("update clientes set nombre = 'x'"));
    q->SQL().Add(QStringLiteral("where codigo = 1"));
    q->ExecSQL();
    // After ExecSQL, SQL() holds the stamping UPDATE instead of the caller's statement. Code that
    // runs a statement must not reread SQL() expecting its own text.
    EXPECT_EQ(q->SQL().lines().first().left(35), "update TABLESUPDATE set vigencia='2") << "the stamp reused the lines";

    EXPECT_FALSE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));
    // The false answer comes only once, because the object records the new stamp it saw.
    EXPECT_TRUE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));

    // A change made through another object counts as well; each object keeps its own view.
    EXPECT_FALSE(otra->Datos_Vigentes(QStringLiteral("CLIENTES")));
    esperoOtroSello();
    execWith(*otra, {"delete from clientes where codigo = 1"});
    // q sees otra's delete. otra also answers false, since it compares against the stored stamp it
    // last read and not against who wrote it.
    EXPECT_FALSE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));
    EXPECT_TRUE(q->Datos_Vigentes(QStringLiteral("CLIENTES")));
    EXPECT_FALSE(otra->Datos_Vigentes(QStringLiteral("CLIENTES")));
}

TEST_P(VigenciaTest, ExecutedStatementsStampTheirTableAndOthersTheEmptyName)
{
    preparoClientes();
    auto q = validando();

    struct Caso {
        QStringList lineas;
        QString tabla;
    };
    const Caso casos[] = {
        {{"insert into clientes (codigo) values (5)"}, "CLIENTES"},
        {{"update", "clientes set nombre = 'cinco'", "where codigo = 5"}, "CLIENTES"},
        {{"delete from clientes where codigo = 5"}, "CLIENTES"},
        {{"create table otra (a integer)"}, ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.lineas.join(' ').toStdString());
        esperoOtroSello();
        // For the CREATE case the empty-name row already exists from preparoClientes, so there is
        // a previous stamp to compare with.
        const QString antes = vigenciaDe(caso.tabla);
        // The lines are joined with CRLF, so the table name must still be found across line
        // breaks, as in "update" standing alone on its first line.
        execWith(*q, {caso.lineas.join(QStringLiteral("\r\n"))});
        const QString despues = vigenciaDe(caso.tabla);
        EXPECT_EQ(despues.size(), 17);
        EXPECT_GT(despues, antes);
    }

    esperoOtroSello();
    const QString antes = vigenciaDe("CLIENTES");
    // An UPDATE without WHERE is not run; it is reported through a single "report" dialog instead.
    execWith(*q, {"update clientes set nombre = 'todos'"});
    EXPECT_EQ(scriptedDialogs().count("report"), 1) << "refused for its missing WHERE";
    EXPECT_THROW(execWith(*q, {"update nada set a = 1 where b = 2"}), EDatabaseError);
    // consulta has validation off, so this successful insert leaves the CLIENTES stamp untouched
    // as well.
    execWith(*consulta, {"insert into clientes (codigo) values (6)"});
    EXPECT_EQ(vigenciaDe("CLIENTES"), antes) << "refused, failed and unswitched statements stamp nothing";
    EXPECT_EQ(filas("select count(*) from TABLESUPDATE where tabla = 'NADA'"), (Filas{{"0"}}));
}

TEST_P(VigenciaTest, NameCheckedInLowerCaseIsAnotherRowUnlessTheDatabaseIgnoresCase)
{
    preparoClientes();
    auto q = validando();

    // On SQLite the comparison on tabla is case-sensitive, so "clientes" gets its own row beside
    // "CLIENTES". MariaDB's default collation ignores case, so there the existing row is found.
    q->Datos_Vigentes(QStringLiteral("clientes"));

    const bool ignoraMayusculas = GetParam() == Motor::MariaDB;
    EXPECT_EQ(filas("select count(*) from TABLESUPDATE where upper(tabla) = 'CLIENTES'"),
              (Filas{{ignoraMayusculas ? "1" : "2"}}));
}

TEST_P(VigenciaTest, GivenStampsAreStoredAndAnOlderOneChangesNothing)
{
    preparoClientes();
    auto q = validando();

    // Seteo_Vigencia stores the given stamp as it is. The next call replaces it while leaving a
    // single row for T1.
    q->Seteo_Vigencia(QStringLiteral("T1"), QStringLiteral("20240101000000000"));
    EXPECT_EQ(vigenciaDe("T1"), "20240101000000000");
    q->Seteo_Vigencia(QStringLiteral("T1"), QStringLiteral("20250101000000000"));
    EXPECT_EQ(filas("select vigencia from TABLESUPDATE where tabla = 'T1'"), (Filas{{"20250101000000000"}}));
    // The stamp table's own name, in any case, is not stamped: no row ends up with vigencia '1'.
    q->Seteo_Vigencia(QStringLiteral("TablesUpdate"), QStringLiteral("1"));
    EXPECT_EQ(filas("select count(*) from TABLESUPDATE where vigencia = '1'"), (Filas{{"0"}}));

    EXPECT_FALSE(q->Datos_Vigentes(QStringLiteral("T1")));
    // T1 holds the 2025 stamp, so setting the older 2024 one leaves it unchanged, and the next
    // check still sees nothing new.
    q->Seteo_Vigencia(QStringLiteral("T1"), QStringLiteral("20240101000000000"));
    EXPECT_TRUE(q->Datos_Vigentes(QStringLiteral("T1")));
}

class ProximoCodigoTest : public VigenciaTest {
protected:
    void SetUp() override
    {
        VigenciaTest::SetUp();
        // The primary key is what refuses a taken code and makes an inserted row act as a
        // reservation.
        ejecuto({"create table articulos (codigo integer primary key, nombre varchar(50))"});
    }

    // A view that hides code 3 from MAX while the key still refuses a second 3,
    // as when another program reserved it between the MAX and the insert.
    void ocultoElTres()
    {
        ejecuto({"insert into articulos (codigo, nombre) values (1, 'uno')",
                 "insert into articulos (codigo, nombre) values (2, 'dos')",
                 "insert into articulos (codigo, nombre) values (3, 'tres')",
                 "create view articulos_vis as select codigo, nombre from articulos where codigo <> 3"});
        // SQLite views are read-only, so an INSTEAD OF trigger sends inserts on to articulos. A
        // single-table MariaDB view with a WHERE accepts inserts directly.
        if (GetParam() == Motor::SQLite)
            ejecuto({"create trigger articulos_vis_alta instead of insert on articulos_vis begin"
                     " insert into articulos (codigo, nombre) values (new.codigo, new.nombre); end"});
    }
};

TEST_P(ProximoCodigoTest, NextCodeIsTheMaximumPlusOneReservedByItsKey)
{
    TOrvQuery q(&db);

    // With code 0, the result is MAX(codigo)+1, and on an empty table that is 1. The code is
    // reserved by inserting a row that holds only the key.
    EXPECT_EQ(q.ProximoCodigo("articulos", 0, "codigo"), 1);
    const quint64 previas = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(q.ProximoCodigo("articulos", 0, "codigo"), 2);
    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - previas, 2u);
    // SQL() is left holding the reserving insert, split in two lines with the code on the second.
    EXPECT_EQ(q.SQL().lines(), (QStringList{"INSERT INTO articulos (codigo) Values (", "2)"}));

    // Either way a free code costs the MAX and the reserving insert, and both are counted.
    quint64 antes = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(q.ProximoCodigoNombre("articulos", "codigo", 0), 3);
    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 2u);
    antes = TOrvQuery::sentencias_enviadas();
    EXPECT_EQ(q.ProximoCodigoNombre("articulos", "codigo", 0), 4);
    EXPECT_EQ(TOrvQuery::sentencias_enviadas() - antes, 2u);
    EXPECT_EQ(q.SQL().lines(), (QStringList{"INSERT INTO articulos (codigo) Values (", "4)"}));

    // Reserved rows have no name, and they read back as empty strings.
    EXPECT_EQ(filas("select codigo, nombre from articulos order by codigo"),
              (Filas{{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}}));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
}

// Past the highest 32-bit code there is no next one: a clear failure, never a wrapped code.
TEST_P(ProximoCodigoTest, NoCodeAfterTheHighest)
{
    ejecuto({"insert into articulos (codigo, nombre) values (2147483646, 'casi')"});
    TOrvQuery q(&db);
    // 2147483646 leaves one free code, 2147483647, which is reserved normally. After that, both
    // forms must throw.
    EXPECT_EQ(q.ProximoCodigo("articulos", 0, "codigo"), 2147483647);
    const QString mensaje = QStringLiteral("No quedan códigos para articulos: ya usa el mayor, 2147483647");
    for (int forma = 0; forma < 2; ++forma) {
        try {
            // Form 0 calls ProximoCodigo and form 1 calls ProximoCodigoNombre. Each must throw the
            // same message naming the table and the highest code.
            forma == 0 ? q.ProximoCodigo("articulos", 0, "codigo") : q.ProximoCodigoNombre("articulos", "codigo", 0);
            ADD_FAILURE() << "a code after 2147483647, form " << forma;
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.message(), mensaje);
        }
    }
    // Neither failed call inserted a row, so only the two rows remain.
    EXPECT_EQ(filas("select count(*), min(codigo) from articulos"), (Filas{{"2", "2147483646"}}));
}

TEST_P(ProximoCodigoTest, TakenCandidateMovesToTheNextCode)
{
    ocultoElTres();
    TOrvQuery q(&db);
    q.VerMensajeError = true;

    // MAX through the view sees 2, so 3 is tried first and the key refuses it. With
    // VerMensajeError set, that failure is reported once, and the next candidate, 4, is reserved.
    EXPECT_EQ(q.ProximoCodigo("articulos_vis", 0, "codigo"), 4);

    ASSERT_EQ(scriptedDialogs().count("report"), 1);
    const QStringList ventana = scriptedDialogs().shown.first().lines;
    EXPECT_EQ(ventana[0], "Formulario: OrvQuery");
    EXPECT_EQ(ventana[1], QStringLiteral("Descripción: Error al intentar hacer el insert"));
    // The last line of the report shows the failed statement's lines, each ended by CRLF.
    EXPECT_EQ(ventana.last(), "Otros Datos: INSERT INTO articulos_vis (codigo) Values (\r\n3)\r\n");
    EXPECT_EQ(filas("select codigo from articulos order by codigo"), (Filas{{"1"}, {"2"}, {"3"}, {"4"}}));
}

TEST_P(ProximoCodigoTest, InsertThatAlwaysFailsEndsWithZero)
{
    ocultoElTres();
    ejecuto({"create table estrictos (codigo integer primary key, nombre varchar(10) not null)"});
    TOrvQuery q(&db);

    // The hidden maximum never moves, so every attempt of the dataset form meets the same taken code.
    EXPECT_EQ(q.ProximoCodigoNombre("articulos_vis", "codigo", 0), 0);
    // nombre is NOT NULL, so an insert that sets only codigo always fails. After giving up, the
    // call returns 0.
    EXPECT_EQ(q.ProximoCodigo("estrictos", 0, "codigo"), 0);
    EXPECT_EQ(scriptedDialogs().shown.size(), 0) << "windows only when asked for";

    q.VerMensajeError = true;
    EXPECT_EQ(q.ProximoCodigo("estrictos", 0, "codigo"), 0);
    // Each failed attempt shows its own report, so there is more than one window.
    EXPECT_GT(scriptedDialogs().count("report"), 1);
    for (const ShownDialog& ventana : scriptedDialogs().shown)
        EXPECT_EQ(ventana.lines[1], QStringLiteral("Descripción: Error al intentar hacer el insert"));
    EXPECT_EQ(filas("select count(*) from estrictos"), (Filas{{"0"}}));
    EXPECT_EQ(filas("select count(*) from articulos"), (Filas{{"3"}}));
}

TEST_P(ProximoCodigoTest, MissingTableGivesZeroOrReachesTheCaller)
{
    TOrvQuery q(&db);
    // A missing table returns 0 both for code 0 and for a given code, silently unless
    // VerMensajeError is set.
    EXPECT_EQ(q.ProximoCodigo("no_existe", 0, "codigo"), 0);
    EXPECT_EQ(q.ProximoCodigo("no_existe", 7, "codigo"), 0);
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);

    q.VerMensajeError = true;
    EXPECT_EQ(q.ProximoCodigo("no_existe", 0, "codigo"), 0);
    ASSERT_EQ(scriptedDialogs().count("report"), 1);
    EXPECT_EQ(scriptedDialogs().shown.first().lines[1], QStringLiteral("Descripción: Error al obtener el MAX"));
    EXPECT_EQ(scriptedDialogs().shown.first().lines.last(),
              "Otros Datos: SELECT MAX(codigo) AS MaxCodigo From no_existe\r\n");

    // ProximoCodigoNombre lets the error through to the caller and shows no window, even with
    // VerMensajeError set.
    EXPECT_THROW(q.ProximoCodigoNombre("no_existe", "codigo", 0), EDatabaseError);
    EXPECT_EQ(scriptedDialogs().count("report"), 1);
}

TEST_P(ProximoCodigoTest, GivenCodeIsDeletedAndReservedAnew)
{
    ejecuto({"insert into articulos (codigo, nombre) values (7, 'siete')",
             "insert into articulos (codigo, nombre) values (8, 'ocho')",
             "create table estrictos (codigo integer primary key, nombre varchar(10) not null)",
             "insert into estrictos (codigo, nombre) values (7, 'siete')"});
    TOrvQuery q(&db);

    // A nonzero code deletes that row and inserts it again holding only the key, then returns the
    // same code. No MAX is read, SQL() is left empty and the dataset closed.
    EXPECT_EQ(q.ProximoCodigo("articulos", 7, "codigo"), 7);
    EXPECT_EQ(q.SQL().Count(), 0);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.ProximoCodigoNombre("articulos", "codigo", 8), 8);
    EXPECT_EQ(q.SQL().Count(), 0);
    EXPECT_EQ(filas("select codigo, nombre from articulos order by codigo"), (Filas{{"7", ""}, {"8", ""}}));

    // Here the reserving insert fails after its delete, and the error reaches the caller.
    EXPECT_THROW(q.ProximoCodigo("estrictos", 7, "codigo"), EDatabaseError);
    // The delete stands even though the insert after it failed.
    EXPECT_EQ(filas("select count(*) from estrictos"), (Filas{{"0"}}));
}

TEST_P(ProximoCodigoTest, OnlyTheObjectsOwnWayStampsTheTable)
{
    preparoClientes();
    auto q = validando();

    // Reserving through ProximoCodigoNombre leaves no stamp for ARTICULOS. ProximoCodigo, by
    // contrast, writes a 17-character one.
    EXPECT_EQ(q->ProximoCodigoNombre("articulos", "codigo", 0), 1);
    EXPECT_EQ(vigenciaDe("ARTICULOS"), "");
    EXPECT_EQ(q->ProximoCodigo("articulos", 0, "codigo"), 2);
    EXPECT_EQ(vigenciaDe("ARTICULOS").size(), 17);
}

TEST(ProximoCodigoRemoto, DatasetFormServesNoRemoteConnection)
{
    DBConn remoto;
    // With a BdWebData connection, ProximoCodigoNombre returns 0 for both a zero and a given code,
    // and sends no statement.
    remoto.tipo = BdWebData;
    TOrvQuery q(&remoto);
    const quint64 antes = TOrvQuery::sentencias_enviadas();

    EXPECT_EQ(q.ProximoCodigoNombre("articulos", "codigo", 0), 0);
    EXPECT_EQ(q.ProximoCodigoNombre("articulos", "codigo", 7), 0);
    EXPECT_EQ(TOrvQuery::sentencias_enviadas(), antes);
}

// Both suites run on SQLite and on MariaDB, and motorName names each instance.
const auto kMotores = ::testing::Values(Motor::SQLite, Motor::MariaDB);
INSTANTIATE_TEST_SUITE_P(Motores, VigenciaTest, kMotores, motorName);
INSTANTIATE_TEST_SUITE_P(Motores, ProximoCodigoTest, kMotores, motorName);
}  // namespace
