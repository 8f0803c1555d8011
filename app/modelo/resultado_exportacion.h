#pragma once
// What became of each export, kept in the invoicing database beside the marks:
// the table explumoexp, one row per export by its identity. The row is made,
// as under way, before the export's record and its marks; the marks'
// transaction sets its documents, so the row says exported exactly when the
// marks were committed. An export whose process is gone and whose row is still
// under way is given up, after which its own transaction can no longer commit.
// That holds only where the identity is a key and the row rolls back with the
// marks: the table is checked for both before it is trusted.
#include <QString>
#include <QStringList>

class TOrvQuery;

enum class ResultadoExportacion {
    Exportada,    // its marks were committed
    Abandonada,   // it never committed and now never will
    Desconocida,  // its row is gone: the table was emptied or made again since
};

// Why the table cannot be trusted, and the statements that mend it; empty
// when it can.
struct TFallaTablaResultados {
    QString falla;
    QString arreglo;
    bool existe = true;
};

// What is wrong with the table as it stands; nothing is changed.
TFallaTablaResultados reviso_tabla_resultados(TOrvQuery& consulta);

// Creates the table when missing, then checks it; raises, with what is wrong
// and the statements an administrator runs, when it cannot be trusted. Run
// outside a transaction: creating a table ends the one under way.
void aseguro_tabla_resultados(TOrvQuery& consulta);

// Before the export's record: its row, under way. Committed at once.
void abro_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero);

// Inside the marks' transaction: the row says exported. Raises when the row
// is no longer under way: a recovery gave the export up.
void salvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, int documentos);

// Its file was lost before it reached a final name and its marks were taken
// back: in their transaction, the row says given up.
void devuelvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad);

// The export's fate; when its row is still under way, it is given up. Raises
// when the database cannot say (it waits while the export's own transaction
// is still open). fila_en_curso false: an export of the previous version,
// whose row came only with its marks; with no row it is given up by a row of
// no documents, which takes the identity's key.
ResultadoExportacion doy_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, bool fila_en_curso);

// The statement that records an export's fate by hand, for an administrator
// who knows it: documentos 0 gives it up.
QStringList sentencia_resultado(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero,
                                int documentos);
