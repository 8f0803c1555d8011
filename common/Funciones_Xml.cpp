/*
 * Loads XML text into a pugixml document after a stricter well-formedness check, and reads typed
 * values from an element's named children. Child lookup first tries an exact full or local name,
 * then falls back to a case-insensitive match on the unprefixed name. A value is read only when
 * the child holds a single text node. Integers and reals come from the cleaned text, and dates
 * from fixed positions in a yyyymmdd text.
 */
#include "Funciones_Xml.h"
#include "Funciones.h"
#include "ReglasTexto.h"
#include "TextRules.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
QString nameOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.name());
}

QString localName(const QString& name)
{
    // Splits at the first colon, so "a:b:c" gives "b:c", whereas sin_prefijo gives "b".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

pugi::xml_node exactChild(const pugi::xml_node& element, const QString& name)
{
    // The first element child whose full or local name matches with exact case is returned.
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString childName = nameOf(child);
        if (childName == name || localName(childName) == name)
            return child;
    }
    return {};
}

// The text of an element that holds exactly one node, a text node; empty otherwise.
QString singleText(const pugi::xml_node& element)
{
    // "<E>12</E>" gives "12". An empty element, a CDATA section, or text split by a comment
    // (comments are kept when loading) gives empty text.
    const pugi::xml_node only = element.first_child();
    if (!only || only.next_sibling() || only.type() != pugi::node_pcdata)
        return {};
    return QString::fromUtf8(only.value());
}

QString childText(const pugi::xml_node& element, const QString& name, bool fallBackIgnoringCase)
{
    pugi::xml_node child = exactChild(element, name);
    // The fallback is xml_busco_nodo, which returns the last case-insensitive match rather than
    // the first.
    if (!child && fallBackIgnoringCase)
        child = xml_busco_nodo(element, name);
    return singleText(child);
}

// The decimal number a text begins with, "." being the decimal point.
double leadingReal(const QString& text)
{
    // Leading control characters and blanks are skipped, and only a leading number is taken. For
    // example, " 12.5kg" gives 12.5, ".5" gives 0.5 and "abc" gives 0.
    static const QRegularExpression number(
        QStringLiteral("^[\\x00-\\x20]*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    return ok ? value : 0;
}

bool allDigits(const QString& text)
{
    // An empty piece, such as mid() past the end of a short text, is not digits.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
// XML 1.0 well-formedness, namespaces included, which pugixml does not enforce.
// A declared entity is refused too: pugixml would keep its reference as literal text.
void comprueboBienFormado(const QString& texto)
{
    QXmlStreamReader lector(texto);
    while (!lector.atEnd()) {
        // Reading runs to the end, so a DTD that declares entities is refused even when the rest
        // is well-formed.
        if (lector.readNext() == QXmlStreamReader::DTD && !lector.entityDeclarations().isEmpty())
            throw EXmlError(QStringLiteral("El documento XML no es válido: declara entidades (línea %1)")
                                .arg(lector.lineNumber()));
    }
    if (lector.hasError())
        throw EXmlError(QStringLiteral("El documento XML no es válido: %1 (línea %2, columna %3)")
                            .arg(lector.errorString())
                            .arg(lector.lineNumber())
                            .arg(lector.columnNumber()));
}
}  // namespace

void xml_cargo_documento(pugi::xml_document& documento, const QString& texto)
{
    // Cleared first, so when the check throws the caller's document is left empty, not holding its
    // previous content.
    documento.reset();
    comprueboBienFormado(texto);
    const QByteArray utf8 = texto.toUtf8();
    const pugi::xml_parse_result result =
        documento.load_buffer(utf8.constData(), size_t(utf8.size()),
                              pugi::parse_default | pugi::parse_comments | pugi::parse_pi, pugi::encoding_utf8);
    if (!result) {
        // pugixml keeps what it parsed before the fault; a failed load leaves nothing.
        documento.reset();
        throw EXmlError(QStringLiteral("El documento XML no es válido: %1 (posición %2)")
                            .arg(QString::fromUtf8(result.description()))
                            .arg(result.offset));
    }
}

pugi::xml_node xml_busco_nodo(const pugi::xml_node& elemento, const QString& nombre)
{
    const QString wanted = asciiUpper(nombre);
    pugi::xml_node found;
    for (const pugi::xml_node& child : elemento.children())
        if (child.type() == pugi::node_element && asciiUpper(sin_prefijo(nameOf(child))) == wanted)
            found = child;
    return found;
}

QString xml_doy_texto(const pugi::xml_node& elemento, const QString& nombre)
{
    return recorto(childText(elemento, nombre, true));
}

int xml_doy_entero(const pugi::xml_node& elemento, const QString& nombre)
{
    // limpio_texto with 0 applies no length limit before the leading integer is read.
    return entero_inicial_xml(limpio_texto(childText(elemento, nombre, true), 0));
}

double xml_doy_real(const pugi::xml_node& elemento, const QString& nombre)
{
    return leadingReal(limpio_texto(childText(elemento, nombre, true), 0));
}

TDateTime xml_doy_fecha(const pugi::xml_node& elemento, const QString& nombre, const QString& patron)
{
    // Only an exact full or local name is accepted here, with no case-insensitive fallback. Only
    // the first ten characters are used, so a time part after the date is ignored. With a dashed
    // or slashed pattern, the characters at positions 4 and 7 are dropped.
    QString text = childText(elemento, nombre, false).left(10);
    if (patron == QLatin1String("yyyy-MM-dd") || patron == QLatin1String("yyyy/MM/dd"))
        text = text.mid(0, 4) + text.mid(5, 2) + text.mid(8, 2);
    return yyyymmdd_a_fecha(text);
}

TDateTime yyyymmdd_a_fecha(const QString& texto)
{
    // Fixed positions: year 0–3, month 4–5, day 6–7. A text shorter than eight characters leaves a
    // piece empty and gives 0, and so does a month of 13 (an invalid QDate).
    const QString day = texto.mid(6, 2);
    const QString month = texto.mid(4, 2);
    const QString year = texto.mid(0, 4);
    if (!allDigits(day) || !allDigits(month) || !allDigits(year))
        return 0;
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    return date.isValid() ? EncodeDate(date.year(), date.month(), date.day()) : 0;
}

QString limpio_texto(const QString& texto, int maximo)
{
    // Order matters. "&" is escaped before anything else. The two-character sequences are replaced
    // before the lone U+00C3 step, which would otherwise turn their first character into A and
    // leave the second behind.
    static const std::pair<const char16_t*, const char16_t*> steps[] = {
        {u"&", u"&amp;"},     {u"<", u""},          {u">", u""},          {u"\u00C1", u"A"},
        {u"\u00C9", u"E"},    {u"\u00CD", u"I"},    {u"\u00D3", u"O"},    {u"\u00DA", u"U"},
        {u"\u00E1", u"a"},    {u"\u00E9", u"e"},    {u"\u00ED", u"i"},    {u"\u00F3", u"o"},
        {u"\u00FA", u"u"},    {u"\u00D1", u"N"},    {u"\u00F1", u"n"},    {u"\u00C3\u00B1", u"n"},
        {u"\u00C3\u00B3", u"o"}, {u"\u00C3\u00AD", u"i"}, {u"\u00C3\u2018", u"N"}, {u"\n", u""},
        {u"\r", u""},         {u"\u00C3", u"A"},    {u"\u0081", u""},
    };
    QString text = texto;
    for (const auto& [from, to] : steps)
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // The cut counts characters of the cleaned text, and trimming runs after the cut.
    if (maximo > 0)
        text = text.left(maximo);
    return recorto(text);
}

QString sin_prefijo(const QString& nombre)
{
    if (!nombre.contains(QLatin1Char(':')))
        return nombre;
    // Piece 2 of the colon-split name, with double quotes removed, so "soap:Body" gives "Body" and
    // "a:b:c" gives "b".
    return doy_campo(nombre, 2, QLatin1Char(':'), false);
}
