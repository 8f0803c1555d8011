#pragma once
// The export marks in the suite's document tables: the column id_exportacion,
// where a value above 0 means exported and 0, a negative value or NULL not.
#include <QVector>
#include <optional>

class TOrvQuery;

// One exported document and its id_exportacion before the export (nothing for NULL).
struct TMarcaDocumento {
    int tipo_doc = 0;
    int codigo = 0;
    std::optional<int> anterior;
};

// The search's rule: a document is exported once its mark is above 0.
inline bool esta_marcado(const std::optional<int>& valor)
{
    return valor && *valor > 0;
}

// The document's id_exportacion now; nothing for NULL or a missing row.
std::optional<int> leo_marca(TOrvQuery& consulta, const TMarcaDocumento& documento);

// Marks the document only while it is still unexported; false when the mark
// touched no row: another copy of the program exported it first.
bool marco_documento(TOrvQuery& consulta, const TMarcaDocumento& documento, int marca);

// Puts the document's earlier value back where this export's mark still stands.
void deshago_marca(TOrvQuery& consulta, const TMarcaDocumento& documento, int marca);

// How many of the documents are exported now.
int cuento_marcados(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos);
