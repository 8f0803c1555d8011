#pragma once
// The HTTP and HTTPS client of the system: synchronous requests over libcurl
// with a cookie store, the proxy of the per-user settings, the system's extra
// headers, and one response buffer whose content every request returns as text.
// Transfer failures never reach the caller.
#include "AnsiCodePage.h"
#include "StringList.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <memory>

// A proxy that takes the place of the registry's for clients created afterwards.
struct THttpsClientProxy {
    QString Host;  // empty or blanks: no override
    QString user;
    QString password;
    int Autentication = 0;  // 0 none, 1 Basic, 2 Digest, 3 NTLM
    int Port = 0;
};
extern THttpsClientProxy proxy_https;

// The source of a token request.
class TOAuth2AuthorizationServer {
public:
    virtual ~TOAuth2AuthorizationServer() = default;
    virtual QByteArray toStream() = 0;
    virtual QString getTokenUri() = 0;
};

class THttpsClient {
public:
    THttpsClient();
    ~THttpsClient();
    THttpsClient(const THttpsClient&) = delete;
    THttpsClient& operator=(const THttpsClient&) = delete;

    // A failed request leaves 404 in httpRes.
    QString Get(const QString& AUrl);
    // Ms receives a copy of the response, positioned at its start.
    QString Get(const QString& AUrl, QBuffer& Ms);
    // The response buffer itself, positioned at its start; the client keeps it and
    // empties it at its next request.
    QIODevice* GetStream(const QString& AUrl);
    // Sends ASource from its current position to its end.
    QString Post(const QString& AUrl, QIODevice& ASource);
    // Each line followed by CR LF, in the ANSI code page.
    QString Post(const QString& AUrl, const StringList& ASource);
    // The text in UTF-8.
    QString Post(const QString& AUrl, const QString& Source);
    // Posts the server's body to its token address; raises when there is no server.
    QString Post(TOAuth2AuthorizationServer* oauth2);
    // A multipart form: the field "upload" = "Upload" and the file part "userfile".
    QString PostFile(const QString& AUrl, std::unique_ptr<QIODevice> ASource, const QString& FileName);
    QString Put(const QString& AUrl, const StringList& ASource);
    QString Put(const QString& AUrl, QIODevice& ASource);
    QString Put(const QString& AUrl, const QString& ASource);

    // Credentials from "ADUANA.INI", offered when a server asks for them.
    void SetDnaPass();
    // Proxy from proxy_https, or else from the per-user proxy settings.
    void seteo_proxy();

    // Header lines ("Name: value") sent after the client's own with every request.
    StringList& Headers() { return FHeaders; }
    void setHeaders(const StringList& value) { FHeaders = value; }

    int httpRes = 0;
    // Why the last request got no answer (transfer failure, answer over the size
    // bound); empty when the server answered.
    QString ErrorTransferencia;
    QString SoapAction;
    QString Authorization;

private:
    enum class Method { Get, Post, Put };
    struct Body;

    // Empties the response buffer, sends, and answers whether the server answered.
    bool envio(Method method, const QString& url, const Body& body);
    QString textoRespuesta();
    void vacioRespuesta();
    void seteo_certificados();
    void uso_proxy(const QString& host, int port, const QString& user, const QString& password, int autenticacion);
    static size_t recibo(char* data, size_t size, size_t count, void* client);

    // The libcurl easy handle, kept for its connections and cookies.
    std::unique_ptr<void, void (*)(void*)> curl_;
    StringList FHeaders;
    std::unique_ptr<QBuffer> Ss;
    bool certificadosLeidos_ = false;
    qint64 maximoRespuesta_;
    bool respuestaExcedida_ = false;
};
