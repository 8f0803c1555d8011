#include "AtomicFile.h"
#include "FileLock.h"
#include "archivo_lumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Copies of other users exporting into the same shared folder wait on its
// lock: they can open it while it is held, and it goes when released.
TEST(CerrojoCarpeta, AnotherUserWaitsOnTheFoldersLock)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta.path()).constData(), 01777), 0);
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral(".LUMO.lock")));
    const mode_t antes = ::umask(022);
    {
        const FileLock cerrojo(QString::fromLocal8Bit(ruta), FileLock::File::Removed);
        ASSERT_TRUE(cerrojo.held()) << cerrojo.errorString().toStdString();
        struct stat estado {};
        ASSERT_EQ(::stat(ruta.constData(), &estado), 0);
        EXPECT_EQ(estado.st_mode & 0777, 0644u);
        if (::geteuid() == 0) {
            // As another user: the lock opens and is found taken.
            const pid_t hijo = ::fork();
            ASSERT_GE(hijo, 0);
            if (hijo == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(2);
                const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC);
                ::_exit(fd < 0 ? 3 : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 4 : errno == EWOULDBLOCK ? 0 : 5);
            }
            int salida = 0;
            ASSERT_EQ(::waitpid(hijo, &salida, 0), hijo);
            EXPECT_TRUE(WIFEXITED(salida));
            EXPECT_EQ(WEXITSTATUS(salida), 0);
        }
    }
    ::umask(antes);
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(ruta)));
}
