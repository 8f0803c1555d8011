#pragma once
// The export file on its way to disk: written and synced under a temporary name
// in the output folder, and moved to its final name only once confirmed, so that
// no half-written file, and no file of a failed export, ever stands there.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <stdexcept>

// A file-system failure; the text names the file and carries the system's message.
class EArchivoError : public std::runtime_error {
public:
    explicit EArchivoError(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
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

    // The temporary file is removed unless it was confirmed or kept.
    ~TArchivoPendiente() = default;

private:
    QString destino_;
    QTemporaryFile temporal_;
};
