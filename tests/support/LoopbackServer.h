#pragma once
// A real HTTP or HTTPS server on 127.0.0.1 for one test: it answers with the
// reply the test sets and keeps every request it received.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct RecordedRequest {
    QString method;
    QString path;
    QList<QPair<QString, QString>> headers;
    QByteArray body;

    // The value of the first header of that name (any case), or empty text.
    QString header(const QString& name) const;
    bool hasHeader(const QString& name) const;
};

// A self-signed certificate for 127.0.0.1 (its own authority) and its key,
// written into folder as <name>.pem and <name>.key; returns the certificate's path.
QString makeSelfSignedCertificate(const QString& folder, const QString& name);

class LoopbackServer {
public:
    // With tls, the server presents a fresh self-signed certificate.
    explicit LoopbackServer(bool tls = false);
    ~LoopbackServer();

    QString url(const QString& path = QStringLiteral("/ws/wsdata.exe")) const;
    int port() const { return port_; }
    // The certificate the server presents (HTTPS only).
    QString certificate() const { return certificate_; }

    void reply(const QByteArray& body, int status = 200, const QList<QPair<QString, QString>>& headers = {});
    // Announces the whole body, sends its first sentBytes and closes: a broken transfer.
    void replyBroken(const QByteArray& body, qsizetype sentBytes);
    QList<RecordedRequest> requests() const;

private:
    void writeReply(const QJsonObject& object);

    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
    QString certificate_;
};
