#pragma once
// The record of an export under way, kept beside the user's settings until the
// export is settled: which file it writes, under which final name and number,
// and which documents it marks. A crash at any step leaves it behind, and what
// the database says about those documents then decides the file's fate.
#include "marcas_lumo.h"

#include <QString>
#include <QVector>
#include <optional>

struct TDiarioExportacion {
    QString destino;    // the final name
    QString pendiente;  // the written file waiting for its final name
    int numero = 0;     // the file number of the final name
    int marca = 0;      // the id_exportacion written on the documents
    QVector<TMarcaDocumento> documentos;
};

// Beside the settings store, one per program: "<program>.exportacion".
QString ruta_diario_exportacion();
// The lock that lets one export at a time, of every copy of the program, read
// and change the record and the file number: "<program>.exportacion.lock".
QString ruta_cerrojo_exportacion();

// Nothing when no export is under way. Raises EArchivoError when the record
// cannot be read or is damaged; it is then left as it is.
std::optional<TDiarioExportacion> leo_diario_exportacion();
// Stores the record durably (synced, then moved into place).
void grabo_diario_exportacion(const TDiarioExportacion& diario);
void borro_diario_exportacion();
