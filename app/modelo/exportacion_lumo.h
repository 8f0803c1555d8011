#pragma once
// The export without its window: the file of the ticked documents and their
// marks go together, once, whatever fails on the way. Each export has an
// identity of its own, recorded (diario_exportacion) before its pending file
// and its marks exist; its marks' transaction also writes its row of the
// export table (resultado_exportacion), made as under way before its record. An
// export left unsettled by a crash or a lost connection is settled, at start-up
// and before the next export, from that row alone, once the table is checked:
// exported, so its file goes to a final name; still under way, so it is given
// up and its file dropped; gone, so nothing is touched and the user is told.
// Another copy's marks are never touched.
#include "diario_exportacion.h"
#include "marcas_lumo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class OdbcConnection;
class TOrvQuery;

// The steps at which a test can make an export fail.
enum class PasoExportacion {
    ArchivoPendiente,  // before the pending file is made
    ArchivoCreado,     // right after, before anything is written in it
    Marca,             // after each set of marks
    Confirmacion,      // right after the marks' commit
    NombreFinal,       // between the commit and the final name
    Colocado,          // the file at a final name, before that is noted
    NumeroArchivo,     // before the file number is stored
};
// Run at each step; the test's function raises or ends the process. Empty: none.
void seteo_falla_exportacion(std::function<void(PasoExportacion)> falla);

struct TResultadoExportacion {
    bool marcados = false;  // the documents stand marked: they belong to this export's file
    bool generado = false;  // that file stands at its final name
    QString archivo;
    QStringList avisos;     // what the user must read besides
};

class TExportacion {
public:
    // consulta and conexion: the invoicing database, where the marks go.
    // pulso, when given, runs after each set of marks read or written, so
    // that a window can keep answering.
    TExportacion(TOrvQuery& consulta, OdbcConnection& conexion, std::function<void()> pulso = {});

    // Settles an export left unsettled; what was done, in the user's words,
    // or empty text when nothing was left. Raises when it cannot be settled.
    QString recupero();

    // Writes the file's content under the next file number in directorio and
    // marks the documents with marca. escribo hands the content over piece by
    // piece, to the function it is given, once the pending file is there; it
    // runs on a thread of its own while the server marks the documents, so it
    // may touch neither a window nor the database. Raises, with the text for
    // the user, when nothing was exported; the documents are then neither
    // marked nor in any file.
    using TEscritor = std::function<void(const std::function<void(const QByteArray&)>& agrego)>;
    TResultadoExportacion exporto(const QString& directorio, const TEscritor& escribo,
                                  const QVector<TMarcaDocumento>& documentos, int marca);

private:
    QString recupero_con_cerrojo();
    TResultadoExportacion exporto_con_cerrojo(const QString& directorio, const TEscritor& escribo,
                                              const QVector<TMarcaDocumento>& documentos, int marca);
    // The export's identity, the next file's name and number, its pending
    // name, and each document's mark before the export.
    TDiarioExportacion preparo_diario(const QString& directorio, QVector<TMarcaDocumento> documentos, int marca);
    // Marks every set and writes the export's row, in one transaction.
    void marco_documentos(const TDiarioExportacion& diario);
    // After marks that failed before the commit: on a table that cannot roll
    // back, this export's own marks undone; the file dropped. Raises the text
    // for the user.
    [[noreturn]] void deshago_exportacion(const TDiarioExportacion& diario, const QString& causa);
    // After a commit whose outcome is unknown: settled from the export's row.
    TResultadoExportacion asiento_sin_confirmacion(const TDiarioExportacion& diario, const QString& causa);
    // After the commit: the final mark where a sello stands, a final name and the file number.
    TResultadoExportacion termino(const TDiarioExportacion& diario);

    void pulso() const;

    TOrvQuery& consulta_;
    OdbcConnection& conexion_;
    std::function<void()> pulso_;
};
