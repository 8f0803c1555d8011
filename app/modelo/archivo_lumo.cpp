#include "archivo_lumo.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString error_sistema()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What any new file gets: read and write for all, less the process's umask.
mode_t permisos_archivo_nuevo()
{
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}
}  // namespace

TArchivoPendiente::TArchivoPendiente(const QString& destino) : destino_(destino)
{
    const QFileInfo final(destino);
    temporal_.setFileTemplate(final.absoluteDir().filePath(final.fileName() + QStringLiteral(".XXXXXX")));
}

void TArchivoPendiente::grabo(const QByteArray& contenido)
{
    if (QFileInfo::exists(destino_))
        throw EArchivoError(QStringLiteral("El archivo ") + destino_ + QStringLiteral(" ya existe"));
    if (!temporal_.open())
        throw EArchivoError(QStringLiteral("No se pudo crear el archivo ") + destino_ + QStringLiteral(": ")
                            + temporal_.errorString());
    // A temporary file is private to its owner, but the accounting system's
    // import must read the export file like any other file saved there.
    if (::fchmod(temporal_.handle(), permisos_archivo_nuevo()) != 0)
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + error_sistema());
    if (temporal_.write(contenido) != contenido.size() || !temporal_.flush())
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + temporal_.errorString());
    if (::fsync(temporal_.handle()) != 0)
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + error_sistema());
    temporal_.close();
}

void TArchivoPendiente::confirmo()
{
    const QByteArray origen = QFile::encodeName(temporal_.fileName());
    const QByteArray destino = QFile::encodeName(destino_);
    if (::renameat2(AT_FDCWD, origen.constData(), AT_FDCWD, destino.constData(), RENAME_NOREPLACE) != 0) {
        const QString motivo = error_sistema();
        temporal_.setAutoRemove(false);
        throw EArchivoError(QStringLiteral("No se pudo mover el archivo ") + temporal_.fileName()
                            + QStringLiteral(" a ") + destino_ + QStringLiteral(": ") + motivo);
    }
    temporal_.setAutoRemove(false);
}
