#include "archivo_lumo.h"

#include <QFile>

// The accounting system's import must read the export file like any other
// file saved there, so it gets a new file's usual permissions.
TArchivoPendiente::TArchivoPendiente(const QString& destino) : destino_(destino), archivo_(destino) {}

TArchivoPendiente::TArchivoPendiente(const QString& destino, const QString& pendiente)
    : destino_(destino), archivo_(destino, pendiente)
{
}

void TArchivoPendiente::creo()
{
    if (pathTaken(destino_))
        throw EArchivoError(QStringLiteral("El archivo ") + destino_
                            + QStringLiteral(" ya existe: hay que moverlo a otra carpeta, o poner en Configuracion, "
                                             "Id de Exportacion, un numero de archivo que no se haya usado, "
                                             "y volver a generar el archivo"));
    if (!archivo_.create())
        throw EArchivoError(QStringLiteral("No se pudo crear el archivo ") + destino_ + QStringLiteral(": ")
                            + archivo_.errorString());
}

void TArchivoPendiente::agrego(const QByteArray& contenido)
{
    if (!archivo_.write(contenido))
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + archivo_.errorString());
}

void TArchivoPendiente::cierro()
{
    if (!archivo_.sync())
        throw EArchivoError(QStringLiteral("No se pudo grabar el archivo ") + destino_ + QStringLiteral(": ")
                            + archivo_.errorString());
}

void TArchivoPendiente::confirmo()
{
    if (!archivo_.moveIntoPlace(AtomicMove::NeverReplace)) {
        archivo_.keep();
        throw EArchivoError(QStringLiteral("No se pudo mover el archivo ") + pendiente() + QStringLiteral(" a ")
                            + destino_ + QStringLiteral(": ") + archivo_.errorString());
    }
}

void TArchivoPendiente::descarto()
{
    QFile::remove(pendiente());
    syncFolderOf(pendiente());
}
