// The HTTP(S) client against real servers on loopback: certificates, bodies,
// headers, the response buffer, cookies and the proxy settings.
#include "HttpsClient.h"
#include "LoopbackServer.h"
#include "Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {
// Settings keys under the registry root: the HTTPS options and the proxy options.
const QString kHttpsKey = QStringLiteral("Software\\Orvandel\\Https");
const QString kProxyKey = QStringLiteral("Software\\Orvandel\\Proxy");

// A fresh user: no settings at all.
void forgetSettings()
{
    // Removing the registry file leaves no settings at all, as for a new user.
    QFile::remove(registryFilePath());
}

// CAFILE names a certificate file that is trusted on top of the usual authorities.
void trustExtraAuthority(const QString& certificate)
{
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kHttpsKey, true));
    registry.WriteString(QStringLiteral("CAFILE"), certificate);
}

// Post reads its body from a device, so the bytes are wrapped in a read-only QBuffer and sent
// unchanged, as BodiesAreSentInTheirEncodings checks.
QString post(THttpsClient& client, const QString& url, const QByteArray& bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return client.Post(url, source);
}

// Returns the position of the first header with a case-insensitively equal name, or -1, so the
// order checks can compare positions.
qsizetype headerIndex(const RecordedRequest& request, const QString& name)
{
    for (qsizetype i = 0; i < request.headers.size(); ++i)
        if (request.headers[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { forgetSettings(); }
    void TearDown() override
    {
        forgetSettings();
        // proxy_https is a global override; resetting it keeps one test's proxy out of the next.
        proxy_https = THttpsClientProxy();
    }
};
}  // namespace

class TlsTest : public Settings {
protected:
    // The TLS server whose own certificate the accepting tests trust; other holds a second,
    // unrelated certificate.
    LoopbackServer server{true};
    QTemporaryDir other;
};

TEST_F(TlsTest, ServerOfTheExtraAuthorityIsAccepted)
{
    trustExtraAuthority(server.certificate());
    server.reply("<r>ok</r>");
    THttpsClient client;
    EXPECT_EQ(post(client, server.url(), "<xml/>"), "<r>ok</r>");
    EXPECT_EQ(client.httpRes, 200);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TlsTest, CertificateOfAnUnknownAuthorityIsRefused)
{
    trustExtraAuthority(makeSelfSignedCertificate(other.path(), "otra"));
    server.reply("<r>ok</r>");
    THttpsClient client;
    // The request fails before the server sees it. A failed POST reports status 0, while the same
    // failure through Get reports 404.
    EXPECT_EQ(post(client, server.url(), "<xml/>"), QString());
    EXPECT_EQ(client.httpRes, 0);
    EXPECT_EQ(client.Get(server.url()), QString());
    EXPECT_EQ(client.httpRes, 404);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TlsTest, SelfSignedCertificateIsRefusedWithoutTheSetting)
{
    THttpsClient client;
    EXPECT_EQ(post(client, server.url(), "<xml/>"), QString());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TlsTest, CertificateForAnotherHostIsRefused)
{
    trustExtraAuthority(server.certificate());
    THttpsClient client;
    // Same server, but reached under the name localhost, which the certificate is refused for.
    EXPECT_EQ(client.Get(QStringLiteral("https://localhost:%1/").arg(server.port())), QString());
    EXPECT_TRUE(server.requests().isEmpty());
}

// The setting is read at the first HTTPS request, and only a regular file of
// bounded size: a device or a FIFO there neither aborts nor blocks anything.
TEST_F(TlsTest, ExtraAuthorityThatIsNoBoundedRegularFileIsNotRead)
{
    const QString fifo = other.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile huge(other.filePath("huge.pem"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(5 * 1024 * 1024));
    huge.close();
    LoopbackServer plain;
    plain.reply("<r>ok</r>");
    // /dev/zero never ends, opening a FIFO with no writer would block, and 5 MiB exceeds the size
    // bound. For each of these, plain HTTP still works, and HTTPS to the self-signed server fails
    // with a message instead of hanging or aborting.
    for (const QString& path : {QStringLiteral("/dev/zero"), fifo, huge.fileName()}) {
        trustExtraAuthority(path);
        THttpsClient client;
        EXPECT_EQ(post(client, plain.url(), "<xml/>"), "<r>ok</r>") << path.toStdString();
        EXPECT_EQ(post(client, server.url(), "<xml/>"), QString()) << path.toStdString();
        EXPECT_FALSE(client.ErrorTransferencia.isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

class HttpTest : public Settings {
protected:
    LoopbackServer server;
    THttpsClient client;
};

struct Operation {
    const char* name;
    const char* method;
    // name labels the test instance and method is the verb the server must record; call adapts
    // each overload to one signature.
    std::function<QString(THttpsClient&, const QString&)> call;
};

class OperationTest : public HttpTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(OperationTest, EachAnswerReplacesTheLast)
{
    // A long answer followed by a shorter one: the second result must hold no tail of the first.
    // The body byte \xE9 is compared against é.
    server.reply("una respuesta bastante larga");
    EXPECT_EQ(GetParam().call(client, server.url()), "una respuesta bastante larga");
    server.reply("corta \xE9", 201);
    EXPECT_EQ(GetParam().call(client, server.url()), QStringLiteral("corta é"));
    EXPECT_EQ(client.httpRes, 201);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().last().method, GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OperationTest,
    ::testing::Values(
        Operation{"Get", "GET", [](THttpsClient& c, const QString& url) { return c.Get(url); }},
        Operation{"GetIntoBuffer", "GET",
                  [](THttpsClient& c, const QString& url) {
                      QBuffer ms;
                      c.Get(url, ms);
                      return ansi_a_texto(ms.readAll());
                  }},
        Operation{"GetStream", "GET",
                  [](THttpsClient& c, const QString& url) { return ansi_a_texto(c.GetStream(url)->readAll()); }},
        Operation{"PostStream", "POST", [](THttpsClient& c, const QString& url) { return post(c, url, "x"); }},
        Operation{"PostLines", "POST",
                  [](THttpsClient& c, const QString& url) { return c.Post(url, StringList{"x"}); }},
        Operation{"PostText", "POST",
                  [](THttpsClient& c, const QString& url) { return c.Post(url, QStringLiteral("x")); }},
        Operation{"PostFile", "POST",
                  [](THttpsClient& c, const QString& url) {
                      auto file = std::make_unique<QBuffer>();
                      file->setData("x");
                      file->open(QIODevice::ReadOnly);
                      return c.PostFile(url, std::move(file), "x.txt");
                  }},
        Operation{"PutLines", "PUT", [](THttpsClient& c, const QString& url) { return c.Put(url, StringList{"x"}); }},
        Operation{"PutStream", "PUT",
                  [](THttpsClient& c, const QString& url) {
                      QBuffer source;
                      source.setData("x");
                      source.open(QIODevice::ReadOnly);
                      return c.Put(url, source);
                  }},
        Operation{"PutText", "PUT",
                  [](THttpsClient& c, const QString& url) { return c.Put(url, QStringLiteral("x")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Raw bytes go out unchanged. The StringList overload ends each line with CRLF and writes ñ as the
// single byte \xF1, while the QString overloads send UTF-8 (ñ as C3 B1, € as E2 82 AC). Stream
// posts carry text/xml with ISO-8859-1 and keep-alive.
TEST_F(HttpTest, BodiesAreSentInTheirEncodings)
{
    post(client, server.url(), QByteArray("<xml>\xF1</xml>\r\n"));
    client.Post(server.url(), StringList{"a", QStringLiteral("ñ")});
    client.Post(server.url(), QStringLiteral("ñ"));
    client.Put(server.url(), QStringLiteral("€"));
    const QList<RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].body, QByteArray("<xml>\xF1</xml>\r\n"));
    EXPECT_EQ(sent[0].header("Content-Type"), "text/xml;charset=ISO-8859-1");
    EXPECT_EQ(sent[0].header("Connection"), "Keep-Alive");
    EXPECT_EQ(sent[1].body, QByteArray("a\r\n\xF1\r\n"));
    EXPECT_EQ(sent[2].body, QByteArray("\xC3\xB1"));
    EXPECT_EQ(sent[3].body, QByteArray("\xE2\x82\xAC"));
}

TEST_F(HttpTest, EachRequestUsesOnlyItsOwnMethodAndBody)
{
    auto file = std::make_unique<QBuffer>();
    file->setData("f");
    file->open(QIODevice::ReadOnly);
    client.PostFile(server.url(), std::move(file), "f.txt");
    client.Get(server.url());
    post(client, server.url(), "cuerpo");
    client.Put(server.url(), QStringLiteral("p"));
    client.Get(server.url());
    const QList<RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 5);
    const QStringList methods = {sent[0].method, sent[1].method, sent[2].method, sent[3].method, sent[4].method};
    // A GET after a POST or PUT sends no body, and each request uses its own verb.
    EXPECT_EQ(methods, QStringList({"POST", "GET", "POST", "PUT", "GET"}));
    EXPECT_TRUE(sent[1].body.isEmpty());
    EXPECT_EQ(sent[2].body, "cuerpo");
    EXPECT_EQ(sent[2].header("Content-Type"), "text/xml;charset=ISO-8859-1");
    EXPECT_EQ(sent[3].body, "p");
    EXPECT_TRUE(sent[4].body.isEmpty());
}

TEST_F(HttpTest, ExtraHeadersFollowTheClientsOwnInOrder)
{
    // Expected order: Host, then the quoted SOAPAction, then Authorization, then the extra headers
    // in the order they were added. A POST puts Content-Length and Content-Type before SOAPAction.
    // Clearing the fields drops their headers, but the extra headers stay.
    client.SoapAction = "urn:x";
    client.Authorization = "Bearer abc";
    client.Headers().Add("X-Uno: 1");
    client.Headers().Add("X-Dos: 2");
    client.Get(server.url());
    post(client, server.url(), "cuerpo");
    client.SoapAction.clear();
    client.Authorization.clear();
    client.Get(server.url());

    const RecordedRequest first = server.requests().first();
    EXPECT_EQ(first.header("SOAPAction"), "\"urn:x\"");
    EXPECT_EQ(first.header("Authorization"), "Bearer abc");
    const qsizetype host = headerIndex(first, "Host");
    const qsizetype soap = headerIndex(first, "SOAPAction");
    const qsizetype authorization = headerIndex(first, "Authorization");
    const qsizetype uno = headerIndex(first, "X-Uno");
    const qsizetype dos = headerIndex(first, "X-Dos");
    EXPECT_TRUE(host < soap && soap < authorization && authorization < uno && uno < dos);

    const RecordedRequest posted = server.requests()[1];
    EXPECT_EQ(posted.body, "cuerpo");
    EXPECT_EQ(posted.header("Content-Length"), "6");
    const qsizetype length = headerIndex(posted, "Content-Length");
    const qsizetype type = headerIndex(posted, "Content-Type");
    const qsizetype postedSoap = headerIndex(posted, "SOAPAction");
    const qsizetype postedUno = headerIndex(posted, "X-Uno");
    EXPECT_TRUE(length >= 0 && type >= 0 && length < postedSoap && type < postedSoap && postedSoap < postedUno);

    const RecordedRequest second = server.requests().last();
    EXPECT_FALSE(second.hasHeader("SOAPAction"));
    EXPECT_FALSE(second.hasHeader("Authorization"));
    EXPECT_EQ(second.header("X-Dos"), "2");
}

TEST_F(HttpTest, ErrorStatusStillReturnsTheBody)
{
    // A 500 still returns its body and sets httpRes.
    server.reply("<error/>", 500);
    EXPECT_EQ(client.Get(server.url()), "<error/>");
    EXPECT_EQ(client.httpRes, 500);
}

TEST_F(HttpTest, FailedTransferKeepsTheLastStatusExceptForGet)
{
    server.reply("hola", 202);
    client.Get(server.url());
    // Port 1 on loopback, where the request is expected to fail.
    const QString nowhere = QStringLiteral("http://127.0.0.1:1/ws/wsdata.exe");
    EXPECT_EQ(post(client, nowhere, "x"), QString());
    // A failed POST, or one with an empty URL, leaves httpRes at the last real status (202). Only
    // Get sets 404, and its error names the URL. The next successful request clears
    // ErrorTransferencia.
    EXPECT_EQ(client.httpRes, 202);
    EXPECT_EQ(client.Post(QString(), QStringLiteral("x")), QString());
    EXPECT_EQ(client.httpRes, 202);
    EXPECT_EQ(client.Get(nowhere), QString());
    EXPECT_EQ(client.httpRes, 404);
    EXPECT_TRUE(client.ErrorTransferencia.contains(nowhere)) << client.ErrorTransferencia.toStdString();
    client.Get(server.url());
    EXPECT_EQ(client.ErrorTransferencia, QString());
}

TEST_F(HttpTest, AnswerOverTheBoundFailsWithItsOwnMessage)
{
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kHttpsKey, true));
    // With a 1 MB bound, exactly 1024*1024 bytes pass and one byte more fails with a message
    // naming the setting.
    registry.WriteInteger(QStringLiteral("MAX_RESPUESTA_MB"), 1);
    THttpsClient bounded;
    server.reply(QByteArray(1024 * 1024, 'x'));
    EXPECT_EQ(bounded.Get(server.url()).size(), 1024 * 1024);
    EXPECT_EQ(bounded.ErrorTransferencia, QString());
    server.reply(QByteArray(1024 * 1024 + 1, 'x'));
    EXPECT_EQ(post(bounded, server.url(), "x"), QString());
    EXPECT_TRUE(bounded.ErrorTransferencia.contains("supera el máximo de 1 MB (ajuste MAX_RESPUESTA_MB)"))
        << bounded.ErrorTransferencia.toStdString();
}

TEST_F(HttpTest, OtherSchemesAreNotFollowed)
{
    QTemporaryDir folder;
    QFile secret(folder.filePath("secreto.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("no");
    secret.close();
    EXPECT_EQ(client.Get(QStringLiteral("file://") + secret.fileName()), QString());
}

TEST_F(HttpTest, PostAfterGetStreamRefillsThatStream)
{
    server.reply("primera respuesta");
    // The returned stream belongs to the client: a later POST rewrites its content, so after
    // seeking to 0 it reads the newest answer.
    QIODevice* stream = client.GetStream(server.url());
    server.reply("dos");
    post(client, server.url(), "x");
    stream->seek(0);
    EXPECT_EQ(stream->readAll(), "dos");
}

TEST_F(HttpTest, PostFileSendsAMultipartForm)
{
    auto file = std::make_unique<QBuffer>();
    file->setData("contenido del archivo");
    file->open(QIODevice::ReadOnly);
    // The form has an "upload" field with the value "Upload" and a "userfile" part carrying the
    // given file name and the content.
    client.PostFile(server.url(), std::move(file), "datos.txt");
    const RecordedRequest sent = server.requests().first();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(sent.body.contains("name=\"upload\"\r\n\r\nUpload\r\n"));
    EXPECT_TRUE(sent.body.contains("name=\"userfile\"; filename=\"datos.txt\""));
    EXPECT_TRUE(sent.body.contains("\r\n\r\ncontenido del archivo\r\n"));
}

TEST_F(HttpTest, CookiesAreKeptPerClient)
{
    // The cookie from the first answer is sent back on the same client's next request and never by
    // a second client.
    server.reply("a", 200, {{"Set-Cookie", "sesion=42; Path=/"}});
    client.Get(server.url());
    server.reply("b");
    client.Get(server.url());
    THttpsClient another;
    another.Get(server.url());
    const QList<RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[0].hasHeader("Cookie"));
    EXPECT_EQ(sent[1].header("Cookie"), "sesion=42");
    EXPECT_FALSE(sent[2].hasHeader("Cookie"));
}

namespace {
// Supplies a fixed token URI and form body, so the test can check what
// Post(TOAuth2AuthorizationServer*) sends.
class TokenServer : public TOAuth2AuthorizationServer {
public:
    explicit TokenServer(QString uri) : uri_(std::move(uri)) {}
    QByteArray toStream() override { return "grant_type=client_credentials"; }
    QString getTokenUri() override { return uri_; }

private:
    QString uri_;
};
}  // namespace

TEST_F(HttpTest, TokenRequestPostsTheServersBody)
{
    server.reply("{\"token\":\"t\"}");
    TokenServer token(server.url("/token"));
    EXPECT_EQ(client.Post(&token), "{\"token\":\"t\"}");
    EXPECT_EQ(server.requests().first().path, "/token");
    EXPECT_EQ(server.requests().first().body, "grant_type=client_credentials");
    try {
        // A null server throws a std::exception with a fixed message instead of sending anything.
        client.Post(static_cast<TOAuth2AuthorizationServer*>(nullptr));
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "OAuth2 no puede ser null");
    }
}

TEST_F(HttpTest, CredentialsFromAduanaIniAnswerTheServersChallenge)
{
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Orvandel\\ADUANA\\Ini\\CONFIG"), true));
    registry.WriteString("USER", "aduana");
    registry.WriteString("PASS", "clave-aduana");
    // SetDnaPass takes USER and PASS from the ADUANA Ini CONFIG key. They are sent as Basic
    // credentials only after the server's 401 challenge.
    client.SetDnaPass();
    server.reply("no", 401, {{"WWW-Authenticate", "Basic realm=\"datos\""}});
    client.Get(server.url());
    EXPECT_EQ(server.requests().last().header("Authorization"),
              "Basic " + QByteArray("aduana:clave-aduana").toBase64());
}

class ProxyTest : public Settings {
protected:
    // Writes all five proxy values; AUTENTICATION 1 requests Basic credentials, 0 none.
    void setProxy(const QString& host, int port, int authentication, const QString& user, const QString& password)
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kProxyKey, true));
        registry.WriteString("HOST", host);
        registry.WriteInteger("PORT", port);
        registry.WriteInteger("AUTENTICATION", authentication);
        registry.WriteString("USER", user);
        registry.WriteString("PASS", password);
    }

    LoopbackServer proxy;
    // The .invalid domain never resolves, so this URL can only be reached through the proxy, which
    // receives it whole as the request path.
    const QString remote = QStringLiteral("http://datos.invalid/ws/wsdata.exe");
};

TEST_F(ProxyTest, FreshUserGetsTheDefaultsAndNoProxy)
{
    THttpsClient client;
    Registry registry;
    // Opening without create succeeds only because constructing the client wrote the default
    // values. With no proxy host, the request then goes straight to the loopback server.
    ASSERT_TRUE(registry.OpenKey(kProxyKey, false));
    EXPECT_EQ(registry.ReadString("HOST"), QString());
    EXPECT_EQ(registry.ReadInteger("PORT"), 0);
    EXPECT_EQ(registry.ReadInteger("AUTENTICATION"), 0);
    EXPECT_EQ(registry.ReadString("USER"), QString());
    EXPECT_EQ(registry.ReadString("PASS"), QString());
    client.Get(proxy.url());
    EXPECT_EQ(proxy.requests().first().path, "/ws/wsdata.exe");
}

TEST_F(ProxyTest, RegistryProxyWithBasicAuthentication)
{
    setProxy("127.0.0.1", proxy.port(), 1, "ana", "secreto");
    THttpsClient client;
    post(client, remote, "<xml/>");
    const RecordedRequest sent = proxy.requests().first();
    EXPECT_EQ(sent.path, remote);
    // Credentials go to the proxy as Proxy-Authorization in Basic form.
    EXPECT_EQ(sent.header("Proxy-Authorization"), "Basic " + QByteArray("ana:secreto").toBase64());
}

TEST_F(ProxyTest, NoAuthenticationSendsNoCredentials)
{
    setProxy("127.0.0.1", proxy.port(), 0, "ana", "secreto");
    THttpsClient client;
    client.Get(remote);
    EXPECT_EQ(proxy.requests().first().path, remote);
    EXPECT_FALSE(proxy.requests().first().hasHeader("Proxy-Authorization"));
}

TEST_F(ProxyTest, UnknownAuthenticationStillUsesTheProxy)
{
    // An authentication value other than 0 or 1 still routes through the proxy.
    setProxy("127.0.0.1", proxy.port(), 7, "ana", "secreto");
    THttpsClient client;
    client.Get(remote);
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().first().path, remote);
}

TEST_F(ProxyTest, OverrideWinsUnlessItsHostIsBlank)
{
    proxy_https.Host = "127.0.0.1";
    proxy_https.Port = proxy.port();
    THttpsClient overridden;
    overridden.Get(remote);
    EXPECT_EQ(proxy.requests().last().path, remote);

    // A host made of spaces counts as blank, so the override is ignored, and with no registry
    // proxy the request goes direct.
    proxy_https.Host = "   ";
    THttpsClient direct;
    direct.Get(proxy.url("/directo"));
    EXPECT_EQ(proxy.requests().last().path, "/directo");
}

TEST_F(ProxyTest, PortOfAnotherTypeFailsTheConstruction)
{
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(kProxyKey, true));
    registry.WriteString("HOST", "127.0.0.1");
    // PORT stored as a string instead of an integer makes the client's constructor throw
    // ERegistryException.
    registry.WriteString("PORT", "8080");
    EXPECT_THROW(THttpsClient(), ERegistryException);
}
