// The per-user key store: types, letter case, file syntax, safety of the file.
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// The key written in mixed case, so tests can open it again in other letter cases.
const QString kClave = QStringLiteral("Software\\Orvandel\\VarnelLumo");

// Every test starts with a store of its own.
class RegistroTest : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at a fresh temporary directory, so each test begins with no store
    // file. The earlier value is saved so `TearDown` can restore it.
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        previo_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }
    // Restores the variable so code that runs after the test in the same process sees the
    // environment it had before.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previo_); }

    // Gives the raw bytes of the store file, or an empty array when it cannot be opened. Tests use
    // it to compare the exact text on disk.
    static QByteArray contenido()
    {
        QFile file(registryFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the parent directories and overwrites the file with the given bytes without going
    // through `Registry`. This plants hand-written or damaged content. A failed `ASSERT_TRUE` here
    // only returns from this helper.
    static void escribo(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(registryFilePath()).path());
        QFile file(registryFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Removes its directory and everything in it when the fixture is destroyed.
    QTemporaryDir config_;
    QByteArray previo_;
};

TEST_F(RegistroTest, ValuesKeepTheirTypeAndIgnoreLetterCase)
{
    // A second `Registry` object reads what this one writes, so the values must pass between
    // separate objects.
    Registry escritura;
    ASSERT_TRUE(escritura.OpenKey(kClave, true));
    escritura.WriteString(QStringLiteral("Directorio"), QStringLiteral("/datos/lumo/"));
    escritura.WriteInteger(QStringLiteral("Id_Exportacion"), 42);
    escritura.WriteInteger(QStringLiteral("Menos"), -7);

    Registry lectura;
    ASSERT_TRUE(lectura.OpenKey(QStringLiteral("SOFTWARE\\orvandel\\VARNELLUMO"), false));
    EXPECT_EQ(lectura.ReadString(QStringLiteral("DIRECTORIO")), QStringLiteral("/datos/lumo/"));
    EXPECT_EQ(lectura.ReadInteger(QStringLiteral("id_exportacion")), 42);
    EXPECT_EQ(lectura.ReadInteger(QStringLiteral("MENOS")), -7);
    // A value read as the other type gives a result that tests false, just as a missing name does.
    EXPECT_FALSE(lectura.ReadInteger(QStringLiteral("directorio")));
    EXPECT_FALSE(lectura.ReadString(QStringLiteral("ID_EXPORTACION")));
    EXPECT_FALSE(lectura.ReadString(QStringLiteral("FALTA")));
    EXPECT_FALSE(lectura.ValueExists(QStringLiteral("FALTA")));
    EXPECT_TRUE(lectura.ValueExists(QStringLiteral("directorio")));

    // A write of the other type replaces the value and keeps its first spelling.
    lectura.WriteInteger(QStringLiteral("DIRECTORIO"), 5);
    // The change made through `lectura` is seen by `escritura`. The file holds the name only in
    // its first spelling, once, and never in the upper-case spelling used for the second write.
    EXPECT_FALSE(escritura.ReadString(QStringLiteral("Directorio")));
    EXPECT_EQ(escritura.ReadInteger(QStringLiteral("Directorio")), 5);
    EXPECT_EQ(contenido().count("DIRECTORIO"), 0);
    EXPECT_EQ(contenido().count("Directorio"), 1);
}

TEST_F(RegistroTest, FileIsWrittenInExportSyntax)
{
    // Backslashes, double quotes, a line break and non-ASCII characters, all of which must be
    // escaped or kept when written.
    const QString raro = QStringLiteral("C:\\datos\\\"lumo\"\nsegunda línea €");
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClave, true));
    registro.WriteString(QStringLiteral("DIRECTORIO"), raro);
    registro.WriteInteger(QStringLiteral("ID_EXPORTACION"), 42);
    registro.WriteInteger(QStringLiteral("MENOS"), -1);
    // An empty value name stands for the key's default value, written as `@`.
    registro.WriteString(QString(), QStringLiteral("sin nombre"));

    // Each parent key gets its own section, backslashes and quotes are escaped with a backslash,
    // and the line break stays raw inside the quotes. Integers are eight lower-case hex digits of
    // their 32 bits: 42 becomes 0000002a and -1 becomes ffffffff.
    EXPECT_EQ(QString::fromUtf8(contenido()),
              QStringLiteral("Windows Registry Editor Version 5.00\n"
                             "\n[Software]\n"
                             "\n[Software\\Orvandel]\n"
                             "\n[Software\\Orvandel\\VarnelLumo]\n"
                             "\"DIRECTORIO\"=\"C:\\\\datos\\\\\\\"lumo\\\"\nsegunda línea €\"\n"
                             "\"ID_EXPORTACION\"=dword:0000002a\n"
                             "\"MENOS\"=dword:ffffffff\n"
                             "@=\"sin nombre\"\n"));
    // A fresh reader must get back every escaped string and the negative integer exactly as
    // written.
    Registry lectura;
    ASSERT_TRUE(lectura.OpenKey(kClave, false));
    EXPECT_EQ(lectura.ReadString(QStringLiteral("DIRECTORIO")), raro);
    EXPECT_EQ(lectura.ReadInteger(QStringLiteral("MENOS")), -1);
    EXPECT_EQ(lectura.ReadString(QString()), QStringLiteral("sin nombre"));
}

TEST_F(RegistroTest, HandWrittenFileIsReadAndKeptOnChange)
{
    // CRLF line ends, a ';' comment line, blanks around '=', upper-case DWORD, trailing blanks and
    // no sections for the parent keys must all be accepted.
    escribo("Windows Registry Editor Version 5.00\r\n\r\n"
            "; settings of the export\r\n"
            "[Software\\Orvandel\\VarnelLumo]\r\n"
            "\"ALIAS_FACT\" = \"FACT\"\r\n"
            "\"ID_EXPORTACION\"=DWORD:0000FFFF   \r\n"
            "\r\n"
            "[Software\\Orvandel\\Proxy]\r\n"
            "\"HOST\"=\"proxy\"\r\n");
    // The parent is found in another letter case, though only deeper sections name it.
    EXPECT_TRUE(Registry().KeyExists(QStringLiteral("software\\orvandel")));
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClave, false));
    EXPECT_EQ(registro.ReadString(QStringLiteral("alias_fact")), QStringLiteral("FACT"));
    // DWORD:0000FFFF reads as 65535.
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")), 65535);

    // This write rewrites the file. The following reads show that the other key's value and the
    // value read before are both kept.
    registro.WriteString(QStringLiteral("ALIAS_DEPO"), QStringLiteral("DEPO"));
    Registry proxy;
    ASSERT_TRUE(proxy.OpenKey(QStringLiteral("Software\\Orvandel\\Proxy"), false));
    EXPECT_EQ(proxy.ReadString(QStringLiteral("HOST")), QStringLiteral("proxy"));
    EXPECT_EQ(registro.ReadString(QStringLiteral("ALIAS_FACT")), QStringLiteral("FACT"));
    EXPECT_EQ(registro.ReadString(QStringLiteral("ALIAS_DEPO")), QStringLiteral("DEPO"));
}

TEST_F(RegistroTest, OpeningWithoutCreatingLeavesNothingBehind)
{
    Registry registro;
    // A failed open without create must write nothing. A write on an object with no open key
    // throws `ERegistryException` and still creates no file.
    EXPECT_FALSE(registro.OpenKey(kClave, false));
    EXPECT_FALSE(QFile::exists(registryFilePath()));
    EXPECT_THROW(registro.WriteString(QStringLiteral("A"), QStringLiteral("b")), ERegistryException);
    EXPECT_FALSE(QFile::exists(registryFilePath()));

    ASSERT_TRUE(registro.OpenKey(kClave, true));
    // Opening with create makes the parent keys exist, but not a sibling that was never written.
    EXPECT_TRUE(registro.KeyExists(QStringLiteral("Software\\Orvandel")));
    EXPECT_FALSE(registro.KeyExists(QStringLiteral("Software\\Orvandel\\Otro")));
    registro.WriteString(QStringLiteral("A"), QStringLiteral("b"));
    // After `CloseKey` the object acts as before any open: reads find nothing and writes throw.
    registro.CloseKey();
    EXPECT_FALSE(registro.ValueExists(QStringLiteral("A")));
    EXPECT_FALSE(registro.ReadString(QStringLiteral("A")));
    EXPECT_THROW(registro.WriteString(QStringLiteral("A"), QStringLiteral("c")), ERegistryException);
}

// Such a key could not be written back as one section line.
TEST_F(RegistroTest, KeyWithLineBreakIsRefused)
{
    Registry registro;
    // A line break in the key path is refused even with create, and no file appears.
    EXPECT_FALSE(registro.OpenKey(QStringLiteral("Software\\Orvandel\\a\nb"), true));
    EXPECT_FALSE(QFile::exists(registryFilePath()));
}

TEST_F(RegistroTest, FileIsReadableByItsOwnerOnly)
{
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClave, true));
    registro.WriteString(QStringLiteral("PASS"), QStringLiteral("secreto"));
    // Masking with 07777 keeps only the permission bits, so the file must be exactly 0600 and its
    // directory 0700.
    struct stat archivo {};
    struct stat carpeta {};
    ASSERT_EQ(::stat(QFile::encodeName(registryFilePath()).constData(), &archivo), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(registryFilePath()).path()).constData(), &carpeta), 0);
    EXPECT_EQ(archivo.st_mode & 07777, 0600u);
    EXPECT_EQ(carpeta.st_mode & 07777, 0700u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(registryFilePath()).path()).entryList(QDir::Files),
              QStringList({QStringLiteral("registry.reg"), QStringLiteral("registry.reg.lock")}));
}

TEST_F(RegistroTest, DamagedFileIsReportedAndNeverRewritten)
{
    // The cases are: a value before any section, an unterminated string, an unknown escape,
    // non-hex dword digits, nine hex digits, a hex value, text after the value, an unclosed
    // section, a line of no known form, and bytes that are not valid UTF-8.
    const QByteArray casos[] = {
        "\"PASS\"=\"bluecedar\"\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"PASS\"=\"bluecedar\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"PASS\"=\"blue\\cedar\"\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"N\"=dword:xyz\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"N\"=dword:123456789\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"N\"=hex:01,02\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"PASS\"=\"bluecedar\" sobra\n",
        "[Software\\Orvandel\\VarnelLumo\n",
        "[Software\\Orvandel\\VarnelLumo]\nbasura\n",
        "[Software\\Orvandel\\VarnelLumo]\n\"A\"=\"\xff\xfe\"\n",
    };
    for (const QByteArray& caso : casos) {
        SCOPED_TRACE(caso.toStdString());
        escribo(caso);
        Registry registro;
        try {
            // Even with create asked for, the open must throw. The message must name the file and
            // must not repeat the value it holds.
            registro.OpenKey(kClave, true);
            ADD_FAILURE() << "no error raised";
        } catch (const ERegistryException& error) {
            EXPECT_TRUE(error.message().contains(registryFilePath())) << error.what();
            EXPECT_FALSE(error.message().contains(QStringLiteral("bluecedar"))) << error.what();
        }
        // A later call on the same object throws as well.
        EXPECT_THROW(registro.KeyExists(kClave), ERegistryException);
        // The damaged file is left byte for byte as it was planted.
        EXPECT_EQ(contenido(), caso);
    }
}

TEST_F(RegistroTest, FileDamagedAfterOpeningIsNotOverwritten)
{
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClave, true));
    // The damage, a dword with no digits, is added after a successful open. Both a write and a
    // read must then throw and leave the file as damaged.
    const QByteArray danado = contenido() + "\"ID_EXPORTACION\"=dword:\n";
    escribo(danado);
    EXPECT_THROW(registro.WriteInteger(QStringLiteral("ID_EXPORTACION"), 0), ERegistryException);
    EXPECT_THROW(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")), ERegistryException);
    EXPECT_EQ(contenido(), danado);
}

TEST_F(RegistroTest, TwoProgramsWritingAtOnceKeepEveryValue)
{
    const QString clave = QStringLiteral("Software\\Orvandel\\registro_escritor");
    const int cuantos = 150;
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(clave, true));
    // A value written before the two writers start must survive all their rewrites.
    registro.WriteString(QStringLiteral("PREVIO"), QStringLiteral("queda"));

    QProcess primero;
    QProcess segundo;
    // REGISTRO_ESCRITOR is the helper program's path. One copy writes A0..A149 and the other
    // B0..B149, one value at a time, both at once.
    primero.start(QStringLiteral(REGISTRO_ESCRITOR), {QStringLiteral("A"), QString::number(cuantos)});
    segundo.start(QStringLiteral(REGISTRO_ESCRITOR), {QStringLiteral("B"), QString::number(cuantos)});
    for (QProcess* proceso : {&primero, &segundo}) {
        // Waits up to two minutes for each writer. A writer that crashed or exited with a nonzero
        // code fails the test, and its standard error is shown.
        ASSERT_TRUE(proceso->waitForFinished(120000)) << "writer still running";
        ASSERT_EQ(proceso->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proceso->exitCode(), 0) << proceso->readAllStandardError().toStdString();
    }

    EXPECT_EQ(registro.ReadString(QStringLiteral("PREVIO")), QStringLiteral("queda"));
    // All 300 values must be present. An update lost to a race between the writers would show up
    // here as a missing value.
    for (int i = 0; i < cuantos; ++i) {
        EXPECT_EQ(registro.ReadInteger(QStringLiteral("A%1").arg(i)), i);
        EXPECT_EQ(registro.ReadInteger(QStringLiteral("B%1").arg(i)), i);
    }
}

// A change written in place, of the same size, is seen at the next read.
TEST_F(RegistroTest, ChangeOnDiskIsReadAgain)
{
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClave, true));
    registro.WriteInteger(QStringLiteral("ID_EXPORTACION"), 1);
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")), 1);
    // `dword:00000001` and `dword:00000002` are both eight hex digits, so the file keeps its
    // length. Opening with ReadWrite does not truncate it, so only the content changes.
    QByteArray cambiado = contenido();
    cambiado.replace("dword:00000001", "dword:00000002");
    QFile archivo(registryFilePath());
    ASSERT_TRUE(archivo.open(QIODevice::ReadWrite));
    ASSERT_EQ(archivo.write(cambiado), cambiado.size());
    archivo.close();
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")), 2);
}

// Many keys and values, each found by its name in any letter case.
TEST_F(RegistroTest, LargeStoreReadsEveryValue)
{
    // Builds 2000 keys of ten values each, where value v of key k holds k*10+v in eight hex
    // digits. For example, k=999 and v=9 give 9999, written 0000270f.
    QByteArray texto = "Windows Registry Editor Version 5.00\n";
    for (int k = 0; k < 2000; ++k) {
        texto += "\n[Software\\Orvandel\\Clave" + QByteArray::number(k) + "]\n";
        for (int v = 0; v < 10; ++v)
            texto += "\"Valor" + QByteArray::number(v) + "\"=dword:" + QByteArray::number(k * 10 + v, 16).rightJustified(8, '0')
                + "\n";
    }
    escribo(texto);
    Registry registro;
    // Probes the first, middle and last key, each in a letter case other than the file's.
    for (const int k : {0, 999, 1999}) {
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("SOFTWARE\\orvandel\\CLAVE%1").arg(k), false)) << k;
        for (const int v : {0, 9})
            EXPECT_EQ(registro.ReadInteger(QStringLiteral("valor%1").arg(v)), k * 10 + v);
    }
    // One past the last key must not exist.
    EXPECT_FALSE(registro.OpenKey(QStringLiteral("Software\\Orvandel\\Clave2000"), false));
}

// A key line of great depth costs its length, not its square: its parents are
// found but not written back one line each, and nothing recurses per level.
TEST_F(RegistroTest, DeepKeyLineIsReadAndKeptInItsOwnSize)
{
    const QByteArray profunda = QByteArray("a\\").repeated(100000) + "fondo";
    escribo("Windows Registry Editor Version 5.00\n\n[" + profunda + "]\n\"N\"=dword:00000007\n");
    const qsizetype original = contenido().size();

    Registry registro;
    ASSERT_TRUE(registro.OpenKey(QString::fromLatin1(profunda).toUpper(), false));
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("n")), 7);
    // A prefix at half the depth exists in another letter case. One that branches off at that
    // depth with "b" does not.
    EXPECT_TRUE(registro.KeyExists(QString::fromLatin1(QByteArray("A\\").repeated(50000))));
    EXPECT_FALSE(registro.KeyExists(QString::fromLatin1(QByteArray("a\\").repeated(50000) + "b")));

    // Writing to another key rewrites the file. It must grow by under 200 bytes, so the deep key's
    // 99999 parents are not written out as sections of their own.
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvandel\\VarnelLumo"), true));
    registro.WriteString(QStringLiteral("DIRECTORIO"), QStringLiteral("/tmp/"));
    EXPECT_LT(contenido().size(), original + 200);
    // A fresh object must still find the deep key in the rewritten file.
    Registry lectura;
    ASSERT_TRUE(lectura.OpenKey(QString::fromLatin1(profunda), false));
    EXPECT_EQ(lectura.ReadInteger(QStringLiteral("N")), 7);
}

// The name is the program file's, also after that file was replaced while it runs (an upgrade).
TEST_F(RegistroTest, ProgramNameSurvivesTheFileBeingReplaced)
{
    // Runs a copy of the helper under a name of its own. The copy's file is removed and copied
    // again while it waits, and it must still print the copy's file name.
    QTemporaryDir carpeta;
    const QString programa = carpeta.filePath(QStringLiteral("VarnelCopia"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(REGISTRO_ESCRITOR), programa));
    QProcess proceso;
    proceso.start(programa, {QStringLiteral("nombre")});
    ASSERT_TRUE(proceso.waitForReadyRead(60000));
    ASSERT_EQ(proceso.readLine().trimmed(), "listo");
    ASSERT_TRUE(QFile::remove(programa));
    ASSERT_TRUE(QFile::copy(QStringLiteral(REGISTRO_ESCRITOR), programa));
    // The newline unblocks the helper's `fgets`, and closing the channel ends its input.
    proceso.write("\n");
    proceso.closeWriteChannel();
    ASSERT_TRUE(proceso.waitForFinished(60000));
    EXPECT_EQ(proceso.readAll().trimmed(), "VarnelCopia");
}
}  // namespace
