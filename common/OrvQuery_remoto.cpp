// ACTIVE answers of the remote data service loaded into a query's memory table.
#include "DatabaseError.h"
#include "Funciones_Xml.h"
#include "OrvQuery.h"

#include <pugixml.hpp>

namespace {
// Turns a remote answer's type name into a field type, and throws EDatabaseError when
// doy_tipo_campo does not know the name, so an unknown type stops the load before any row is read.
TFieldType tipoValido(const QString& nombre)
{
    const TFieldType tipo = doy_tipo_campo(nombre);
    if (tipo == ftUnknown)
        throw EDatabaseError(QStringLiteral("Tipo de campo desconocido: %1").arg(nombre));
    return tipo;
}

// Builds one field definition from each element child of Fields, reading its FieldName, FieldType
// and FieldSize, and skips nodes that are not elements. A name that matches an earlier one,
// ignoring case, throws, because cells are later matched to fields ignoring case and two such
// fields could not be told apart.
void defino_campos(const pugi::xml_node& campos, MemTable& tabla)
{
    FieldDefList& defs = tabla.FieldDefsList();
    for (const pugi::xml_node& campo : campos.children()) {
        if (campo.type() != pugi::node_element)
            continue;
        FieldDef def;
        def.Name = xml_doy_texto(campo, QStringLiteral("FieldName"));
        def.DataType = tipoValido(xml_doy_texto(campo, QStringLiteral("FieldType")));
        def.Size = xml_doy_entero(campo, QStringLiteral("FieldSize"));
        for (const FieldDef& earlier : defs)
            if (earlier.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
                throw EDatabaseError(QStringLiteral("Nombre de campo duplicado: %1").arg(def.Name));
        defs.append(def);
    }
}

// Reads a cell's FieldValue as its field's type. Smallint and word names already arrive here as
// ftInteger, and any type the switch does not list gives a null QVariant.
QVariant valor_celda(const pugi::xml_node& celda, TFieldType tipo)
{
    const QString valor = QStringLiteral("FieldValue");
    switch (tipo) {
    case ftString:
        return xml_doy_texto(celda, valor);
    case ftInteger:
        return xml_doy_entero(celda, valor);
    case ftFloat:
    case ftCurrency:
        return xml_doy_real(celda, valor);
    case ftDate:
    case ftDateTime:
        return QtFromDateTime(xml_doy_fecha(celda, valor, QStringLiteral("yyyyMMdd")));
    case ftTime:
        // Read through the date pattern, a time of day is always midnight: the value 0.
        return QtFromDateTime(0);
    default:
        return {};
    }
}

// The returned pointer is valid only while the table's definitions stay unchanged.
const FieldDef* definicion(const MemTable& tabla, const QString& campo)
{
    for (const FieldDef& def : tabla.fieldDefs())
        if (def.Name.compare(campo, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

// Appends and posts one row for each element child of Data, filling only the fields that the row's
// cells name.
void cargo_filas(const pugi::xml_node& datos, MemTable& tabla)
{
    for (const pugi::xml_node& fila : datos.children()) {
        if (fila.type() != pugi::node_element)
            continue;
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

// The steps run in a fixed order: the table is closed and its definitions cleared, then the fields
// are defined before CreateDataSet, and rows are loaded only after it. An answer with no Data
// element gives an empty table, while one with no Fields element throws.
void TOrvQuery::cargo_xml_memtable(const QString& respuesta, MemTable& tabla)
{
    tabla.Close();
    tabla.FieldDefsList().clear();
    pugi::xml_document xml;
    xml_cargo_documento(xml, respuesta);
    const pugi::xml_node raiz = xml.document_element();
    const pugi::xml_node campos = xml_busco_nodo(raiz, QStringLiteral("Fields"));
    // Any other well-formed page (a proxy's or server's error page) is no result, not an empty one.
    if (!campos)
        throw EDatabaseError(QStringLiteral("La respuesta del servicio de datos a ACTIVE no es del protocolo: "
                                            "su elemento raíz <%1> no tiene el elemento Fields")
                                 .arg(QString::fromUtf8(raiz.name())));
    try {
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

// Compares names exactly and case-sensitively, so "ftString" matches but "FTSTRING" does not. Both
// "ftSmallint" and "ftWord" map to ftInteger, and any name not in the table returns ftUnknown.
TFieldType doy_tipo_campo(const QString& nombre)
{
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
