/*
 * Sends synchronous HTTP and HTTPS requests through one libcurl easy handle that each THttpsClient
 * keeps for its whole life, so connections and cookies carry from one request to the next. The
 * constructor fixes protocols, TLS version, timeouts and the cookie engine, then applies a proxy
 * taken from proxy_https or else from the per-user registry key. Every public Get, Post and Put
 * wraps its source in a Body and calls envio, which sets method, body and headers and runs the
 * transfer. libcurl hands the answer to recibo, which appends it to the Ss buffer up to a
 * registry-set bound.
 */
#include "HttpsClient.h"
#include "Funciones.h"
#include "Registry.h"

#include "FileDescriptor.h"

#include <QFile>
#include <cerrno>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <stdexcept>

// Read by seteo_proxy, so a change reaches clients constructed afterwards and those whose
// seteo_proxy is called again.
THttpsClientProxy proxy_https;

namespace {
const QString kProxyKey = QStringLiteral("Software\\Orvandel\\Proxy");
// An extra certificate authority (PEM file) trusted beside the system's own.
const QString kHttpsKey = QStringLiteral("Software\\Orvandel\\Https");
const QString kExtraCaValue = QStringLiteral("CAFILE");
// The largest answer body kept, in MB; larger answers fail the request.
const QString kMaxRespuestaValue = QStringLiteral("MAX_RESPUESTA_MB");
// Megabytes; maximoRespuesta turns this default into 64 * 1024 * 1024 = 67108864 bytes.
constexpr qint64 kMaxRespuestaPorDefecto = 64;

// curl_global_init runs once, at the first call, as a function-local static; when it fails every
// call answers nullptr and each constructor throws.
CURL* nuevoHandle()
{
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    return global == CURLE_OK ? curl_easy_init() : nullptr;
}

// Any other number gives -1, and uso_proxy then leaves the handle's proxy authentication
// unchanged.
long curlAuth(int autenticacion)
{
    switch (autenticacion) {
    case 0: return long(CURLAUTH_NONE);
    case 1: return long(CURLAUTH_BASIC);
    case 2: return long(CURLAUTH_DIGEST);
    case 3: return long(CURLAUTH_NTLM);
    default: return -1;
    }
}

// A DWORD of the proxy key; a value of another type fails as the store does.
qint32 leo_entero(const Registry& registry, const QString& name)
{
    if (const std::optional<qint32> value = registry.ReadInteger(name))
        return *value;
    throw ERegistryException(QStringLiteral("Invalid data type for value '%1' of '%2'").arg(name, kProxyKey));
}

QString leo_texto(const Registry& registry, const QString& name)
{
    if (const std::optional<QString> value = registry.ReadString(name))
        return *value;
    throw ERegistryException(QStringLiteral("Invalid data type for value '%1' of '%2'").arg(name, kProxyKey));
}

using ListaCabeceras = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using Formulario = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// curl_slist_append answers the list's head, or nullptr when it could not add
// the line (the list then stays as it was).
ListaCabeceras lista_cabeceras(const QStringList& lines)
{
    ListaCabeceras lista(nullptr, curl_slist_free_all);
    for (const QString& line : lines) {
        // A line libcurl cannot add is skipped; the others still go out.
        if (curl_slist* cabeza = curl_slist_append(lista.get(), line.toUtf8().constData())) {
            // The new head is the old one or a list that contains it, so the old pointer is
            // released, not freed, before the unique_ptr takes the head.
            lista.release();
            lista.reset(cabeza);
        }
    }
    return lista;
}

qint64 maximoRespuesta()
{
    Registry registry;
    qint64 megas = kMaxRespuestaPorDefecto;
    // A missing key, a value of another type, zero or a negative number keep the default; a stored
    // 10 gives 10 * 1024 * 1024 = 10485760 bytes.
    if (registry.OpenKey(kHttpsKey, false))
        if (const std::optional<qint32> valor = registry.ReadInteger(kMaxRespuestaValue); valor && *valor > 0)
            megas = *valor;
    return megas * 1024 * 1024;
}

QString archivoCaExtra()
{
    Registry registry;
    if (!registry.OpenKey(kHttpsKey, false))
        return {};
    // No key or no string value gives an empty name, which seteo_certificados takes as no extra
    // authority.
    return registry.ReadString(kExtraCaValue).value_or(QString());
}

// Far above any authority file; a larger one is no certificate file.
constexpr qint64 kMaxCaFile = 4 * 1024 * 1024;

// The content of a regular file of at most kMaxCaFile bytes; empty for anything
// else (a device or a FIFO is never read, and opening never waits for a writer).
QByteArray leoArchivoRegular(const QString& path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO without a writer; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // The size is checked before anything is allocated; an empty regular file also answers empty,
    // which the caller treats as no file.
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxCaFile)
        return {};
    QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + done, size_t(content.size() - done));
        // A read interrupted by a signal is retried; end of file or an error ends the loop with
        // what was read so far.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    // A file that shrank after fstat leaves fewer bytes than st_size; only the bytes read are
    // kept.
    content.truncate(done);
    return content;
}
}  // namespace

// None sends a GET, Bytes sends the bytes as POST fields (with the PUT verb when asked), and Form
// sends the MIME form, which the caller owns.
struct THttpsClient::Body {
    enum class Kind { None, Bytes, Form } kind = Kind::None;
    QByteArray bytes;
    curl_mime* form = nullptr;
};

THttpsClient::THttpsClient()
    : curl_(nuevoHandle(), curl_easy_cleanup), Ss(std::make_unique<QBuffer>()), maximoRespuesta_(maximoRespuesta())
{
    // Thrown before any option is set; the members already built free what they hold.
    if (!curl_)
        throw std::runtime_error("libcurl could not create a transfer handle");
    // Leaves the buffer open, empty and at position 0, so recibo has somewhere to write.
    vacioRespuesta();
    CURL* c = curl_.get();
    // The handle keeps this pointer and passes it to recibo on every transfer.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &THttpsClient::recibo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Other schemes are refused for the URL and for any redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A server that accepts and then stays silent must not hold the program forever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer slower than 1 byte per second for 120 seconds in a row is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    // An empty name switches the cookie engine on without reading a file.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    // A registry value of the wrong type throws from here, so construction fails.
    seteo_proxy();
}

THttpsClient::~THttpsClient() = default;

void THttpsClient::seteo_certificados()
{
    // Server certificates are always verified (libcurl's default); an extra
    // authority is added to the system's store, never put in its place. Read at
    // the first HTTPS request only: most connections never make one.
    if (certificadosLeidos_)
        return;
    // Marked before the checks so a missing or unreadable file is not looked up again at later
    // requests.
    certificadosLeidos_ = true;
    const QString extra = archivoCaExtra();
    if (extra.isEmpty())
        return;
    const QByteArray extraPem = leoArchivoRegular(extra);
    if (extraPem.isEmpty())
        return;
    char* systemBundle = nullptr;
    // The bundle path libcurl was built with; nullptr when it has none.
    curl_easy_getinfo(curl_.get(), CURLINFO_CAINFO, &systemBundle);
    QByteArray pem;
    if (systemBundle) {
        QFile system(QString::fromLocal8Bit(systemBundle));
        if (system.open(QIODevice::ReadOnly))
            pem = system.readAll() + '\n';
    }
    pem += extraPem;
    // CURL_BLOB_COPY makes libcurl copy the bytes, so pem can go when this method returns.
    curl_blob blob{pem.data(), size_t(pem.size()), CURL_BLOB_COPY};
    curl_easy_setopt(curl_.get(), CURLOPT_CAINFO_BLOB, &blob);
}

void THttpsClient::uso_proxy(const QString& host, int port, const QString& user, const QString& password,
                             int autenticacion)
{
    CURL* c = curl_.get();
    // libcurl copies string options, so each temporary UTF-8 buffer may end with its statement.
    curl_easy_setopt(c, CURLOPT_PROXY, host.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, long(port));
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, password.toUtf8().constData());
    if (const long auth = curlAuth(autenticacion); auth >= 0)
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, auth);
}

void THttpsClient::seteo_proxy()
{
    // An empty proxy name switches proxies off, the environment's included.
    curl_easy_setopt(curl_.get(), CURLOPT_PROXY, "");
    if (!proxy_https.Host.trimmed().isEmpty()) {
        uso_proxy(proxy_https.Host, proxy_https.Port, proxy_https.user, proxy_https.password,
                  proxy_https.Autentication);
        return;
    }
    Registry registry;
    if (!registry.OpenKey(kProxyKey, true))
        return;
    // Missing values are written as empty text or zero, so the key holds every setting; an empty
    // HOST then means no proxy.
    if (!registry.ValueExists(QStringLiteral("HOST")))
        registry.WriteString(QStringLiteral("HOST"), QString());
    if (!registry.ValueExists(QStringLiteral("PORT")))
        registry.WriteInteger(QStringLiteral("PORT"), 0);
    if (!registry.ValueExists(QStringLiteral("AUTENTICATION")))
        registry.WriteInteger(QStringLiteral("AUTENTICATION"), 0);
    if (!registry.ValueExists(QStringLiteral("USER")))
        registry.WriteString(QStringLiteral("USER"), QString());
    if (!registry.ValueExists(QStringLiteral("PASS")))
        registry.WriteString(QStringLiteral("PASS"), QString());
    // Throws ERegistryException when a value read here holds another type.
    const QString host = leo_texto(registry, QStringLiteral("HOST"));
    if (!host.isEmpty())
        uso_proxy(host, leo_entero(registry, QStringLiteral("PORT")), leo_texto(registry, QStringLiteral("USER")),
                  leo_texto(registry, QStringLiteral("PASS")), leo_entero(registry, QStringLiteral("AUTENTICATION")));
    registry.CloseKey();
}

// The credentials stay on the handle for every later request, and CURLAUTH_ANY lets libcurl use
// whichever method the server asks for.
void THttpsClient::SetDnaPass()
{
    CURL* c = curl_.get();
    const QString archivo = QStringLiteral("ADUANA.INI");
    const QString seccion = QStringLiteral("CONFIG");
    curl_easy_setopt(c, CURLOPT_USERNAME, lee_ini(archivo, seccion, QStringLiteral("USER")).toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, lee_ini(archivo, seccion, QStringLiteral("PASS")).toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
}

// With the default bound, 67108000 bytes held plus a 16384-byte chunk gives 67124384 > 67108864,
// so the flag is set and the transfer stops.
size_t THttpsClient::recibo(char* data, size_t size, size_t count, void* client)
{
    THttpsClient& self = *static_cast<THttpsClient*>(client);
    const qint64 bytes = qint64(size * count);
    // Returning less than was given makes libcurl abort the transfer.
    if (self.Ss->size() + bytes > self.maximoRespuesta_) {
        self.respuestaExcedida_ = true;
        return 0;
    }
    // A write short of bytes also aborts the transfer, without setting the flag.
    return size_t(self.Ss->write(data, bytes));
}

void THttpsClient::vacioRespuesta()
{
    // Closed first because QBuffer takes no new data while open; reopening leaves it empty at
    // position 0.
    Ss->close();
    Ss->setData(QByteArray());
    Ss->open(QIODevice::ReadWrite);
}

QString THttpsClient::textoRespuesta()
{
    Ss->seek(0);
    return ansi_a_texto(Ss->data());
}

bool THttpsClient::envio(Method method, const QString& url, const Body& body)
{
    CURL* c = curl_.get();
    // Only https URLs read the certificate settings, whatever the scheme's case.
    if (url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        seteo_certificados();
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    // Setting the form first: clearing it would otherwise choose the method.
    curl_easy_setopt(c, CURLOPT_MIMEPOST, body.form);
    // nullptr clears an earlier request's PUT, since the handle is reused.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method == Method::Put ? "PUT" : static_cast<const char*>(nullptr));
    if (body.kind == Body::Kind::Bytes) {
        // The size goes first so that COPYPOSTFIELDS copies exactly that many bytes, zero bytes
        // included, instead of stopping at the first one.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.bytes.size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.bytes.constData());
    } else if (body.kind == Body::Kind::None) {
        // Returns a reused handle to GET after an earlier POST or PUT.
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    // An empty "Expect:" keeps libcurl from sending "Expect: 100-continue" and waiting for the
    // server before the body.
    QStringList lines = {QStringLiteral("Connection: Keep-Alive"), QStringLiteral("Expect:")};
    // The length is named here too, so that the caller's lines follow every line of
    // the client's own (libcurl would append its own after them).
    if (body.kind == Body::Kind::Bytes)
        lines << QStringLiteral("Content-Type: text/xml;charset=ISO-8859-1")
              << QStringLiteral("Content-Length: %1").arg(body.bytes.size());
    if (!SoapAction.isEmpty())
        lines << QStringLiteral("SOAPAction: \"") + SoapAction + QLatin1Char('"');
    if (!Authorization.isEmpty())
        lines << QStringLiteral("Authorization: ") + Authorization;
    lines << FHeaders.lines();
    // The list must outlive the transfer; the handle's pointer to it is cleared below, before the
    // list is freed at return.
    const ListaCabeceras headers = lista_cabeceras(lines);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    vacioRespuesta();
    ErrorTransferencia.clear();
    respuestaExcedida_ = false;
    // The buffer lives on the stack, so it is detached right after the transfer.
    char detalle[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalle);
    const CURLcode result = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    if (body.form)
        curl_easy_setopt(c, CURLOPT_MIMEPOST, nullptr);
    if (result != CURLE_OK) {
        // The flag tells the size abort apart from every other failure.
        if (respuestaExcedida_) {
            // Part of an answer is no answer.
            vacioRespuesta();
            ErrorTransferencia = QStringLiteral("La respuesta de %1 supera el máximo de %2 MB (ajuste %3)")
                                     .arg(url)
                                     .arg(maximoRespuesta_ / (1024 * 1024))
                                     .arg(kMaxRespuestaValue);
        } else {
            ErrorTransferencia = QStringLiteral("No se pudo completar la solicitud a %1: %2")
                                     .arg(url, QString::fromUtf8(*detalle ? detalle : curl_easy_strerror(result)));
        }
        return false;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Only a completed transfer updates httpRes; a failure leaves the previous status.
    httpRes = int(status);
    return true;
}

QString THttpsClient::Get(const QString& AUrl)
{
    // Only this overload writes 404; the others leave httpRes as the previous request left it.
    if (!envio(Method::Get, AUrl, Body{}))
        httpRes = 404;
    return textoRespuesta();
}

QString THttpsClient::Get(const QString& AUrl, QBuffer& Ms)
{
    // Ms gets the buffer's content whether or not the request succeeded.
    envio(Method::Get, AUrl, Body{});
    Ms.close();
    Ms.setData(Ss->data());
    Ms.open(QIODevice::ReadWrite);
    return textoRespuesta();
}

QIODevice* THttpsClient::GetStream(const QString& AUrl)
{
    // A fresh buffer replaces the old one, so a device returned by an earlier GetStream is
    // destroyed here.
    Ss = std::make_unique<QBuffer>();
    envio(Method::Get, AUrl, Body{});
    Ss->seek(0);
    return Ss.get();
}

QString THttpsClient::Post(const QString& AUrl, QIODevice& ASource)
{
    envio(Method::Post, AUrl, Body{Body::Kind::Bytes, ASource.readAll()});
    return textoRespuesta();
}

QString THttpsClient::Post(const QString& AUrl, const StringList& ASource)
{
    envio(Method::Post, AUrl, Body{Body::Kind::Bytes, texto_a_ansi(ASource.Text())});
    return textoRespuesta();
}

QString THttpsClient::Post(const QString& AUrl, const QString& Source)
{
    envio(Method::Post, AUrl, Body{Body::Kind::Bytes, Source.toUtf8()});
    return textoRespuesta();
}

QString THttpsClient::Post(TOAuth2AuthorizationServer* oauth2)
{
    if (!oauth2)
        throw std::invalid_argument("OAuth2 no puede ser null");
    const QString uri = oauth2->getTokenUri();
    envio(Method::Post, uri, Body{Body::Kind::Bytes, oauth2->toStream()});
    return textoRespuesta();
}

QString THttpsClient::PostFile(const QString& AUrl, std::unique_ptr<QIODevice> ASource, const QString& FileName)
{
    // The whole source is read into memory, and the device destroyed, before the form is built.
    const QByteArray content = ASource->readAll();
    ASource.reset();
    // Freed when PostFile returns, after envio has detached it from the handle.
    const Formulario form(curl_mime_init(curl_.get()), curl_mime_free);
    curl_mimepart* field = curl_mime_addpart(form.get());
    curl_mime_name(field, "upload");
    curl_mime_data(field, "Upload", CURL_ZERO_TERMINATED);
    curl_mimepart* file = curl_mime_addpart(form.get());
    curl_mime_name(file, "userfile");
    curl_mime_filename(file, FileName.toUtf8().constData());
    curl_mime_data(file, content.constData(), size_t(content.size()));
    // With Form, envio sets neither POST fields nor GET, so the MIME form alone makes the request
    // a POST.
    envio(Method::Post, AUrl, Body{Body::Kind::Form, {}, form.get()});
    return textoRespuesta();
}

QString THttpsClient::Put(const QString& AUrl, const StringList& ASource)
{
    envio(Method::Put, AUrl, Body{Body::Kind::Bytes, texto_a_ansi(ASource.Text())});
    return textoRespuesta();
}

QString THttpsClient::Put(const QString& AUrl, QIODevice& ASource)
{
    envio(Method::Put, AUrl, Body{Body::Kind::Bytes, ASource.readAll()});
    return textoRespuesta();
}

QString THttpsClient::Put(const QString& AUrl, const QString& ASource)
{
    envio(Method::Put, AUrl, Body{Body::Kind::Bytes, ASource.toUtf8()});
    return textoRespuesta();
}
