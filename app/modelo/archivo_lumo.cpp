/*
 * TArchivoPendiente writes the export under its pending name. creo refuses when the final name is
 * taken and then creates the pending file, agrego writes every byte, cierro syncs and closes, and
 * descarto closes and removes the pending file. Each failure raises EArchivoError with the
 * system's message.
 */
#include "archivo_lumo.h"

#include "AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
QString causa(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

TArchivoPendiente::TArchivoPendiente(const QString& destino, const QString& pendiente)
    : destino_(destino), pendiente_(pendiente)
{
}

// The accounting system's import must read the export file like any other
// file saved there, so it gets a new file's usual permissions.
void TArchivoPendiente::creo()
{
    if (pathTaken(destino_))
        throw EArchivoError(QStringLiteral("El archivo ") + destino_
                            + QStringLiteral(" ya existe: hay que moverlo a otra carpeta, o poner en Configuracion, "
                                             "Id de Exportacion, un numero de archivo que no se haya usado, "
                                             "y volver a generar el archivo"));
    // O_EXCL makes an existing pending file an error instead of overwriting it.
    archivo_ = FileDescriptor(::open(QFile::encodeName(pendiente_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     AtomicFile::newFilePermissions()));
    if (!archivo_.valid())
        throw EArchivoError(QStringLiteral("No se pudo crear el archivo ") + destino_ + QStringLiteral(": ")
                            + causa(errno));
}

void TArchivoPendiente::fallo_grabacion(int error) const
{
    throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ") + causa(error));
}

void TArchivoPendiente::agrego(const QByteArray& contenido)
{
    qsizetype escrito = 0;
    while (escrito < contenido.size()) {
        const ssize_t n = ::write(archivo_.get(), contenido.constData() + escrito, size_t(contenido.size() - escrito));
        // A write interrupted by a signal before any byte went out is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero with no error counts as EIO, so the loop cannot spin forever.
        if (n <= 0)
            fallo_grabacion(n < 0 ? errno : EIO);
        // Partial writes continue from where they stopped: for 10000 bytes, a first return of 4096
        // leaves 5904 for the next call.
        escrito += n;
    }
}

void TArchivoPendiente::cierro()
{
    // The data reaches the disk before the file is closed and can be moved.
    if (::fsync(archivo_.get()) != 0)
        fallo_grabacion(errno);
    if (!archivo_.close())
        fallo_grabacion(errno);
}

void TArchivoPendiente::descarto()
{
    archivo_.close();
    QFile::remove(pendiente_);
    // The folder is synced so that the removal itself is kept.
    syncFolderOf(pendiente_);
}
