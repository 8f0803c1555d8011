// The remote data service's side of a connection: request bodies and the
// CONNECT exchange.
#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "Funciones_Xml.h"
#include "HttpsClient.h"
#include "OrvQuery.h"

#include <QBuffer>
#include <pugixml.hpp>

namespace {
QString textoAccion(TDBAction accion)
{
    switch (accion) {
    case DbConnect: return QStringLiteral("CONNECT");
    case DbActive: return QStringLiteral("ACTIVE");
    case DbExecSql: return QStringLiteral("EXECSQL");
    }
    return {};
}

// Form encoding of the service: letters, digits and !$'()*-.@_ stay, a blank
// becomes "+", every other byte of the UTF-8 form becomes %XX.
QString codifico_url(const QString& texto)
{
    static const QByteArray kept = QByteArrayLiteral("!$'()*-.@_");
    QString out;
    for (const char byte : texto.toUtf8()) {
        const uchar c = uchar(byte);
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum || kept.contains(char(c)))
            out += QLatin1Char(char(c));
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// A value as XML character data: a credential holding "<" or "&" must neither
// break the request nor add elements to it.
QString como_texto_xml(const QString& valor)
{
    QString texto = valor;
    texto.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    texto.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    texto.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return texto;
}

// The query text as the service expects it: references for "$" and Latin-1
// letters, reduced to what the ANSI code page holds, then URL-encoded.
QString codifico_consulta(const QString& consulta)
{
    return codifico_url(ansi_a_texto(texto_a_ansi(codifico_html(consulta))));
}
}  // namespace

TDBRequest::TDBRequest() : Pag(std::make_unique<THttpsClient>()) {}

TDBRequest::~TDBRequest() = default;

QByteArray TDBRequest::CreateRequest(TDBAction Operacion) const
{
    const QStringList lineas = {
        QStringLiteral("<xml>"),
        QStringLiteral("<Alias>") + como_texto_xml(Alias) + QStringLiteral("</Alias>"),
        QStringLiteral("<Username>") + como_texto_xml(UserName) + QStringLiteral("</Username>"),
        QStringLiteral("<Password>") + como_texto_xml(Password) + QStringLiteral("</Password>"),
        QStringLiteral("<Action>") + textoAccion(Operacion) + QStringLiteral("</Action>"),
        QStringLiteral("<Query>") + codifico_consulta(Query.Text()) + QStringLiteral("</Query>"),
        QStringLiteral("</xml>"),
    };
    return texto_a_ansi(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString TDBRequest::Execute(const QByteArray& body)
{
    QBuffer stream;
    stream.setData(body);
    stream.open(QIODevice::ReadOnly);
    const QString respuesta = Pag->Post(Host, stream);
    if (!Pag->ErrorTransferencia.isEmpty())
        throw EDatabaseError(QStringLiteral("El servicio de datos no respondió. ") + Pag->ErrorTransferencia);
    if (Pag->httpRes < 200 || Pag->httpRes > 299)
        throw EDatabaseError(QStringLiteral("El servicio de datos respondió con el estado HTTP %1 (%2)")
                                 .arg(Pag->httpRes)
                                 .arg(Host));
    return respuesta;
}

bool DBConn::connectRemote()
{
    Request->UserName = Usuario;
    Request->Alias = Alias;
    Request->Password = Password;
    Request->Host = Host;
    const QString respuesta = Request->Execute(Request->CreateRequest(DbConnect));
    xml_cargo_documento(*Xml, respuesta);
    const pugi::xml_node raiz = Xml->document_element();
    // Any other well-formed page (a proxy's or server's error page) is no answer of the service.
    if (!xml_busco_nodo(raiz, QStringLiteral("Error")))
        throw EDatabaseError(QStringLiteral("La respuesta del servicio de datos a CONNECT no es del protocolo: "
                                            "su elemento raíz <%1> no tiene el elemento Error")
                                 .arg(QString::fromUtf8(raiz.name())));
    return xml_doy_entero(raiz, QStringLiteral("Error")) == 0;
}
