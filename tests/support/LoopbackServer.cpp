/*
 * Runs a helper HTTP or HTTPS server as a python3 child process and talks to it only through files
 * in a private temporary folder. The constructor starts the script, optionally with a fresh
 * certificate, and reads the port it prints. reply and replyBroken describe the next answer as
 * JSON in reply.json. requests reads back one JSON file per received request from the requests
 * subfolder. The destructor closes the child's input and waits for it to end.
 */
#include "LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace {
// Timeout shared by the openssl run, the wait for the server's port line and both shutdown waits.
constexpr int kStartMs = 20000;

void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}
}  // namespace

QString RecordedRequest::header(const QString& name) const
{
    // Returns the first match only; an absent header and a header with an empty value both give
    // empty text, which is why hasHeader exists.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QString& name) const
{
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString makeSelfSignedCertificate(const QString& folder, const QString& name)
{
    const QString certificate = folder + QLatin1Char('/') + name + QStringLiteral(".pem");
    const QString key = folder + QLatin1Char('/') + name + QStringLiteral(".key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A missing openssl binary makes waitForFinished return false, so it also ends in this
    // exception; the message carries openssl's own error output.
    if (!openssl.waitForFinished(kStartMs) || openssl.exitCode() != 0)
        fail(QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(openssl.readAllStandardError()));
    return certificate;
}

LoopbackServer::LoopbackServer(bool tls)
{
    QStringList arguments = {QStringLiteral(VARNEL_SOURCE_DIR "/tests/support/loopback_server.py"), folder_.path()};
    if (tls) {
        // The key path given to the script below must match the "<name>.key" that
        // makeSelfSignedCertificate writes, here server.key.
        certificate_ = makeSelfSignedCertificate(folder_.path(), QStringLiteral("server"));
        arguments << QStringLiteral("--cert") << certificate_ << QStringLiteral("--key")
                  << folder_.filePath(QStringLiteral("server.key"));
    }
    // Only standard output is read, for the port; the child's errors go straight to the test's own
    // error stream.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"), arguments);
    QByteArray line;
    // Reads until a full line arrives or 20 seconds pass with no new output.
    while (!line.contains('\n') && process_.waitForReadyRead(kStartMs))
        line += process_.readAllStandardOutput();
    // toInt gives 0 for text that is not a number, so a missing, partial or garbled port line ends
    // in the exception below.
    port_ = line.trimmed().toInt();
    if (port_ <= 0)
        fail(QStringLiteral("the loopback server did not start"));
}

LoopbackServer::~LoopbackServer()
{
    // Waits up to 20 seconds for the child to end after its input closes, then kills it and waits
    // again.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kStartMs))
        process_.kill();
    process_.waitForFinished(kStartMs);
}

QString LoopbackServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(certificate_.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(port_)
        .arg(path);
}

void LoopbackServer::reply(const QByteArray& body, int status, const QList<QPair<QString, QString>>& headers)
{
    QJsonArray headerList;
    // Headers go as [name, value] pairs, so order and repeated names survive; the body goes as hex
    // so that any bytes fit in JSON text.
    for (const auto& [name, value] : headers)
        headerList.append(QJsonArray{name, value});
    writeReply({{QStringLiteral("status"), status},
                {QStringLiteral("headers"), headerList},
                {QStringLiteral("body_hex"), QString::fromLatin1(body.toHex())}});
}

void LoopbackServer::replyBroken(const QByteArray& body, qsizetype sentBytes)
{
    // cut_after carries sentBytes for the server; no headers are sent with a broken reply.
    writeReply({{QStringLiteral("status"), 200},
                {QStringLiteral("body_hex"), QString::fromLatin1(body.toHex())},
                {QStringLiteral("cut_after"), sentBytes}});
}

void LoopbackServer::writeReply(const QJsonObject& object)
{
    // The reply is first written whole under a temporary name. QFile::rename does not replace an
    // existing file, hence the remove before it. The file named reply.json is therefore never
    // partly written, though briefly there is none.
    QFile temporary(folder_.filePath(QStringLiteral("reply.json.tmp")));
    if (!temporary.open(QIODevice::WriteOnly) || temporary.write(QJsonDocument(object).toJson()) < 0)
        fail(QStringLiteral("cannot write the server's reply"));
    temporary.close();
    QFile::remove(folder_.filePath(QStringLiteral("reply.json")));
    temporary.rename(folder_.filePath(QStringLiteral("reply.json")));
}

QList<RecordedRequest> LoopbackServer::requests() const
{
    QList<RecordedRequest> list;
    const QDir dir(folder_.filePath(QStringLiteral("requests")));
    // Files are taken in name order. An unreadable file is skipped, and text that is not valid
    // JSON gives an empty object, so that request's fields stay empty.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        RecordedRequest request;
        request.method = object.value(QStringLiteral("method")).toString();
        request.path = object.value(QStringLiteral("path")).toString();
        for (const QJsonValue& pair : object.value(QStringLiteral("headers")).toArray())
            request.headers.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        request.body = QByteArray::fromHex(object.value(QStringLiteral("body_hex")).toString().toLatin1());
        list.append(request);
    }
    return list;
}
