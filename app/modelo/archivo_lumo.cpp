#include "archivo_lumo.h"

#include <QFileInfo>

// The accounting system's import must read the export file like any other
// file saved there, so it gets a new file's usual permissions.
TArchivoPendiente::TArchivoPendiente(const QString& destino) : destino_(destino), temporal_(destino) {}

void TArchivoPendiente::grabo(const QByteArray& contenido)
{
    if (QFileInfo::exists(destino_))
        throw EArchivoError(QStringLiteral("El archivo ") + destino_ + QStringLiteral(" ya existe"));
    if (!temporal_.create())
        throw EArchivoError(QStringLiteral("No se pudo crear el archivo ") + destino_ + QStringLiteral(": ")
                            + temporal_.errorString());
    if (!temporal_.writeAndSync(contenido))
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + temporal_.errorString());
}

void TArchivoPendiente::confirmo()
{
    if (!temporal_.moveIntoPlace(AtomicMove::NeverReplace)) {
        temporal_.keep();
        throw EArchivoError(QStringLiteral("No se pudo mover el archivo ") + temporal_.temporaryPath()
                            + QStringLiteral(" a ") + destino_ + QStringLiteral(": ") + temporal_.errorString());
    }
}
