#pragma once
// Readers of the values held by the named children of an XML element, with the
// text cleaning and date conversion they use, and the numeric character
// references the remote requests carry.
#include "DateTime.h"
#include "Exception.h"

#include <QString>
#include <pugixml.hpp>

// A text that is no well-formed XML document.
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

// Replaces the document's content by the parsed text; blank-only text between
// elements is dropped. Raises EXmlError when the text is no document.
void xml_cargo_documento(pugi::xml_document& documento, const QString& texto);

// The last child whose name without namespace prefix equals nombre, ignoring ASCII case.
pugi::xml_node xml_busco_nodo(const pugi::xml_node& elemento, const QString& nombre);
QString xml_doy_texto(const pugi::xml_node& elemento, const QString& nombre);
int xml_doy_entero(const pugi::xml_node& elemento, const QString& nombre);
double xml_doy_real(const pugi::xml_node& elemento, const QString& nombre);
// pattern "yyyy-MM-dd" or "yyyy/MM/dd" drops the separators; any other takes the text as it is.
TDateTime xml_doy_fecha(const pugi::xml_node& elemento, const QString& nombre, const QString& patron);

// The date of a text written year, month, day (yyyymmdd) at midnight; 0 when it names no date.
TDateTime yyyymmdd_a_fecha(const QString& texto);
// Escapes "&", drops "<", ">", CR and LF, folds accented vowels and ñ to plain
// letters, then cuts to maximo characters (0 = no limit) and trims.
QString limpio_texto(const QString& texto, int maximo);
// An element name without its namespace prefix.
QString sin_prefijo(const QString& nombre);
