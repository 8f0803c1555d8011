#include "AtomicFile.h"
#include "archivo_lumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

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

// Where a folder can neither rename without replacing nor link, the file is
// copied under its final name: never over anything, and a copy that a crash
// cut short is finished only when its bytes are the start of the file's.
TEST(ArchivoLumo, ACopyNeverReplacesAndFinishesOnlyItsOwnBeginning)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString origen = carpeta.filePath(QStringLiteral("LUMO00000041.txt.a1b2c3"));
    const QString destino = carpeta.filePath(QStringLiteral("LUMO00000041.txt"));
    // More than one block of the copy, so that a cut falls inside one.
    QByteArray contenido;
    for (int i = 0; contenido.size() < 3 * (1 << 20); ++i)
        contenido += "C" + QByteArray::number(i).rightJustified(10, '0') + "\r\n";
    QFile archivo(origen);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.write(contenido);
    archivo.close();

    const struct {
        const char* nombre;
        std::optional<QByteArray> antes;  // what stands at the final name first
        bool reanudo;
        int error;
        QByteArray despues;
    } casos[] = {
        {"a free name", std::nullopt, false, 0, contenido},
        {"a taken name", QByteArray("de otro\r\n"), false, EEXIST, "de otro\r\n"},
        {"a copy cut short", contenido.left((1 << 20) + 12345), true, 0, contenido},
        {"an empty copy", QByteArray(), true, 0, contenido},
        {"someone else's file", contenido.left(100) + "x", true, EEXIST, contenido.left(100) + "x"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QFile::remove(destino);
        if (caso.antes) {
            QFile previo(destino);
            ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
            previo.write(*caso.antes);
        }
        EXPECT_EQ(copyWithoutReplacing(origen, destino, caso.reanudo), caso.error);
        QFile final(destino);
        ASSERT_TRUE(final.open(QIODevice::ReadOnly));
        EXPECT_TRUE(final.readAll() == caso.despues);
        EXPECT_TRUE(QFile::exists(origen));
    }
}
