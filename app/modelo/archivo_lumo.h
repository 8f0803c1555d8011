#pragma once
// The export file on its way to disk: written and synced under a pending name
// in the output folder, and moved to its final name only once confirmed, so that
// no half-written file, and no file of a failed export, ever stands there. The
// export places it (exportacion_lumo).
#include "Exception.h"
#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

// A file-system failure; the text names the file and carries the system's message.
class EArchivoError : public Exception {
public:
    using Exception::Exception;
};

class TArchivoPendiente {
public:
    // pendiente: the name the file is written under, chosen and recorded before
    // it exists, so that no crash can leave a file nobody knows of.
    TArchivoPendiente(const QString& destino, const QString& pendiente);

    // Raises EArchivoError when anything stands at the final name already (an
    // earlier export, a symbolic link) or when the pending file cannot be
    // created, an existing one included.
    void creo();
    // Appends to the pending file; cierro syncs and closes it once all is
    // there. Both raise EArchivoError when the file cannot be written.
    void agrego(const QByteArray& contenido);
    void cierro();
    // Removes the pending file, when there is one.
    void descarto();

    const QString& pendiente() const { return pendiente_; }
    const QString& destino() const { return destino_; }

private:
    [[noreturn]] void fallo_grabacion(int error) const;

    QString destino_;
    QString pendiente_;
    FileDescriptor archivo_;
};
