/*
 * Picks a document kind's table and searches a document's missing-code errors: by id the whole
 * list is walked, by kind and name the first match ends the search.
 */
#include "objetos.h"

QString tabla_documento(int tipo_doc)
{
    // Any kind other than kFactura, including 0 or an unknown value, gets the second table.
    return tipo_doc == kFactura ? QStringLiteral("C1000014") : QStringLiteral("C0000022");
}

TError* TErrores::get_id(int id) const
{
    TError* encontrado = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (get_item(i)->id == id)
            encontrado = get_item(i);
    return encontrado;
}

bool TErrores::esta_error(int tipo, const QString& nombre) const
{
    for (int i = 0; i < Count(); ++i) {
        const TError* error = get_item(i);
        if (error->tipo == tipo && error->nombre == nombre)
            return true;
    }
    return false;
}
