/*
 * Runs TOrvQuery against SQLite and MariaDB: typed reads by field name, parameter substitution,
 * record counts, the guard that refuses an UPDATE without WHERE, block reads compared with Qt SQL,
 * and text that must come back unchanged. ConsultaEnBase rebuilds a small table before each test
 * and runs each test once per database. sentencia resets a query and loads its lines; each test
 * then opens it with setActive(true) or runs it with ExecSQL. The tests outside the fixture check
 * TOrvQuery's static helpers on plain strings, fetch errors on three connection kinds, and date
 * reads under a changed time zone.
 */
#include "DatabaseError.h"
#include "OrvQuery.h"
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {
void sentencia(TOrvQuery& q, const QStringList& lines)
{
    // The query is closed before its text is replaced, so the next setActive(true) opens the new
    // lines.
    q.setActive(false);
    q.SQL().Clear();
    for (const QString& line : lines)
        q.SQL().Add(line);
}

QString sqliteAlias()
{
    // A function-local static is initialized once, so the SQLite data source is created on the
    // first call only, and every call returns the same alias.
    static const QString alias = [] {
        newSqliteDataSource(QStringLiteral("CONSULTA_SQLITE"));
        return QStringLiteral("CONSULTA_SQLITE");
    }();
    return alias;
}

// Both real databases, each with the same small table of typed values and NULLs.
class ConsultaEnBase : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // 'sqlite' uses the shared SQLite alias; any other parameter uses the MariaDB one.
        alias = GetParam() == QLatin1String("sqlite") ? sqliteAlias() : kMariaDbAlias;
        q = std::make_unique<TOrvQuery>(&testConnection(alias));
        // Dropping and recreating the tables before every test gives the same rows whatever an
        // earlier test changed. Row 2 holds NULL in every column but codigo. Row 3's text 'orders'
        // lets the count tests check that a literal containing ORDER is left alone.
        execOn(alias, {QStringLiteral("drop table if exists consulta_tipos"),
                       QStringLiteral("drop table if exists consulta_orders"),
                       QStringLiteral("create table consulta_orders (numero integer)"),
                       QStringLiteral("insert into consulta_orders values (7)"),
                       QStringLiteral("create table consulta_tipos (codigo integer, nombre varchar(40), "
                                      "importe double precision, fecha datetime)"),
                       QStringLiteral("insert into consulta_tipos values (1, 'Peña', 12.5, '2024-03-05 08:07:09')"),
                       QStringLiteral("insert into consulta_tipos values (2, NULL, NULL, NULL)"),
                       QStringLiteral("insert into consulta_tipos values (3, 'orders', 1, '2024-03-06 00:00:00')")});
    }
    QString alias;
    // Created after the alias is chosen, since its connection depends on that alias.
    std::unique_ptr<TOrvQuery> q;
};
}  // namespace

TEST_P(ConsultaEnBase, ReadsTypedValuesAndNullsByNameInAnyCase)
{
    sentencia(*q, {"select codigo, nombre, importe, fecha", "from consulta_tipos", "order by codigo"});
    q->setActive(true);
    ASSERT_FALSE(q->Eof());
    // Field names match regardless of case: CODIGO, Nombre and importe all find their columns.
    EXPECT_EQ(q->FieldByName("CODIGO").AsInteger(), 1);
    EXPECT_EQ(q->FieldByName("Nombre").AsString(), QStringLiteral("Peña"));
    EXPECT_DOUBLE_EQ(q->FieldByName("importe").AsFloat(), 12.5);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", q->FieldByName("FECHA").AsDateTime()),
              QStringLiteral("2024-03-05 08:07:09"));
    q->Next();
    ASSERT_FALSE(q->Eof());
    // Row 2's NULLs read as empty text, zero and a zero date-time; they do not raise.
    EXPECT_EQ(q->FieldByName("nombre").AsString(), QString());
    EXPECT_EQ(q->FieldByName("importe").AsInteger(), 0);
    EXPECT_EQ(q->FieldByName("fecha").AsDateTime(), 0.0);
    // An unknown field name raises EDatabaseError instead of giving an empty field.
    EXPECT_THROW(q->FieldByName("no_existe"), EDatabaseError);
    q->Next();
    // Row 3 is the last row, so the second Next reaches the end.
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_P(ConsultaEnBase, EofAtOnceOnAnEmptyResult)
{
    sentencia(*q, {"select codigo from consulta_tipos where codigo > 100"});
    q->setActive(true);
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->Eof());
    // Next at the end leaves the query at the end rather than raising.
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_P(ConsultaEnBase, ParametersAreSubstitutedAtOpen)
{
    sentencia(*q, {"select codigo from consulta_tipos where codigo = :cod and nombre = :NOM and :codigo = 1"});
    // Parameter names match regardless of case: nom fills :NOM. Values go in as given, with their
    // quotes. The expected text keeps 3 for :cod even though COD is set to 2 later. :codigo is
    // untouched by cod, so a name matches whole, not as a prefix.
    q->ParamByName("cod", "3");
    q->ParamByName("nom", "'orders'");
    q->ParamByName("codigo", "1");
    q->ParamByName("COD", "2");
    q->setActive(true);
    EXPECT_EQ(q->SQL()[0], QStringLiteral("select codigo from consulta_tipos where codigo = 3 and nombre = 'orders' and 1 = 1"));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("codigo").AsInteger(), 3);
    q->setActive(false);
    // Closing clears the parameters, so the next open starts with none.
    EXPECT_EQ(q->Parameters().Count(), 0);
}

TEST_P(ConsultaEnBase, ExecSqlSendsParameterNamesUnchanged)
{
    // ':cod' inside the literal must reach the database as written, even though a cod parameter is
    // set.
    sentencia(*q, {"insert into consulta_tipos (codigo, nombre) values (4, ':cod')"});
    q->ParamByName("cod", "5");
    q->ExecSQL();
    EXPECT_EQ(scalarOn(alias, "select nombre from consulta_tipos where codigo = 4"), QStringLiteral(":cod"));
}

TEST_P(ConsultaEnBase, BothCountsOnRealStatements)
{
    // Each count is the number of rows the statement yields, and the two derived counting
    // statements must agree on it. Worked: nombre <> 'bordero' is not true for the NULL row, so 2
    // of 3 rows qualify. Grouping by nombre gives three groups, Peña, NULL and orders.
    const struct { QStringList lines; int count; } cases[] = {
        {{"select codigo, nombre", "from consulta_tipos", "where codigo < 3", "order by nombre"}, 2},
        {{"select * from consulta_orders"}, 1},
        {{"select codigo\tfrom consulta_tipos where nombre <> 'bordero' order by codigo"}, 2},
        {{"select distinct importe from consulta_tipos where importe is not null"}, 2},
        {{"select codigo from consulta_tipos where codigo in (select distinct codigo from consulta_tipos)"}, 3},
        {{"select nombre, count(*) from consulta_tipos", "group by nombre", "order by nombre"}, 3},
        {{"select 1"}, 1},
        // Literals keep their letters: SQLite compares text with case.
        {{"select codigo from consulta_tipos where nombre = 'orders'"}, 1},
        {{"select nombre from consulta_tipos where nombre = 'orders'", "group by nombre"}, 1},
        // One aggregate row, a union and a limit are counted as the statement yields them.
        {{"select sum(importe) from consulta_tipos"}, 1},
        {{"select count(*)", "from consulta_tipos"}, 1},
        {{"select codigo from consulta_tipos where codigo = 1", "union", "select numero from consulta_orders"}, 2},
        {{"select codigo from consulta_tipos", "order by codigo desc", "limit 2"}, 2},
    };
    for (const auto& row : cases) {
        sentencia(*q, row.lines);
        q->setActive(true);
        EXPECT_EQ(q->RecordCount(), row.count) << row.lines.join(" ").toStdString();
        EXPECT_EQ(q->RecordCountX(), row.count) << row.lines.join(" ").toStdString();
        // Counting must leave the query open.
        EXPECT_TRUE(q->Active());
    }
}

TEST_P(ConsultaEnBase, UpdateWithoutWhereIsRefusedAndReported)
{
    scriptedDialogs().clear();
    sentencia(*q, {"update consulta_tipos set codigo = 9"});
    // A refused statement returns an empty string and shows one dialog instead of raising.
    EXPECT_EQ(q->ExecSQL(), QString());
    ASSERT_EQ(scriptedDialogs().shown.size(), 1);
    EXPECT_EQ(scriptedDialogs().shown[0].caption, QStringLiteral("Error de sistema"));
    EXPECT_EQ(scriptedDialogs().shown[0].lines,
              (QStringList{"Formulario: OrvQuery", "Descripción: Falta el where en la consulta", "",
                           "Otros Datos: update consulta_tipos set codigo = 9\r\n"}));
    // No row changed, so the refusal came before the statement reached the database.
    EXPECT_EQ(scalarOn(alias, "select count(*) from consulta_tipos where codigo = 9"), QStringLiteral("0"));

    // With a WHERE naming row 2, the same update runs, changes one row and shows no further
    // dialog.
    sentencia(*q, {"update consulta_tipos set codigo = 9", "where codigo = 2"});
    q->ExecSQL();
    EXPECT_EQ(scalarOn(alias, "select count(*) from consulta_tipos where codigo = 9"), QStringLiteral("1"));
    EXPECT_EQ(scriptedDialogs().shown.size(), 1);
}

TEST_P(ConsultaEnBase, DatabaseErrorsReachTheCallerWithTheirText)
{
    sentencia(*q, {"select * from tabla_que_no_existe"});
    try {
        q->setActive(true);
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        // The message carries the database's own text, which names the missing table.
        EXPECT_TRUE(error.message().contains("tabla_que_no_existe")) << error.message().toStdString();
    }
}

TEST_P(ConsultaEnBase, EqualTextLeavesTheQueryOnItsRow)
{
    sentencia(*q, {"select codigo from consulta_tipos", "order by codigo"});
    q->setActive(true);
    q->Next();
    // Setting identical lines keeps the query open on row 2. The shorter text on the next call
    // closes it.
    q->setSQL({"select codigo from consulta_tipos", "order by codigo"});
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName("codigo").AsInteger(), 2);
    q->setSQL({"select codigo from consulta_tipos"});
    EXPECT_FALSE(q->Active());
}

TEST_P(ConsultaEnBase, CopiesRowsIntoAMemoryTable)
{
    sentencia(*q, {"select codigo, nombre from consulta_tipos order by codigo"});
    q->setActive(true);
    q->Next();
    MemTable tabla;
    // The query is on row 2 when copied, yet the copy holds all three rows and reads Peña from its
    // current row.
    q->CopyToMemTable(tabla);
    EXPECT_EQ(tabla.RecordCount(), 3);
    EXPECT_EQ(tabla.FieldByName("NOMBRE").AsString(), QStringLiteral("Peña"));
    StringList names;
    q->GetFieldNames(names);
    // Names keep the case of the select list.
    EXPECT_EQ(names.lines(), (QStringList{"codigo", "nombre"}));
}

TEST_P(ConsultaEnBase, QueriesOnOneConnectionInterleave)
{
    // A second query on the same connection counts and updates while the first still has rows to
    // read. The first must keep its place and yield 1, 2 and 3 in order.
    TOrvQuery otra(&testConnection(alias));
    sentencia(*q, {"select codigo from consulta_tipos order by codigo"});
    q->setActive(true);
    int leidas = 0;
    for (; !q->Eof(); q->Next(), ++leidas) {
        sentencia(otra, {QStringLiteral("select count(*) as n from consulta_tipos where codigo <= %1")
                             .arg(q->FieldByName("codigo").AsInteger())});
        otra.setActive(true);
        // Codes are 1, 2 and 3, so the count of codes up to the current one is leidas + 1.
        EXPECT_EQ(otra.FieldByName("n").AsInteger(), leidas + 1);
        sentencia(otra, {"update consulta_tipos set importe = importe", "where codigo = 1"});
        otra.ExecSQL();
    }
    EXPECT_EQ(leidas, 3);
}

namespace {
// What a read gives, or nothing when it raises.
template <class Lectura>
auto leo_o_nada(Lectura&& lectura) -> std::optional<decltype(lectura())>
{
    // Only EDatabaseError becomes nullopt; any other exception still leaves the function.
    try {
        return lectura();
    } catch (const EDatabaseError&) {
        return std::nullopt;
    }
}
}  // namespace

// Rows read in blocks must be what Qt SQL reads: the same types, NULLs and
// values, across more rows than one block holds; and a typed read of a value
// gives what its field gives, or raises as it does.
TEST_P(ConsultaEnBase, RowsReadInBlocksAreWhatQtSqlReads)
{
    // Covers small and large integers, floating and fixed decimals, variable and fixed text, date
    // and time types, and a long text.
    execOn(alias, {QStringLiteral("drop table if exists consulta_bloques"),
                   QStringLiteral("create table consulta_bloques (entero integer, chico smallint, grande bigint, "
                                  "real_ double precision, decimal_ decimal(12,4), texto varchar(30), fijo char(4), "
                                  "dia date, momento datetime, hora time, largo varchar(2000))")});
    // The SQLite driver takes no character beyond the BMP in a statement.
    const QString raro = GetParam() == QLatin1String("sqlite") ? QStringLiteral("Pe\u00F1a") : QStringLiteral("Pe\u00F1a \U0001F600");
    QStringList filas;
    // 600 rows; every seventh row, counting from i = 3, is all NULL. Worked for i = 10: entero is
    // -290, chico 10, grande 100000000000, real_ 10.25 and decimal_ -10.125. Texto is empty
    // because 10 is a multiple of 5. The day is 11, the second is 10, and largo holds 3 x's
    // because 10 is not a multiple of 3.
    for (int i = 0; i < 600; ++i)
        filas << (i % 7 == 3 ? QStringLiteral("(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
                             : QStringLiteral("(%1, %2, %3, %4.25, %5.125, '%6', 'ab', '2024-02-%7', "
                                              "'2024-03-05 08:07:%8', '10:11:12', '%9')")
                                   .arg(i - 300)
                                   .arg(i % 100)
                                   .arg(qint64(i) * 10000000000LL)
                                   .arg(i)
                                   .arg(-i)
                                   .arg(i % 5 == 0 ? QString() : QStringLiteral("%1 %2").arg(raro).arg(i))
                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                                   .arg(QString(i % 3 == 0 ? 1500 : 3, QLatin1Char('x'))));
    QStringList inserciones;
    // Fifty rows per insert, twelve statements in all.
    for (qsizetype i = 0; i < filas.size(); i += 50)
        inserciones << QStringLiteral("insert into consulta_bloques values ") + filas.mid(i, 50).join(QLatin1Char(','));
    execOn(alias, inserciones);
    const struct {
        QString columnas;
    } consultas[] = {{QStringLiteral("entero, chico, grande, real_, decimal_, texto, fijo, dia, momento, hora")},
                     {QStringLiteral("entero, chico, grande, real_, texto, fijo, dia, momento, hora")},
                     {QStringLiteral("entero, texto, largo")}};
    for (const auto& consulta : consultas) {
        const QString texto = QStringLiteral("select ") + consulta.columnas + QStringLiteral(" from consulta_bloques");
        SCOPED_TRACE(texto.toStdString());
        // Qt SQL reads the same statement on the same database as the reference. It is
        // forward-only, so it steps once per row like the query.
        QSqlQuery qt(testConnection(alias).backend()->database());
        qt.setForwardOnly(true);
        ASSERT_TRUE(qt.exec(texto));
        sentencia(*q, {texto});
        q->setActive(true);
        int fila = 0;
        for (; qt.next(); ++fila, q->Next()) {
            ASSERT_FALSE(q->Eof()) << fila;
            const QSqlRecord registro = qt.record();
            for (int c = 0; c < registro.count(); ++c) {
                const QVariant esperado = qt.value(c);
                const QVariant leido = q->dataset()->value(c);
                // Type, nullness and value must all match. The declared field type must also equal
                // what fieldTypeOf gives for the Qt type.
                ASSERT_EQ(leido.metaType(), esperado.metaType()) << fila << " " << c;
                ASSERT_EQ(leido.isNull(), esperado.isNull()) << fila << " " << c;
                ASSERT_EQ(leido, esperado) << fila << " " << c << " " << leido.toString().toStdString();
                ASSERT_EQ(q->FieldDefs()[c].DataType, fieldTypeOf(registro.field(c).metaType())) << c;
                const Dataset& valores = *q->dataset();
                const Field campo = q->FieldByIndex(c);
                // Each typed read through the dataset must give what the Field gives, or both must
                // raise. leo_o_nada turns a raise into nullopt, so the two cases compare equal.
                ASSERT_EQ(leo_o_nada([&] { return valores.stringAt(c); }), leo_o_nada([&] { return campo.AsString(); }))
                    << fila << " " << c;
                ASSERT_EQ(leo_o_nada([&] { return valores.integerAt(c); }), leo_o_nada([&] { return campo.AsInteger(); }))
                    << fila << " " << c;
                ASSERT_EQ(leo_o_nada([&] { return valores.floatAt(c); }), leo_o_nada([&] { return campo.AsFloat(); }))
                    << fila << " " << c;
            }
        }
        EXPECT_EQ(fila, 600);
        // The query must also end where Qt SQL ended, with no extra rows.
        EXPECT_TRUE(q->Eof());
    }
}

// Opening a statement that returns no rows runs it once, then says so: a
// change is never made twice.
TEST_P(ConsultaEnBase, OpeningAStatementWithoutRowsRunsItOnce)
{
    execOn(alias, {QStringLiteral("drop table if exists consulta_sin_filas"),
                   QStringLiteral("create table consulta_sin_filas (n integer)")});
    sentencia(*q, {QStringLiteral("insert into consulta_sin_filas values (1)")});
    try {
        // An INSERT yields no result set, so opening it must raise.
        q->setActive(true);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("no result set"))) << error.message().toStdString();
    }
    // The count is read through Qt SQL directly. One row means the insert ran once, during the
    // failed open.
    QSqlQuery cuenta(testConnection(alias).backend()->database());
    ASSERT_TRUE(cuenta.exec(QStringLiteral("select count(*) from consulta_sin_filas")));
    ASSERT_TRUE(cuenta.next());
    EXPECT_EQ(cuenta.value(0).toInt(), 1);
}

// Every character a statement holds reaches the database, and every character
// a column holds comes back, whatever the column's width or type: letters
// whose UTF-16 units end in D8-DB, which the MariaDB driver measures wrong,
// a leading U+FEFF or U+FFFE, which Qt's decoding takes for byte-order marks,
// and a NUL.
TEST_P(ConsultaEnBase, TextsGoAndComeBackAsTheyAre)
{
    const bool sqlite = GetParam() == QLatin1String("sqlite");
    // The ten characters repeated forty times make 400, which fits in medio's 1000; MariaDB also
    // gets one emoji.
    const QString letras = QStringLiteral("ÚØÙÛ ךכ ӘӚ").repeated(40) + (sqlite ? QString() : QStringLiteral("\U0001F600"));
    const QStringList textos{QStringLiteral("\uFEFF") + letras, QStringLiteral("\uFFFEUNO Ø"), letras + QStringLiteral("Ø")};
    execOn(alias, {QStringLiteral("drop table if exists consulta_textos"),
                   QStringLiteral("create table consulta_textos (n integer, medio varchar(1000), largo text)")});
    for (qsizetype i = 0; i < textos.size(); ++i) {
        // The same text goes into both the varchar and the text column. n is the list index, so
        // ordering by n returns the texts in list order.
        sentencia(*q, {QStringLiteral("insert into consulta_textos values (%1, '%2', '%2')").arg(i).arg(textos[i])});
        q->ExecSQL();
    }
    // Longer than the first part a long text is read in: it comes in parts
    // that split characters.
    const QString largo = (sqlite ? QStringLiteral("ØӘ") : QStringLiteral("Ø\U0001D11E")).repeated(2500) + QStringLiteral("Ú");
    // largo is 5001 characters. Row 5 has a NULL medio with the long text; row 6 has an empty
    // medio and a NULL largo, so empty and NULL are told apart.
    sentencia(*q, {QStringLiteral("insert into consulta_textos values (5, NULL, '%1'), (6, '', NULL)").arg(largo)});
    q->ExecSQL();
    // The SQLite driver ends every text it reads at a NUL.
    QStringList esperados = textos;
    if (!sqlite) {
        // char(0 using utf8mb4) puts a real NUL between A and B in both columns.
        sentencia(*q, {QStringLiteral("insert into consulta_textos values (9, concat('A', char(0 using utf8mb4), 'B'), "
                                      "concat('A', char(0 using utf8mb4), 'B'))")});
        q->ExecSQL();
        esperados << QStringLiteral("A") + QChar(0) + QStringLiteral("B");
    }
    sentencia(*q, {QStringLiteral("select medio, largo from consulta_textos order by n")});
    q->setActive(true);
    for (qsizetype i = 0; i < esperados.size(); ++i) {
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByIndex(0).AsString(), esperados[i]) << i;
        EXPECT_EQ(q->FieldByIndex(1).AsString(), esperados[i]) << i;
        q->Next();
        // Rows come back as n = 0, 1, 2, 5, 6 and then 9 on MariaDB. Rows 5 and 6 are checked here
        // after the third text, so i = 3 meets row 9.
        if (i == 2) {
            ASSERT_FALSE(q->Eof());
            EXPECT_TRUE(q->dataset()->value(0).isNull());
            EXPECT_EQ(q->FieldByIndex(1).AsString(), largo);
            q->Next();
            ASSERT_FALSE(q->Eof());
            EXPECT_FALSE(q->dataset()->value(0).isNull());
            EXPECT_TRUE(q->dataset()->value(1).isNull());
            q->Next();
        }
    }
    EXPECT_TRUE(q->Eof());
}

// Each fixture test runs twice, named sqlite and mariadb after its parameter.
INSTANTIATE_TEST_SUITE_P(Bases, ConsultaEnBase, ::testing::Values(QString("sqlite"), QString("mariadb")),
                         [](const auto& info) { return info.param.toStdString(); });

TEST(Consulta, OnAConnectionNeverOpenedIsAnError)
{
    DBConn nunca;
    // Constructing a query on a connection that was never connected raises at once.
    EXPECT_THROW(TOrvQuery q(&nunca), EDatabaseError);
}

TEST(TieneWhere, GuardTable)
{
    // UPDATE and WHERE count as words, after any white space, outside literals and comments.
    const struct { const char* text; bool passes; } cases[] = {
        {"update t set a = 1\r\n", false},
        {"update t set a = 1\r\nwhere b = 2\r\n", true},
        {"update t\r\nset a = 1 where\r\nb = 2\r\n", true},
        {"update t set a=1 where(b=2)\r\n", true},
        {" update t set a = 1\r\n", false},
        {"update\r\nt set a = 1\r\n", false},
        {"update t set nota = 'somewhere here'\r\n", false},
        {"delete from t\r\n", true},
        {"UpDaTe t set a = 1 WhErE b = 1\r\n", true},
        {"\r\nupdate t set a = 1\r\n", false},
        {"update\tt set a = 1\r\n", false},
        {"update t set nota = 'where b = 2'\r\n", false},
        {"update t set a = 1 -- where b = 2\r\n", false},
        {"update t set a = 1 /* where b = 2 */\r\n", false},
        {"/* nota */ update t set a = 1\r\n", false},
        {"update t set a = (select max(c) from u where d = 1)\r\n", false},
        {"update t set nota = 'x' where b = 2\r\n", true},
        {"updated_rows\r\n", true},
        {"insert into t (a) values (1) on duplicate key update a = 2\r\n", true},
    };
    // true means the statement may run. Traced: 'updated_rows' passes because UPDATE is not a
    // whole word there, and 'delete from t' passes because it has no UPDATE. A WHERE inside a
    // subquery's parentheses does not count. The insert with 'on duplicate key update' also
    // passes.
    for (const auto& row : cases)
        EXPECT_EQ(TOrvQuery::tieneWhere(QString::fromUtf8(row.text)), row.passes) << row.text;
}

// MariaDB reads "#" and "-- " comments, backslash escapes in quoted texts and
// runs the text of "/*! */"; a server of unknown kind may read either way, so
// both readings must find the WHERE. Other dialects keep the standard reading.
TEST(TieneWhere, GuardReadsEachDialectAsItsServerDoes)
{
    const struct { const char* driver; const char* text; bool passes; } cases[] = {
        {"MYSQL", "update g set a = 9 # where b = 1", false},
        {"MYSQL", "update g set a = 9, c = 'x\\' where b = 1 -- '", false},
        {"MYSQL", "update g set a = 9, c = \"x\\\" where b = 1 -- \"", false},
        {"MYSQL", "update g set a = 9 /*! , c = 1 -- */ where b = 1", false},
        {"MYSQL", "update g set a = 9 /*!99999 where b = 1 */", false},
        {"MYSQL", "update g set a = 9 /*M!100000 where b = 1 */", false},
        {"MYSQL", "update g set a = 9 where b = 1 # nota", true},
        {"MYSQL", "update g set c = 'x\\\\' where b = 1", true},
        {"MYSQL", "update g set c = 'it''s' where b = 1", true},
        {"MYSQL", "update g set a = 9 where b = 1 /*! and c = 2 */", true},
        {"MYSQL", "update g set a = 5--1 where b = 1", true},
        {"MYSQL", "update g set a = 9 --where b = 1", true},
        {"", "update g set a = 9 # where b = 1", false},
        {"", "update g set a = 9, c = 'x\\' where b = 1 -- '", false},
        {"", "update g set a = 9 where b = 1", true},
        {"", "update g set c = 'x\\\\' where b = 1", true},
        {"SQLSERVER", "update g set a = 9 # where b = 1", true},
        {"SQLSERVER", "update g set c = 'x\\' where b = 1 -- '", true},
        {"ORACLE", "update g set a = 9 -- where b = 1", false},
        {"ORACLE", "update g set a = 9 --where b = 1", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TOrvQuery::tieneWhere(QString::fromUtf8(row.text), QString::fromUtf8(row.driver)), row.passes)
            << row.driver << ": " << row.text;
}

// The guard in front of the server: a statement it lets through changes only the rows its WHERE names.
TEST(TieneWhere, MariaDbCommentsNeverReachTheServerWithoutWhere)
{
    execOn(kMariaDbAlias, {"drop table if exists guarda_g", "create table guarda_g (a integer, b integer, c varchar(20))",
                           "insert into guarda_g values (1, 1, 'x'), (2, 2, 'y')"});
    scriptedDialogs().clear();
    TOrvQuery q(&testConnection(kMariaDbAlias));
    // A MariaDB connection reports the driver name MYSQL, so the guard uses the MariaDB reading.
    ASSERT_EQ(q.Driver(), "MYSQL");
    // Each statement has a WHERE only in text the server would not run, so the guard must refuse
    // all three.
    for (const char* sentencia : {"update guarda_g set a = 9 # where b = 1",
                                  "update guarda_g set a = 9, c = 'x\\' where b = 1 -- '",
                                  "update guarda_g set a = 9 /*! , c = 'z' -- */ where b = 1"}) {
        q.preparo({QString::fromUtf8(sentencia)});
        q.ExecSQL();
    }
    EXPECT_EQ(scriptedDialogs().shown.size(), 3);
    // Both rows keep a as 1 and 2, so no update reached the server.
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select group_concat(a order by b) from guarda_g"), QStringLiteral("1,2"));
}

TEST(Cuentas, DerivedStatementsOfTheWorkedExamples)
{
    // The plain count replaces the select list with count(*), or with count(DISTINCT ...) for a
    // top-level distinct, and drops ORDER BY. A statement with GROUP BY is wrapped in a subquery
    // instead. In each case shown, the X form wraps the statement in SELECT COUNT(*) FROM (...) AS
    // CANTIDAD, upper-cased outside quoted literals and without ORDER BY. Each CRLF becomes a
    // space, which gives the trailing spaces, and tabs are kept.
    const struct { const char* text; const char* count; const char* countX; } cases[] = {
        {"select codigo, nombre\r\nfrom clientes\r\nwhere ciudad = 'Centro'\r\norder by nombre\r\n",
         "select count(*)  from clientes where ciudad = 'Centro' ",
         "SELECT COUNT(*) FROM (SELECT CODIGO, NOMBRE FROM CLIENTES WHERE CIUDAD = 'Centro' ) AS CANTIDAD "},
        {"select distinct moneda from facturas where total > 0\r\n",
         "select count(DISTINCT MONEDA)  from facturas where total > 0 ",
         "SELECT COUNT(*) FROM (SELECT DISTINCT MONEDA FROM FACTURAS WHERE TOTAL > 0 ) AS CANTIDAD "},
        {"select moneda, sum(total) from facturas\r\ngroup by moneda\r\norder by moneda\r\n",
         "select count(*) from (SELECT MONEDA, SUM(TOTAL) FROM FACTURAS GROUP BY MONEDA ) as consulta",
         "SELECT COUNT(*) FROM (SELECT MONEDA, SUM(TOTAL) FROM FACTURAS GROUP BY MONEDA ) AS CANTIDAD "},
        // A table whose name holds ORDER is counted whole.
        {"select * from orders\r\n", "select count(*)  from orders ",
         "SELECT COUNT(*) FROM (SELECT * FROM ORDERS ) AS CANTIDAD "},
        {"select a\tfrom t where b = 'bordero'\r\n", "select count(*) \tfrom t where b = 'bordero' ",
         "SELECT COUNT(*) FROM (SELECT A\tFROM T WHERE B = 'bordero' ) AS CANTIDAD "},
        {"select a from t where b in (select distinct c from u)\r\n",
         "select count(*)  from t where b in (select distinct c from u) ",
         "SELECT COUNT(*) FROM (SELECT A FROM T WHERE B IN (SELECT DISTINCT C FROM U) ) AS CANTIDAD "},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(TOrvQuery::sentencia_cuento_registros(QString::fromUtf8(row.text)), QString::fromUtf8(row.count));
        EXPECT_EQ(TOrvQuery::sentencia_cuento_registros_x(QString::fromUtf8(row.text)), QString::fromUtf8(row.countX));
    }
}

TEST(NombresDeCampo, DbaseCutsToTenCharacters)
{
    DBConn& db = testConnection(sqliteAlias());
    TOrvQuery q(&db);
    EXPECT_EQ(q.FieldName("descripcion_larga"), QStringLiteral("descripcion_larga"));
    q.setDriver("DBF");
    // The name is cut to ten characters only when the driver is DBF in upper case; 'dbf' leaves
    // the name whole.
    EXPECT_EQ(q.FieldName("descripcion_larga"), QStringLiteral("descripcio"));
    q.setDriver("dbf");
    EXPECT_EQ(q.FieldName("descripcion_larga"), QStringLiteral("descripcion_larga"));
}

// SQLite steps one row per fetch with StepAPI=1: the error of a later row comes
// from the fetch, and must not read as the end of the rows.
TEST(ErrorAlLeer, FetchErrorRaisesForEveryCursor)
{
    // The folder and the database file in it are removed when the test ends.
    QTemporaryDir carpeta;
    addUserDataSource(QStringLiteral("CONSULTA_PASO_A_PASO"), QStringLiteral("SQLite3"),
                      {QStringLiteral("Database=") + carpeta.filePath(QStringLiteral("pasos.db")),
                       QStringLiteral("StepAPI=1")});
    execOn(QStringLiteral("CONSULTA_PASO_A_PASO"),
           {QStringLiteral("create table pasos (n integer)"), QStringLiteral("insert into pasos values (1)"),
            QStringLiteral("insert into pasos values (2)"), QStringLiteral("insert into pasos values (3)")});
    // abs() of the smallest integer overflows, on the second row only.
    const QStringList falla = {QStringLiteral("select case when n = 2 then abs(-9223372036854775808) else n end as v"),
                               QStringLiteral("from pasos order by n")};
    // The same failing statement is read through each of the three access kinds. The error must be
    // raised from setActive or from a later Next, never just end the rows.
    for (const TDBAccess kind : {BDFireDac, BDSqlConn, BDAdo}) {
        DBConn db;
        TDBParameters parameters;
        parameters.Alias = QStringLiteral("CONSULTA_PASO_A_PASO");
        parameters.Tipo = kind;
        ASSERT_TRUE(db.Connect(parameters));
        TOrvQuery q(&db);
        q.preparo(falla);
        EXPECT_THROW(
            {
                q.setActive(true);
                while (!q.Eof())
                    q.Next();
            },
            EDatabaseError)
            << "kind " << kind;
    }
}

// At midnight of 8 September 2024 the clocks of Santiago jumped to 01:00: a date is still its day.
TEST(FechaSinZona, DateColumnOnADayWithoutLocalMidnight)
{
    // The previous TZ is saved. tzset makes the C library read TZ again after each change.
    const QByteArray antes = qgetenv("TZ");
    qputenv("TZ", "America/Santiago");
    tzset();
    execOn(kMariaDbAlias, {QStringLiteral("drop table if exists consulta_fechas"),
                           QStringLiteral("create table consulta_fechas (dia date)"),
                           QStringLiteral("insert into consulta_fechas values ('2024-09-08')")});
    TOrvQuery q(&testConnection(kMariaDbAlias));
    q.preparo({QStringLiteral("select dia from consulta_fechas")});
    q.setActive(true);
    // The value is read before TZ is restored, so the read happens under the Santiago zone.
    const TDateTime dia = q.FieldByName(QStringLiteral("dia")).AsDateTime();
    if (antes.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", antes);
    tzset();
    EXPECT_EQ(dia, EncodeDate(2024, 9, 8));
    // The expected value has no time part: midnight of the day, even though that local midnight
    // did not exist.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), dia), QStringLiteral("08/09/2024 00:00"));
}

// Rows read many at a time give each date-time the value its field gives,
// whatever the local time zone: one without clock changes, or one whose
// clocks jump (a time of day that Santiago skipped included).
TEST(FechaSinZona, ADateTimeReadInBulkIsTheFieldsOwn)
{
    // The rows hold a time inside the hour the Santiago clocks skipped, a time with milliseconds,
    // the smallest and the largest datetime(3) values, a NULL and an ordinary time.
    execOn(kMariaDbAlias, {QStringLiteral("drop table if exists consulta_momentos"),
                           QStringLiteral("create table consulta_momentos (n integer, momento datetime(3))"),
                           QStringLiteral("insert into consulta_momentos values (1, '2024-09-08 00:30:00'), "
                                          "(2, '1899-12-29 18:00:00.250'), (3, '0001-01-01 00:00:00'), "
                                          "(4, '9999-12-31 23:59:59.999'), (5, NULL), (6, '2024-03-15 08:15:00')")});
    const QByteArray antes = qgetenv("TZ");
    for (const char* zona : {"", "America/Santiago"}) {
        SCOPED_TRACE(zona);
        // The empty zone leaves TZ as it was before the test, and the second pass sets Santiago.
        if (*zona)
            qputenv("TZ", zona);
        tzset();
        TOrvQuery q(&testConnection(kMariaDbAlias));
        q.preparo({QStringLiteral("select n, momento from consulta_momentos order by n")});
        q.setActive(true);
        int filas = 0;
        for (; !q.Eof(); q.Next(), ++filas)
            EXPECT_EQ(q.dataset()->dateTimeAt(1), q.FieldByIndex(1).AsDateTime()) << "n=" << q.FieldByIndex(0).AsInteger();
        EXPECT_EQ(filas, 6);
    }
    // Restores the saved TZ, or unsets it if there was none, so later tests run in the zone they
    // started with.
    if (antes.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", antes);
    tzset();
}
