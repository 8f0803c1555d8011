#include "archivo_lumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// An earlier file under the new file's name is never touched, and the user is
// told both ways out.
TEST(ArchivoLumo, AnExistingFileIsKeptAndTheMessageSaysWhatToDo)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString destino = carpeta.filePath(QStringLiteral("LUMO00000041.txt"));
    QFile anterior(destino);
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("exportacion anterior\r\n");
    anterior.close();

    TArchivoPendiente archivo(destino, destino + QStringLiteral(".a1b2c3"));
    try {
        archivo.creo();
        ADD_FAILURE() << "the existing file was not refused";
    } catch (const EArchivoError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("El archivo ") + destino
                      + QStringLiteral(" ya existe: hay que moverlo a otra carpeta, o poner en Configuracion, "
                                       "Id de Exportacion, un numero de archivo que no se haya usado, "
                                       "y volver a generar el archivo"));
    }
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("exportacion anterior\r\n"));
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("LUMO00000041.txt")});
}
