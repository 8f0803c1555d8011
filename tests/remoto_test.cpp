// The remote data service: request bodies, CONNECT, ACTIVE answers loaded into
// the query, and EXECSQL, against a real HTTP server on loopback.
#include "AnsiCodePage.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones_Xml.h"
#include "LoopbackServer.h"
#include "OrvQuery.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {
// Builds the exact bytes a request should have. The credentials are fixed to REMOTO/ana/clave and
// each element ends in CRLF. The action and the already-encoded query go in verbatim, so tests
// compare bytes rather than parsed XML.
QByteArray body(const QByteArray& action, const QByteArray& query)
{
    return "<xml>\r\n<Alias>REMOTO</Alias>\r\n<Username>ana</Username>\r\n<Password>clave</Password>\r\n<Action>"
        + action + "</Action>\r\n<Query>" + query + "</Query>\r\n</xml>\r\n";
}

// Closing the query first lets its SQL be replaced. Each string becomes one line, and the request
// ends every line with an encoded CRLF, so two lines give "a%0D%0Ab%0D%0A".
void sentencia(TOrvQuery& q, const QStringList& lines)
{
    q.setActive(false);
    q.SQL().Clear();
    for (const QString& line : lines)
        q.SQL().Add(line);
}

// Builds one field definition of the answer's Fields list. The size defaults to 0 and is written
// in decimal: field("nombre", "ftString", 40) gives FieldSize 40.
QByteArray field(const char* name, const char* type, int size = 0)
{
    return QByteArray("<Field><FieldName>") + name + "</FieldName><FieldType>" + type + "</FieldType><FieldSize>"
        + QByteArray::number(size) + "</FieldSize></Field>\n";
}

// Builds one Cell of a row. The value is inserted as given, so empty or space-padded values reach
// the parser untouched.
QByteArray cell(const char* name, const QByteArray& value)
{
    return QByteArray("<Cell><FieldName>") + name + "</FieldName><FieldValue>" + value + "</FieldValue></Cell>";
}

// What the server sends back: the root's name is free, "Fields" carries a
// prefix, and of two "Data" elements the last one holds the rows.
const QByteArray kAnswer = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Resultado xmlns:d=\"urn:datos\">\n"
                           "<d:Fields>\n"
    + field(" codigo ", "ftInteger") + field("nombre", "ftString", 40) + field("importe", "ftCurrency")
    + field("tasa", "ftFloat") + field("alta", "tDate") + field("hora", "ftTime") + field("cambio", "ftDateTime")
    + field("chico", "ftSmallint") + field("palabra", "ftWord")
    + "</d:Fields>\n<Data><Row>" + cell("codigo", "99") + "</Row></Data>\n<data>\n<Row>" + cell("CODIGO", "7")
    + cell("nombre", "  Pe\xF1" "a  ") + cell("importe", "1234.56") + cell("tasa", "-0.5") + cell("alta", "20240315")
    + cell("hora", "20240315") + cell("cambio", "20240315103000") + cell("chico", " 3 ") + cell("palabra", "$1F")
    + "</Row>\n<Row>" + cell("codigo", "") + cell("alta", "2024-03-15") + cell("codigo", "8") + cell("chico", "")
    + "</Row>\n</data>\n</Resultado>\n";
}  // namespace

// Holds one encoding case: the test name, the query lines set on the request, and the bytes
// expected inside the Query element.
struct QueryCase {
    const char* name;
    QStringList lines;
    QByteArray encoded;
};

class RequestBodyTest : public ::testing::TestWithParam<QueryCase> {};

// The request is built directly, with no server, so only CreateRequest's encoding is checked. The
// action is fixed to ACTIVE and the credentials match body()'s.
TEST_P(RequestBodyTest, QueryIsEncodedForTheService)
{
    TDBRequest request;
    request.Alias = "REMOTO";
    request.UserName = "ana";
    request.Password = "clave";
    request.Query.setLines(GetParam().lines);
    EXPECT_EQ(request.CreateRequest(DbActive), body("ACTIVE", GetParam().encoded));
}

// From the cases, spaces become '+' and every line ends in %0D%0A. No lines give an empty Query.
// '$', 'ñ' and U+00A0 become numeric character references, which are then URL-encoded. Each
// character outside the code page becomes one '?'. U+00AD, U+0081 and the euro sign go as UTF-8
// percent escapes. The marks in KeptMarks stay literal.
INSTANTIATE_TEST_SUITE_P(
    Encoding, RequestBodyTest,
    ::testing::Values(
        QueryCase{"Plain", {"SELECT * FROM t WHERE a = 'x'"}, "SELECT+*+FROM+t+WHERE+a+%3D+'x'%0D%0A"},
        QueryCase{"Lines", {"select a", "from t"}, "select+a%0D%0Afrom+t%0D%0A"},
        QueryCase{"NoLines", {}, ""},
        QueryCase{"Dollar", {"$"}, "%26%23036%3B%0D%0A"},
        QueryCase{"TwoDollars", {"$$"}, "%26%23036%3B%26%23036%3B%0D%0A"},
        QueryCase{"Enye", {QStringLiteral("ñ")}, "%26%23241%3B%0D%0A"},
        QueryCase{"NoBreakSpace", {QStringLiteral("\u00A0")}, "%26%23160%3B%0D%0A"},
        QueryCase{"SoftHyphen", {QStringLiteral("\u00AD")}, "%C2%AD%0D%0A"},
        QueryCase{"C1Control", {QStringLiteral("\u0081")}, "%C2%81%0D%0A"},
        QueryCase{"Euro", {QStringLiteral("€")}, "%E2%82%AC%0D%0A"},
        QueryCase{"OutsideCodePage", {QStringLiteral("\u0100\u4E2D")}, "%3F%3F%0D%0A"},
        QueryCase{"MarkupOnlyUrlEncoded", {"&<>"}, "%26%3C%3E%0D%0A"},
        QueryCase{"KeptMarks", {"!'()*-.@_"}, "!'()*-.@_%0D%0A"},
        QueryCase{"OtherMarks", {"~\"#%+/:;=?"}, "%7E%22%23%25%2B%2F%3A%3B%3D%3F%0D%0A"}),
    [](const auto& info) { return std::string(info.param.name); });

// The alias, username and password are XML-escaped and written as single-byte code-page text, with
// é and ô as one byte each. A password holding markup therefore stays character data inside
// Password.
TEST(RequestBodyTest, CredentialsGoAsCharacterDataInTheAnsiCodePage)
{
    TDBRequest request;
    request.Alias = QStringLiteral("Dépôt<&");
    request.UserName = "u&";
    request.Password = "p<w></Password><Action>EXECSQL</Action>";
    const QByteArray sent = request.CreateRequest(DbConnect);
    EXPECT_EQ(sent, QByteArray("<xml>\r\n<Alias>D\xE9p\xF4t&lt;&amp;</Alias>\r\n<Username>u&amp;</Username>\r\n"
                               "<Password>p&lt;w&gt;&lt;/Password&gt;&lt;Action&gt;EXECSQL&lt;/Action&gt;</Password>\r\n"
                               "<Action>CONNECT</Action>\r\n<Query></Query>\r\n</xml>\r\n"));
    // The body is a document the service reads back to the same values.
    pugi::xml_document parsed;
    // The bytes are turned back into text before parsing, so the round trip covers both the
    // escaping and the code page.
    xml_cargo_documento(parsed, ansi_a_texto(sent));
    EXPECT_EQ(xml_doy_texto(parsed.document_element(), "Password"), request.Password);
    // Only the Action element depends on the argument; DbExecSql writes EXECSQL.
    EXPECT_TRUE(request.CreateRequest(DbExecSql).contains("<Action>EXECSQL</Action>"));
}

class RemoteTest : public ::testing::Test {
protected:
    // Every RemoteTest starts connected: the reply set here answers SetUp's CONNECT with Error 0.
    // The query is created on that connection only after Connect succeeds. The dialog script is
    // cleared so each test counts only its own dialogs.
    void SetUp() override
    {
        conn.Host = server.url();
        server.reply("<r><Error>0</Error></r>");
        ASSERT_TRUE(conn.Connect(parameters()));
        q = std::make_unique<TOrvQuery>(&conn);
        scriptedDialogs().clear();
    }

    // Tipo BdWebData selects the remote service. These are the credentials body() writes.
    static TDBParameters parameters()
    {
        TDBParameters p;
        p.Alias = "REMOTO";
        p.Username = "ana";
        p.Password = "clave";
        p.Tipo = BdWebData;
        return p;
    }

    // Returns the most recent recorded request. SetUp's CONNECT guarantees at least one exists.
    RecordedRequest lastRequest() const { return server.requests().last(); }

    LoopbackServer server;
    DBConn conn;
    std::unique_ptr<TOrvQuery> q;
};

// The first recorded request is SetUp's CONNECT: a POST to the service path with a Latin-1 content
// type and an empty Query. IsConnected is expected to report false even after that accepted
// Connect.
TEST_F(RemoteTest, ConnectPostsTheCredentialsAsXml)
{
    const RecordedRequest sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/ws/wsdata.exe");
    EXPECT_EQ(sent.header("Content-Type"), "text/xml;charset=ISO-8859-1");
    EXPECT_EQ(sent.body, body("CONNECT", ""));
    EXPECT_FALSE(conn.IsConnected());
}

// Holds one CONNECT answer: its body, its HTTP status, and whether Connect should return true.
struct ConnectCase {
    const char* name;
    QByteArray answer;
    int status;
    bool accepted;
};

class ConnectAnswerTest : public ::testing::TestWithParam<ConnectCase> {};

// A remote connection's parameters; the empty credentials go as the defaults.
TDBParameters remoto()
{
    TDBParameters p;
    p.Alias = "REMOTO";
    p.Tipo = BdWebData;
    return p;
}

// The text of the error that Connect raises; empty when it returned.
QString errorDeConnect(const QString& host)
{
    // A fresh connection on each call keeps earlier state out of the message.
    DBConn conn;
    conn.Host = host;
    try {
        conn.Connect(remoto());
    } catch (const Exception& error) {
        return error.message();
    }
    // A normal return gives an empty string whether Connect accepted or refused, and no expected
    // message matches it.
    return {};
}

// Each case gets its own server, and exactly one request must reach it. The Error element decides
// the outcome: 0 or empty accepts, any other number refuses. The element's name matches without
// case and its text is trimmed, and status 201 counts as 200 does.
TEST_P(ConnectAnswerTest, ErrorZeroOrMissingAccepts)
{
    LoopbackServer server;
    server.reply(GetParam().answer, GetParam().status);
    DBConn conn;
    conn.Host = server.url();
    EXPECT_EQ(conn.Connect(remoto()), GetParam().accepted);
    ASSERT_EQ(server.requests().size(), 1);
    // Empty credentials go as the connection's defaults.
    const QByteArray sent = server.requests().first().body;
    // The defaults go through toLatin1 to match the body's single-byte encoding.
    EXPECT_TRUE(sent.contains("<Username>" + usuario_por_defecto().toLatin1() + "</Username>\r\n"));
    EXPECT_TRUE(sent.contains("<Password>" + password_por_defecto().toLatin1() + "</Password>\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectAnswerTest,
    ::testing::Values(ConnectCase{"Zero", "<r><Error>0</Error></r>", 200, true},
                      ConnectCase{"EmptyError", "<r><Error></Error></r>", 200, true},
                      ConnectCase{"One", "<r><Error>1</Error></r>", 200, false},
                      ConnectCase{"LowerCaseTwo", "<r><error> 2 </error></r>", 200, false},
                      ConnectCase{"Created", "<r><Error>0</Error></r>", 201, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConnectFailureCase {
    const char* name;
    QByteArray answer;
    int status;
    const char* message;  // part of the error's text
};

class ConnectFailureTest : public ::testing::TestWithParam<ConnectFailureCase> {};

// No failure reads as an accepted or refused connection: each raises with its own message.
TEST_P(ConnectFailureTest, RaisesWithItsOwnMessage)
{
    LoopbackServer server;
    server.reply(GetParam().answer, GetParam().status);
    // Only part of the text is checked, so other wording in the message may change.
    const QString error = errorDeConnect(server.url());
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
}

// A 5xx status raises with that status even when the body is valid. Text that is not XML, or is
// empty, raises "no es válido". Well-formed XML whose root lacks Error raises with that root's
// name.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectFailureTest,
    ::testing::Values(
        ConnectFailureCase{"ServerError", "<r><Error>0</Error></r>", 500, "estado HTTP 500"},
        ConnectFailureCase{"Unavailable", "Service Unavailable", 503, "estado HTTP 503"},
        ConnectFailureCase{"NotXml", "Service Unavailable", 200, "no es válido"},
        ConnectFailureCase{"Empty", "", 200, "no es válido"},
        ConnectFailureCase{"ErrorPage",
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Mantenimiento</p></body></html>", 200,
                           "<html> no tiene el elemento Error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken transfer during CONNECT raises a "no respondió" message instead of a refusal. During
// EXECSQL it raises EDatabaseError, as does a request sent to a refused port on loopback.
TEST(TransferFailureTest, BrokenAndRefusedTransfersRaiseTheirOwnError)
{
    LoopbackServer server;
    server.replyBroken("<r><Error>0</Error></r>", 5);
    const QString error = errorDeConnect(server.url());
    EXPECT_TRUE(error.startsWith("El servicio de datos no respondió.")) << error.toStdString();

    // A second connection is made because errorDeConnect's connection is local to it.
    server.reply("<r><Error>0</Error></r>");
    DBConn conn;
    conn.Host = server.url();
    ASSERT_TRUE(conn.Connect(remoto()));
    TOrvQuery q(&conn);
    sentencia(q, {"delete from t where a = 1"});
    server.replyBroken("Filas afectadas: 1", 3);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    // Changing Host on the connection's Request sends the next ExecSQL to the new address without
    // reconnecting.
    conn.Request->Host = QStringLiteral("http://127.0.0.1:1/ws/wsdata.exe");
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
}

// The answer's Fields carry a namespace prefix, and the rows are in the second data element, not
// the first.
TEST_F(RemoteTest, ActiveLoadsFieldsTypesAndRows)
{
    server.reply(kAnswer);
    sentencia(*q, {"select *", "from t where c = :cod"});
    q->ParamByName("cod", "5");
    q->setActive(true);

    // The parameter :cod is replaced by its value 5, unquoted, before the query is encoded.
    EXPECT_EQ(lastRequest().body, body("ACTIVE", "select+*%0D%0Afrom+t+where+c+%3D+5%0D%0A"));
    const FieldDefList& defs = q->FieldDefs();
    ASSERT_EQ(defs.size(), 9);
    // The type names map this way: tDate to ftDate, and both ftSmallint and ftWord to ftInteger.
    const QList<TFieldType> types = {ftInteger, ftString, ftCurrency, ftFloat,  ftDate,
                                     ftTime,    ftDateTime, ftInteger, ftInteger};
    for (int i = 0; i < defs.size(); ++i)
        EXPECT_EQ(defs[i].DataType, types[i]) << defs[i].Name.toStdString();
    // The spaces around " codigo " are trimmed.
    EXPECT_EQ(defs[0].Name, "codigo");
    EXPECT_EQ(defs[1].Size, 40);
    // The two rows come from the last data element; the first Data, holding 99, is ignored.
    EXPECT_EQ(q->RecordCount(), 2);

    ASSERT_FALSE(q->Eof());
    // Field and cell names match without case: the cell CODIGO fills codigo, and "Codigo" finds
    // it.
    EXPECT_EQ(q->FieldByName("Codigo").AsInteger(), 7);
    // The single byte F1 reads as ñ, and the surrounding spaces are trimmed.
    EXPECT_EQ(q->FieldByName("NOMBRE").AsString(), QStringLiteral("Peña"));
    EXPECT_DOUBLE_EQ(q->FieldByName("importe").AsFloat(), 1234.56);
    EXPECT_DOUBLE_EQ(q->FieldByName("tasa").AsFloat(), -0.5);
    // A date in yyyymmdd form: 20240315 gives March 15, 2024.
    EXPECT_EQ(q->FieldByName("alta").AsDateTime(), EncodeDate(2024, 3, 15));
    // An ftTime cell holding 20240315 loads as 0.
    EXPECT_EQ(q->FieldByName("hora").AsDateTime(), 0);
    // 20240315103000 compares equal to the date alone, with no time of day.
    EXPECT_EQ(q->FieldByName("cambio").AsDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(q->FieldByName("chico").AsInteger(), 3);
    // "$1F" is read as hexadecimal, giving 31.
    EXPECT_EQ(q->FieldByName("palabra").AsInteger(), 31);
    q->Next();
    ASSERT_FALSE(q->Eof());
    // In the second row codigo appears twice, first empty and then 8; the later cell's value is
    // the one read.
    EXPECT_EQ(q->FieldByName("codigo").AsInteger(), 8);
    // A field with no cell in the row is null.
    EXPECT_TRUE(q->FieldByName("nombre").IsNull());
    // "2024-03-15" is not in yyyymmdd form and loads as 0.
    EXPECT_EQ(q->FieldByName("alta").AsDateTime(), 0);
    // An empty cell for an integer field is not null; it reads as 0.
    EXPECT_FALSE(q->FieldByName("chico").IsNull());
    EXPECT_EQ(q->FieldByName("chico").AsInteger(), 0);
    q->Next();
    EXPECT_TRUE(q->Eof());
}

// setActive(false) leaves the query open with its rows; only Close shuts it. Reopening replaces
// the field definitions. An answer with no data element leaves zero rows at Eof, and the query
// stays active.
TEST_F(RemoteTest, InactiveKeepsRowsUntilClosedAndReopeningReplacesThem)
{
    server.reply(kAnswer);
    sentencia(*q, {"select * from t"});
    q->setActive(true);
    q->setActive(false);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName("codigo").AsInteger(), 7);

    server.reply("<r><Fields>" + field("otro", "ftString", 5) + "</Fields></r>");
    q->setActive(true);
    EXPECT_EQ(q->FieldDefs().size(), 1);
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    q->Close();
    EXPECT_FALSE(q->Active());
}

struct FailedLoadCase {
    const char* name;
    QByteArray answer;
};

// Each bad answer is tried on the connected fixture's query.
class FailedLoadTest : public RemoteTest, public ::testing::WithParamInterface<FailedLoadCase> {};

// A good answer is loaded first, so the check covers a reload that fails with old rows present:
// the table must end closed.
TEST_P(FailedLoadTest, RaisesAndLeavesTheTableClosed)
{
    server.reply(kAnswer);
    sentencia(*q, {"select * from t"});
    q->setActive(true);
    server.reply(GetParam().answer);
    EXPECT_ANY_THROW(q->setActive(true));
    EXPECT_FALSE(q->Active());
}

// Each answer must raise. The cases cover text that is not XML, empty text, and two root elements.
// They also cover "ftDate", refused where "tDate" is accepted, and two fields whose names differ
// only in case. The last cases are a cell naming no field, a root without Fields, and rows without
// Fields.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedLoadTest,
    ::testing::Values(
        FailedLoadCase{"NotXml", "<html>502 Bad Gateway"},
        FailedLoadCase{"Empty", ""},
        FailedLoadCase{"TwoRoots", "<r><Fields>" + field("a", "ftString", 5) + "</Fields></r><r/>"},
        FailedLoadCase{"DateTypeNameWithF", "<r><Fields>" + field("alta", "ftDate") + "</Fields></r>"},
        FailedLoadCase{"DuplicateNames",
                       "<r><Fields>" + field("a", "ftString", 5) + field("A", "ftInteger") + "</Fields></r>"},
        FailedLoadCase{"CellOfNoField",
                       "<r><Fields>" + field("a", "ftString", 5) + "</Fields><Data><Row>" + cell("b", "1")
                           + "</Row></Data></r>"},
        FailedLoadCase{"ErrorPage",
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Mantenimiento</p></body></html>"},
        FailedLoadCase{"DataWithoutFields", "<r><Data><Row>" + cell("a", "1") + "</Row></Data></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A well-formed page that is not the protocol's (a proxy's error page sent with
// status 200) is no result, not an empty one.
TEST_F(RemoteTest, ActiveAnswerOfAnotherProtocolSaysSo)
{
    server.reply("<html><body><p>Mantenimiento</p></body></html>");
    sentencia(*q, {"select * from t"});
    try {
        q->setActive(true);
        ADD_FAILURE() << "loaded";
    } catch (const EDatabaseError& error) {
        // The message names the action and the root element found.
        EXPECT_EQ(error.message(), QStringLiteral("La respuesta del servicio de datos a ACTIVE no es del protocolo: "
                                                  "su elemento raíz <html> no tiene el elemento Fields"));
    }
    EXPECT_FALSE(q->Active());
}

// A CONNECT made after a query has run sends that query's text in its Query element, not an empty
// one.
TEST_F(RemoteTest, ConnectAgainResendsTheLastQuery)
{
    // ExecSQL does not parse its answer, so any reply works here.
    server.reply("<r/>");
    sentencia(*q, {"delete from t where a = 1"});
    q->ExecSQL();
    server.reply("<r><Error>0</Error></r>");
    ASSERT_TRUE(conn.Connect(parameters()));
    EXPECT_EQ(lastRequest().body, body("CONNECT", "delete+from+t+where+a+%3D+1%0D%0A"));
}

// The answer is decoded from the code page, byte E9 to é, and returned as is even though it is not
// XML.
TEST_F(RemoteTest, ExecSqlReturnsTheAnswerTextUnparsed)
{
    server.reply("Filas afectadas: 3 \xE9 <no xml");
    sentencia(*q, {"update t set a = 1", "where b = 2"});
    EXPECT_EQ(q->ExecSQL(), QStringLiteral("Filas afectadas: 3 é <no xml"));
    EXPECT_EQ(lastRequest().body, body("EXECSQL", "update+t+set+a+%3D+1%0D%0Awhere+b+%3D+2%0D%0A"));
}

// An update without a where is refused before anything is sent. ExecSQL returns an empty string
// and one report dialog names the missing where.
TEST_F(RemoteTest, RefusedUpdateSendsNoRequest)
{
    const qsizetype before = server.requests().size();
    sentencia(*q, {"update t set a = 1"});
    EXPECT_EQ(q->ExecSQL(), QString());
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(scriptedDialogs().count("report"), 1);
    EXPECT_TRUE(scriptedDialogs().shown.last().lines.join('\n').contains("Falta el where en la consulta"));
}

// With tipo set by hand and Connect never called, ExecSQL raises EDatabaseError.
TEST(RemoteWithoutConnectTest, RequestToNoAddressFails)
{
    DBConn conn;
    conn.tipo = BdWebData;
    TOrvQuery q(&conn);
    sentencia(q, {"delete from t"});
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
}
