#pragma once
// The record of an export under way, kept beside the user's settings until the
// export is settled: which file it writes, under which final name and number,
// and which documents it marks. It is written before the pending file exists and
// before any mark, so a crash at any step leaves it behind; the export's row in
// the database (resultado_exportacion) then decides the file's fate.
#include "archivo_lumo.h"
#include "marcas_lumo.h"

#include <QString>
#include <QVector>
#include <optional>

struct TDiarioExportacion {
    QString identidad;  // 128 random bits in hexadecimal: this export's and no other's
    QString destino;    // the final name
    QString pendiente;  // the written file waiting for its final name
    int numero = 0;     // the file number of the final name
    int marca = 0;      // the id_exportacion written on the documents
    // Where a table cannot roll back: the value of this export's own that its
    // marks carry until its row is committed, then replaced by marca. 0: none.
    int sello = 0;
    // Its row was made, as under way, before the record. A record of the
    // previous version has none: its row came only with the marks.
    bool fila_en_curso = true;
    QVector<TMarcaDocumento> documentos;
};

// How far the file got after the commit, noted and synced beside the record as
// it goes: "<record>.colocacion", of the record's identity.
struct TAvanceExportacion {
    // The final name the file goes to: the record's, or a free one of a later
    // number when something else took that name.
    QString final;
    int numero = 0;
    // Its bytes are copied there, where the folder can neither rename without
    // replacing nor link.
    bool copia = false;
    // It stood there whole and synced.
    bool colocado = false;
    // Read from the note, which is written before the first try at a final
    // name: without one, the pending file never left its name by the export's hand.
    bool anotado = false;
};

// Beside the settings store, one per program: "<program>.exportacion".
QString ruta_diario_exportacion();
// The lock that lets one export at a time, of every copy of the program, read
// and change the record and the file number: "<program>.exportacion.lock".
QString ruta_cerrojo_exportacion();

// A record that cannot be taken for what it says.
class EDiarioDanado : public EArchivoError {
public:
    using EArchivoError::EArchivoError;
};

// Nothing when no export is under way. Raises EDiarioDanado when the record is
// damaged, EArchivoError when it cannot be read.
std::optional<TDiarioExportacion> leo_diario_exportacion();
// The progress noted for the record's export; its own final name when none is.
// Raises EDiarioDanado when the note is damaged.
TAvanceExportacion leo_avance_exportacion(const TDiarioExportacion& diario);
// Stores the note durably (synced, then moved into place).
void grabo_avance_exportacion(const TDiarioExportacion& diario, const TAvanceExportacion& avance);

// Moves the record aside, under its name and a suffix with the time, so that
// the next export is not held up by it; the new name. Its progress note goes.
QString aparto_diario_exportacion();
// Stores the record durably (synced, then moved into place).
void grabo_diario_exportacion(const TDiarioExportacion& diario);
void borro_diario_exportacion();
// Removes the copies of the record that a crash left half-written beside it.
// Only under the export's lock, which every writer of the record holds.
void borro_diarios_a_medias();
