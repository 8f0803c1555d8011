// The remote data service: request bodies, the CONNECT exchange and the loading
// of ACTIVE answers into a query's memory table.
#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "Funciones_Xml.h"
#include "HttpsClient.h"
#include "OrvQuery.h"

#include <pugixml.hpp>

namespace {
// Maps an action to the word the service reads in <Action>; a value outside the three cases gives
// an empty text.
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
    // Goes byte by byte, not by character: "ñ" is two UTF-8 bytes and becomes "%C3%B1", and byte
    // 0x0A is zero-padded to "%0A".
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

// The query text as the service expects it: references for "$" and Latin-1
// letters, reduced to what the ANSI code page holds, then URL-encoded.
QString codifico_consulta(const QString& consulta)
{
    // URL encoding comes last, so the "&", "#" and ";" of the references written first are escaped
    // too, as %26, %23 and %3B.
    return codifico_url(ansi_a_texto(texto_a_ansi(codifico_html(consulta))));
}

// Turns an unknown type name into an EDatabaseError that names it, so a field list stops loading
// at its first unrecognised type.
TFieldType tipoValido(const QString& nombre)
{
    const TFieldType tipo = doy_tipo_campo(nombre);
    if (tipo == ftUnknown)
        throw EDatabaseError(QStringLiteral("Tipo de campo desconocido: %1").arg(nombre));
    return tipo;
}

void defino_campos(const pugi::xml_node& campos, MemTable& tabla)
{
    FieldDefList& defs = tabla.FieldDefsList();
    // Text and comment children between the field elements are skipped; definitions are appended
    // in document order.
    for (const pugi::xml_node& campo : campos.children()) {
        if (campo.type() != pugi::node_element)
            continue;
        FieldDef def;
        def.Name = xml_doy_texto(campo, QStringLiteral("FieldName"));
        def.DataType = tipoValido(xml_doy_texto(campo, QStringLiteral("FieldType")));
        def.Size = xml_doy_entero(campo, QStringLiteral("FieldSize"));
        // Names are compared without case against every earlier definition, so "Code" after "CODE"
        // throws instead of adding a second field.
        for (const FieldDef& earlier : defs)
            if (earlier.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
                throw EDatabaseError(QStringLiteral("Nombre de campo duplicado: %1").arg(def.Name));
        defs.append(def);
    }
}

QVariant valor_celda(const pugi::xml_node& celda, TFieldType tipo)
{
    const QString valor = QStringLiteral("FieldValue");
    // Date, time and date-time cells are all read as yyyyMMdd dates; any other type gives an empty
    // QVariant.
    switch (tipo) {
    case ftString:
        return xml_doy_texto(celda, valor);
    case ftInteger:
        return xml_doy_entero(celda, valor);
    case ftFloat:
    case ftCurrency:
        return xml_doy_real(celda, valor);
    case ftDate:
    case ftTime:
    case ftDateTime:
        return QtFromDateTime(xml_doy_fecha(celda, valor, QStringLiteral("yyyyMMdd")));
    default:
        return {};
    }
}

const FieldDef* definicion(const MemTable& tabla, const QString& campo)
{
    for (const FieldDef& def : tabla.fieldDefs())
        if (def.Name.compare(campo, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

void cargo_filas(const pugi::xml_node& datos, MemTable& tabla)
{
    for (const pugi::xml_node& fila : datos.children()) {
        if (fila.type() != pugi::node_element)
            continue;
        // Each row element opens a new record that Post commits after its cells are set; a field
        // with no cell in the row is not written.
        tabla.Append();
        for (const pugi::xml_node& celda : fila.children()) {
            if (celda.type() != pugi::node_element)
                continue;
            const QString campo = xml_doy_texto(celda, QStringLiteral("FieldName"));
            // A cell naming no field fails the load with the table's own error.
            const FieldDef* def = definicion(tabla, campo);
            tabla.setFieldValue(campo, def ? valor_celda(celda, def->DataType) : QVariant());
        }
        tabla.Post();
    }
}
}  // namespace

TDBRequest::TDBRequest() : Pag(std::make_unique<THttpsClient>()) {}

TDBRequest::~TDBRequest() = default;

QByteArray TDBRequest::CreateRequest(TDBAction Operacion) const
{
    // Only the query is encoded; alias, user name and password go in as they stand. Every line,
    // the last included, ends in CR LF before the ANSI conversion.
    const QStringList lineas = {
        QStringLiteral("<xml>"),
        QStringLiteral("<Alias>") + Alias + QStringLiteral("</Alias>"),
        QStringLiteral("<Username>") + UserName + QStringLiteral("</Username>"),
        QStringLiteral("<Password>") + Password + QStringLiteral("</Password>"),
        QStringLiteral("<Action>") + textoAccion(Operacion) + QStringLiteral("</Action>"),
        QStringLiteral("<Query>") + codifico_consulta(Query.Text()) + QStringLiteral("</Query>"),
        QStringLiteral("</xml>"),
    };
    return texto_a_ansi(lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString TDBRequest::Execute(const QByteArray& body)
{
    // The body is handed to Post as a read-only QBuffer over its bytes; the answer comes back as
    // text.
    QBuffer stream;
    stream.setData(body);
    stream.open(QIODevice::ReadOnly);
    return Pag->Post(Host, stream);
}

bool DBConn::connectRemote()
{
    // CreateRequest reads these members, so they must be set before the body is built.
    Request->UserName = Usuario;
    Request->Alias = Alias;
    Request->Password = Password;
    Request->Host = Host;
    const QString respuesta = Request->Execute(Request->CreateRequest(DbConnect));
    xml_cargo_documento(*Xml, respuesta);
    // Success is an Error value of 0 in the answer's root, and the answer stays loaded in Xml for
    // the caller.
    return xml_doy_entero(Xml->document_element(), QStringLiteral("Error")) == 0;
}

void TOrvQuery::cargo_xml_memtable(const QString& respuesta, MemTable& tabla)
{
    // Closing and clearing the definitions first keeps fields of an earlier result from mixing
    // with the new ones.
    tabla.Close();
    tabla.FieldDefsList().clear();
    pugi::xml_document xml;
    xml_cargo_documento(xml, respuesta);
    const pugi::xml_node raiz = xml.document_element();
    try {
        // An answer with no Fields node builds a dataset with no fields, and one with no Data node
        // leaves it empty.
        if (const pugi::xml_node campos = xml_busco_nodo(raiz, QStringLiteral("Fields")))
            defino_campos(campos, tabla);
        tabla.CreateDataSet();
        if (const pugi::xml_node datos = xml_busco_nodo(raiz, QStringLiteral("Data")))
            cargo_filas(datos, tabla);
        tabla.First();
    } catch (...) {
        // A load that failed leaves no half-built result behind.
        tabla.Close();
        throw;
    }
}

TFieldType doy_tipo_campo(const QString& nombre)
{
    // Names must match exactly, case included; Smallint and Word both load as integers, and any
    // other name gives ftUnknown, which tipoValido rejects.
    static const std::pair<const char*, TFieldType> tipos[] = {
        {"ftString", ftString}, {"ftSmallint", ftInteger}, {"ftInteger", ftInteger},
        {"ftWord", ftInteger},  {"ftFloat", ftFloat},      {"ftCurrency", ftCurrency},
        {"tDate", ftDate},      {"ftTime", ftTime},        {"ftDateTime", ftDateTime},
    };
    for (const auto& [texto, tipo] : tipos)
        if (nombre == QLatin1String(texto))
            return tipo;
    return ftUnknown;
}
