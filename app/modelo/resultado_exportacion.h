#pragma once
// What became of each export, kept in the invoicing database beside the marks:
// the table explumoexp, one row per export by its identity. The export writes
// its row in the transaction of its marks, so the row is there exactly when the
// marks were committed. An export whose process is gone and that has no row is
// given up with a row of no documents, after which its own transaction can no
// longer commit.
#include <QString>

class TOrvQuery;

enum class ResultadoExportacion {
    Exportada,   // its marks were committed
    Abandonada,  // it never committed and now never will
};

// Creates the table when missing. Run outside a transaction: creating a table
// ends the one under way.
void aseguro_tabla_resultados(TOrvQuery& consulta);

// Inside the marks' transaction: this export's row.
void salvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero,
                                 int documentos);

// The export's fate; when it has no row yet, it is given up. Raises when the
// database cannot say (it waits while the export's own transaction is still open).
ResultadoExportacion doy_resultado_exportacion(TOrvQuery& consulta, const QString& identidad);
