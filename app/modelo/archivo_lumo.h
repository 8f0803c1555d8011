#pragma once
// The export file on its way to disk: written and synced under a temporary name
// in the output folder, and moved to its final name only once confirmed, so that
// no half-written file, and no file of a failed export, ever stands there.
#include "AtomicFile.h"
#include "Exception.h"

#include <QByteArray>
#include <QString>

// A file-system failure; the text names the file and carries the system's message.
class EArchivoError : public Exception {
public:
    using Exception::Exception;
};

class TArchivoPendiente {
public:
    explicit TArchivoPendiente(const QString& destino);

    // Raises EArchivoError when a file of the final name exists already (an
    // earlier export lives there) or when the content cannot be written and synced.
    void grabo(const QByteArray& contenido);

    // Moves the written file to its final name, never over an existing file.
    // On failure the temporary file is kept, and named in the error, as it
    // holds the only copy of documents already marked.
    void confirmo();

private:
    QString destino_;
    AtomicFile temporal_;
};
