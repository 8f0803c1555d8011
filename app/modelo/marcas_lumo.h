#pragma once
// The export marks in the suite's document tables: the column id_exportacion,
// where a value above 0 means exported and 0, a negative value or NULL not.
// Marks are read and written in sets of at most kDocumentosPorSentencia
// documents of one kind.
#include <QVector>
#include <functional>
#include <optional>

class TOrvQuery;

constexpr qsizetype kDocumentosPorSentencia = 1000;

// One exported document and its id_exportacion before the export, read only
// where the marks cannot roll back (nothing for NULL or when not read).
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

// Each document's id_exportacion now, in the documents' order; nothing for
// NULL or a missing row. tras_cada_tanda, when given, runs after each set read.
QVector<std::optional<int>> leo_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos,
                                       const std::function<void()>& tras_cada_tanda = {});

// The documents in sets of one kind, each set small enough for one statement.
QVector<QVector<TMarcaDocumento>> tandas_de_marcas(const QVector<TMarcaDocumento>& documentos);

enum class MarcaTanda {
    Todos,    // every document of the set was marked
    Ninguno,  // another copy of the program had exported one of them: none was marked
    Parte,    // some rows are gone: the others were marked
};

// Marks one set, in one statement, only while none of its documents is
// exported. A mark no other export writes (a sello) tells this export's rows
// from another's, also after a failure part-way on a table that keeps it.
MarcaTanda marco_tanda(TOrvQuery& consulta, const QVector<TMarcaDocumento>& tanda, int marca);

// Puts each document's earlier value back where the mark still stands; how
// many documents got it back.
int deshago_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos, int marca);

// Gives marca to the documents that carry sello.
void cambio_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos, int sello, int marca);

// Whether a table of the documents keeps its changes when a transaction rolls
// back (MyISAM, Aria), as far as the server says; other databases roll back.
bool hay_tablas_sin_transacciones(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos);
