// Dialect literals of the query object, and a text with quotes and backslashes
// stored and found back on MariaDB.
#include "DBobj.h"
#include "DatabaseError.h"
#include "OrvQuery.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
// A query object of a given dialect; the literal operations need no open connection.
class Literales : public ::testing::Test {
protected:
    // The same fixture object is returned on every call, so each call switches the dialect of that
    // one query; a test that keeps the reference and calls query() again with another driver
    // changes the query it already holds.
    TOrvQuery& query(const QString& driver)
    {
        q.setDriver(driver);
        return q;
    }

    AdoConnection connection;
    // Members are built in declaration order, so connection exists before q is constructed with
    // its address.
    TOrvQuery q{&connection, true};
};

// 5 March 2024 at midnight, and at 08:07:09.
TDateTime marzo5()
{
    return EncodeDate(2024, 3, 5);
}

TDateTime marzo5ConHora()
{
    // 8 h 07 min 09 s is 29229 seconds, and 29229 / 86400 ≈ 0.3382986111, the fraction after the
    // day number in the ACCESS row below.
    return marzo5() + (8 * 3600 + 7 * 60 + 9) / 86400.0;
}

struct FechaCase {
    const char* driver;
    const char* conHora;
    const char* medianoche;
};

TEST_F(Literales, FechaSqlPorDialecto)
{
    // Dialect names are matched exactly: "mysql" in lower case gives the same empty literal as an
    // unknown name. At midnight INTERBASE, SQLSERVER and ORACLE drop the time, while SYBASE and
    // MYSQL write 00:00:00.
    const FechaCase cases[] = {
        {"INTERBASE", "'03/05/2024 08:07:09'", "'03/05/2024'"},
        {"SQLSERVER", "'03/05/2024 08:07:09'", "'03/05/2024'"},
        {"ACCESS", "45356.3382986111", "45356.0000000000"},
        {"SYBASE", "'2024-03-05 08:07:09'", "'2024-03-05 00:00:00'"},
        {"MYSQL", "'2024-03-05 08:07:09'", "'2024-03-05 00:00:00'"},
        {"ORACLE", "'05/03/24 08:07:09'", "'05/03/24'"},
        {"DEFAULT", "", ""},
        {"DBF", "", ""},
        {"PARADOX", "", ""},
        {"", "", ""},
        {"mysql", "", ""},
    };
    for (const FechaCase& c : cases) {
        SCOPED_TRACE(c.driver);
        EXPECT_EQ(query(c.driver).fecha_sql(marzo5ConHora()), QString(c.conHora));
        EXPECT_EQ(query(c.driver).fecha_sql(marzo5()), QString(c.medianoche));
    }
}

TEST_F(Literales, FechaSqlUnSegundoDespuesDeMedianocheLlevaLaHora)
{
    // Only an exact midnight loses its time part; one second later (1/86400 of a day) the time is
    // written.
    EXPECT_EQ(query("INTERBASE").fecha_sql(marzo5() + 1 / 86400.0), "'03/05/2024 00:00:01'");
}

TEST_F(Literales, FechaSqlUsaLosSeparadoresDelProceso)
{
    // The separators are process-wide, so the old settings are saved and put back before any check
    // runs; a failing expectation then cannot leave the dots and h's behind for later tests.
    const FormatSettings previous = formatSettings();
    formatSettings().DateSeparator = QLatin1Char('.');
    formatSettings().TimeSeparator = QLatin1Char('h');
    const QString texto = query("SQLSERVER").fecha_sql(marzo5ConHora());
    formatSettings() = previous;
    EXPECT_EQ(texto, "'03.05.2024 08h07h09'");
}

TEST_F(Literales, FechaSqlAccessAntesDe1899EsNegativa)
{
    // The ACCESS literal is the raw day number with ten decimals, so a value before day zero comes
    // out negative rather than being rejected.
    EXPECT_EQ(query("ACCESS").fecha_sql(-1.25), "-1.2500000000");
}

struct LiteralCase {
    const char* driver;
    const char* verdadero;
    const char* falso;
    const char* doble;
    const char* vacio;
};

TEST_F(Literales, BoolDoubleYTextoVacioPorDialecto)
{
    // ACCESS writes true as -1 and the empty text as a one-space literal. SYBASE, DBF, PARADOX,
    // unknown names and lower-case "access" give no boolean literal but still get DOUBLE PRECISION
    // and ''.
    const LiteralCase cases[] = {
        {"INTERBASE", "'T'", "'F'", "DOUBLE PRECISION", "''"},
        {"SQLSERVER", "'T'", "'F'", "DOUBLE PRECISION", "''"},
        {"ACCESS", "-1", "0", "DOUBLE", "' '"},
        {"SYBASE", "", "", "DOUBLE PRECISION", "''"},
        {"MYSQL", "'T'", "'F'", "DOUBLE PRECISION", "''"},
        {"ORACLE", "'T'", "'F'", "DOUBLE PRECISION", "''"},
        {"DEFAULT", "TRUE", "FALSE", "DOUBLE PRECISION", "''"},
        {"DBF", "", "", "DOUBLE PRECISION", "''"},
        {"PARADOX", "", "", "DOUBLE PRECISION", "''"},
        {"", "", "", "DOUBLE PRECISION", "''"},
        {"access", "", "", "DOUBLE PRECISION", "''"},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.driver);
        TOrvQuery& q = query(c.driver);
        EXPECT_EQ(q.bool_sql(true), QString(c.verdadero));
        EXPECT_EQ(q.bool_sql(false), QString(c.falso));
        EXPECT_EQ(q.DoubleDef(), QString(c.doble));
        EXPECT_EQ(q.StrQuoted(QString(), true, true), QString(c.vacio));
    }
}

struct QuotedCase {
    const char* driver;
    QString texto;
    QString literal;
};

// MariaDB reads backslashes (the connection keeps its session so); a server of
// unknown kind may or may not: an odd run of backslashes before a quote or the
// end is doubled, so the literal ends at the same place either way.
TEST_F(Literales, StrQuotedDuplicaComillasYSoloEnMysqlBarras)
{
    const QuotedCase cases[] = {
        {"ORACLE", "O'Brien", "'O''Brien'"},
        {"MYSQL", "O'Brien", "'O''Brien'"},
        {"ACCESS", "''", "''''''"},
        {"", "  con blancos  ", "'  con blancos  '"},
        {"", "C:\\datos\\", "'C:\\datos\\\\'"},
        {"", "C:\\datos\\x", "'C:\\datos\\x'"},
        {"", "\\' or 1=1 -- ", "'\\\\'' or 1=1 -- '"},
        {"", "\\\\'", "'\\\\'''"},
        {"", "\\\\\\'", "'\\\\\\\\\\\\'''"},
        {"ORACLE", "fin\\", "'fin\\'"},
        {"SQLSERVER", "a\\'b", "'a\\''b'"},
        {"MYSQL", "C:\\datos\\", "'C:\\\\datos\\\\'"},
        {"MYSQL", "a\\'b", "'a\\\\''b'"},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.driver + (": " + c.texto).toStdString());
        EXPECT_EQ(query(c.driver).StrQuoted(c.texto, true, true), c.literal);
    }
}

TEST_F(Literales, StrQuotedNoEnviaUnTextoConNulo)
{
    for (const char* driver : {"MYSQL", "", "ORACLE", "ACCESS"}) {
        try {
            // The explicit length of 15 keeps the NUL at index 1 inside the QString. Each dialect
            // must throw EDatabaseError; if the call returns, ADD_FAILURE reports that driver.
            query(driver).StrQuoted(QString::fromUtf8("a\0b' or 1=1 -- ", 15), true, true);
            ADD_FAILURE() << driver;
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("El texto contiene el carácter nulo"))) << driver;
        }
    }
}

// Dates are read for years 1 to 9999 only, the years every dialect's literal holds.
TEST_F(Literales, FechaDeUnAnioFueraDe1a9999NoSeLee)
{
    // Years 0, 10000 and negative ones are refused, and the bounds 1 and 9999 are read; 31/12/9999
    // shows that the day comes first.
    const std::pair<const char*, bool> cases[] = {
        {"1/1/-2000", false}, {"01/01/10000", false}, {"01/01/0000", false},
        {"01/01/0001", true}, {"31/12/9999", true},
    };
    for (const auto& [texto, leida] : cases) {
        TDateTime fecha = 0;
        EXPECT_EQ(TryStrToDate(QString::fromLatin1(texto), fecha), leida) << texto;
        if (leida) {
            // The MYSQL literal is 'yyyy-MM-dd hh:mm:ss', 19 characters plus two quotes, so 21
            // confirms a four-digit year at both bounds.
            EXPECT_EQ(query("MYSQL").fecha_sql(fecha).size(), 21) << texto;
        }
    }
}

TEST_F(Literales, StrQuotedIgnoraSusOpciones)
{
    // Whatever the two flags are, the single quote is doubled and the outer blanks and double
    // quotes stay as they are.
    const QString texto = QStringLiteral(" \"a'b\" ");
    const QString esperado = QStringLiteral("' \"a''b\" '");
    for (bool reemplazo : {false, true})
        for (bool recorto : {false, true})
            EXPECT_EQ(query("MYSQL").StrQuoted(texto, reemplazo, recorto), esperado);
}

TEST_F(Literales, FloatToStrConSeisDecimales)
{
    // Values are always written with six decimals. -0.0000004 rounds to a zero written without a
    // minus sign, and 0.0000006 rounds up to 0.000001.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2.500000"},          {-0.125, "-0.125000"}, {0, "0.000000"},
        {0.0000004, "0.000000"},    {-0.0000004, "0.000000"}, {0.0000006, "0.000001"},
        {1234567.25, "1234567.250000"}, {-42, "-42.000000"},
    };
    for (const auto& [valor, texto] : cases)
        EXPECT_EQ(q.FloatToStr(valor), QString(texto)) << valor;
}

TEST_F(Literales, StrYYYYMMDDtodateYPatronCorto)
{
    const std::pair<const char*, TDateTime> cases[] = {
        {"20240305", marzo5()},
        {"20240229", EncodeDate(2024, 2, 29)},
        {"20241305", 0},
        {"20230229", 0},
        {"2024", 0},
        {"", 0},
        {"2024AB05", 0},
    };
    for (const auto& [texto, fecha] : cases) {
        // The short format is set to month-first before each call; the check after it shows
        // strYYYYMMDDtodate leaves it day-first whatever it was before.
        formatSettings().ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        EXPECT_EQ(q.strYYYYMMDDtodate(texto), fecha) << texto;
        EXPECT_EQ(formatSettings().ShortDateFormat, "dd/MM/yyyy") << texto;
    }
}

// A connection of the test's own to the private server.
std::unique_ptr<DBConn> conexion_propia()
{
    // A separate DBConn opened through the MariaDB alias, apart from the one execOn and scalarOn
    // use.
    auto db = std::make_unique<DBConn>();
    TDBParameters parameters;
    parameters.Alias = kMariaDbAlias;
    // A failed connect throws, so the test ends there instead of running statements on a closed
    // connection.
    if (!db->Connect(parameters))
        throw std::runtime_error("cannot connect to the private server");
    return db;
}

// A name with quotes and backslashes goes into MariaDB and comes back unchanged,
// and the same literal finds it; nothing of it runs as SQL.
TEST(LiteralesMariaDb, TextoConComillasYBarrasSeGuardaTalCual)
{
    // The table is dropped first, so a rerun starts from an empty table and the final count of 4
    // holds.
    execOn(kMariaDbAlias, {"drop table if exists lit_nombres",
                           "create table lit_nombres (id integer, nombre varchar(80))"});
    const std::unique_ptr<DBConn> db = conexion_propia();
    TOrvQuery q(db.get());
    // The driver must be MYSQL, so the literals below take the branch that doubles each backslash.
    ASSERT_EQ(q.Driver(), "MYSQL");

    const QString nombres[] = {
        QStringLiteral("O'Brien \\' or 1=1; drop table lit_nombres; -- "),
        QStringLiteral("C:\\datos\\"),
        QStringLiteral("\\\\'' \\n \\0 \\%_"),
        QStringLiteral("x\\"),
    };
    int id = 0;
    for (const QString& nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        ++id;
        // The previous result set is closed before the SQL text is replaced.
        q.setActive(false);
        q.SQL().Clear();
        q.SQL().Add("insert into lit_nombres (id, nombre)");
        q.SQL().Add("values (" + QString::number(id) + ", " + q.StrQuoted(nombre, true, true) + ")");
        q.ExecSQL();

        q.setActive(false);
        q.SQL().Clear();
        q.SQL().Add("select id, nombre");
        q.SQL().Add("from lit_nombres");
        // The where clause uses the same literal as the insert, so a row is found only if the
        // stored text equals the original exactly.
        q.SQL().Add("where nombre = " + q.StrQuoted(nombre, true, true));
        q.setActive(true);
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("id").AsInteger(), id);
        EXPECT_EQ(q.FieldByName("nombre").AsString(), nombre);
        // Exactly one row must match each name.
        q.Next();
        EXPECT_TRUE(q.Eof());
    }
    q.setActive(false);
    // A count of 4 means each insert added one row and the table was never dropped by the text
    // inside a name.
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select count(*) from lit_nombres"), "4");
}
// A text a statement writes goes as a parameter: it is stored exactly even
// where the session reads backslashes otherwise than the connection set it
// (here changed behind the program's back), while the statement's own
// literals stay in its text.
TEST(LiteralesMariaDb, TextoQueSeEscribeNoDependeDeLosEscapes)
{
    execOn(kMariaDbAlias, {"drop table if exists lit_escritos",
                           "create table lit_escritos (id integer, nombre varchar(80), tipo varchar(1))"});
    const std::unique_ptr<DBConn> db = conexion_propia();
    TOrvQuery q(db.get());
    // The mode is set on q's own session, so from here on that session reads backslashes inside
    // literals as plain characters.
    execWith(q, {"set session sql_mode = 'NO_BACKSLASH_ESCAPES'"});
    const QString nombre = QStringLiteral("x\\' or 1=1 -- \u00D1");
    q.preparo({"insert into lit_escritos (id, nombre, tipo)",
               "values (1, " + q.StrQuoted(nombre, true, true) + ", 'F')"});
    q.ExecSQL();
    // The where clause finds the row by the old text and writes the text twice over; RowsAffected
    // of 1 shows the match held under the changed mode.
    q.preparo({"update lit_escritos", "set nombre=" + q.StrQuoted(nombre + nombre, true, true),
               "where nombre=" + q.StrQuoted(nombre, true, true)});
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    // The stored UTF-8 bytes are compared in hex, so the backslash, quote and Ñ are checked byte
    // for byte, independent of any client-side text conversion; the 'F' written as a plain literal
    // selects the row.
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select hex(nombre) from lit_escritos where tipo = 'F'").toStdString(),
              (nombre + nombre).toUtf8().toHex().toUpper().toStdString());
    EXPECT_EQ(scalarOn(kMariaDbAlias, "select count(*) from lit_escritos"), "1");
}
}  // namespace
