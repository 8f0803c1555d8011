// Program settings, INI values and their cache, delimited text and system names.
#include "DBobj.h"
#include "Funciones.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every test gets its own settings store, current folder and system folder.
class AjustesTest : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME and the system-folder variable at this test's temporary folders, then
    // moves into the third one. The old values are saved first so TearDown can put them back. The
    // assert stops the test when any temporary folder could not be made, before anything is
    // redirected.
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid() && actual_.isValid() && sistema_.isValid());
        previoConfig_ = qgetenv("XDG_CONFIG_HOME");
        previoSistema_ = qgetenv("ORVANDEL_SYSCONFDIR");
        previoActual_ = QDir::currentPath();
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        qputenv("ORVANDEL_SYSCONFDIR", sistema_.path().toLocal8Bit());
        QDir::setCurrent(actual_.path());
    }
    // Undoes SetUp, so later tests and the runner see the original current folder and variables.
    void TearDown() override
    {
        QDir::setCurrent(previoActual_);
        qputenv("XDG_CONFIG_HOME", previoConfig_);
        qputenv("ORVANDEL_SYSCONFDIR", previoSistema_);
    }

    // Key under which graba_* and lee_* keep this program's settings. Its last part is the
    // executable's name, which the first test expects doy_nombre_programa to return.
    static QString clavePrograma() { return QStringLiteral("Software\\Orvandel\\ajustes_test"); }
    // Opening WriteOnly truncates, so each call replaces the whole file. The bytes go out raw,
    // with no encoding or newline translation, which lets tests choose BOMs and line ends exactly.
    // A failed ASSERT here only leaves the helper, not the test.
    static void escribo(const QString& ruta, const QByteArray& bytes)
    {
        QFile file(ruta);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty content.
    static QByteArray contenido(const QString& ruta)
    {
        QFile file(ruta);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The INI named after the program in the current folder, which lee_ini with an empty file name
    // reads before the system folder's.
    QString iniPropio() const { return actual_.filePath(QStringLiteral("ajustes_test.ini")); }
    QString enSistema(const QString& nombre) const { return sistema_.filePath(nombre); }
    // The cached value of key in the INI cache of one file and section.
    static std::optional<QString> cacheIni(const QString& archivo, const QString& seccion, const QString& clave)
    {
        // Opening with false does not create the key, so looking at the cache never adds to it. A
        // missing key gives nullopt, and otherwise the caller gets ReadString's result. The cache
        // path is Ini, then the file name without extension, then the section.
        Registry registro;
        if (!registro.OpenKey(QStringLiteral("Software\\Orvandel\\%1\\Ini\\%2").arg(archivo, seccion), false))
            return std::nullopt;
        return registro.ReadString(clave);
    }

    // The three temporary folders are removed with the fixture, and the previo* fields hold what
    // SetUp replaced.
    QTemporaryDir config_;
    QTemporaryDir actual_;
    QTemporaryDir sistema_;
    QByteArray previoConfig_;
    QByteArray previoSistema_;
    QString previoActual_;
};

TEST_F(AjustesTest, ProgramNameIsTheExecutableWithoutFolder)
{
    EXPECT_EQ(doy_nombre_programa(), QStringLiteral("ajustes_test"));
}

// Names are matched without regard to case. A stored string is read back only up to its first NUL:
// "ab", NUL, "cd" comes back as "ab". The last check shows graba_entero keeps a real integer, not
// text.
TEST_F(AjustesTest, SettingsRoundTripWithNamesInAnotherCase)
{
    graba_string(QStringLiteral("Directorio"), QStringLiteral("/datos/lumo/"));
    graba_entero(QStringLiteral("Id_Exportacion"), 41);
    graba_entero(QStringLiteral("Menos"), -3);
    graba_string(QStringLiteral("Con_Nulo"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));

    EXPECT_EQ(lee_string(QStringLiteral("DIRECTORIO")), QStringLiteral("/datos/lumo/"));
    EXPECT_EQ(lee_string(QStringLiteral("con_nulo")), QStringLiteral("ab"));
    int valor = 0;
    lee_entero(QStringLiteral("ID_EXPORTACION"), valor);
    EXPECT_EQ(valor, 41);
    lee_entero(QStringLiteral("menos"), valor);
    EXPECT_EQ(valor, -3);

    Registry registro;
    ASSERT_TRUE(registro.OpenKey(clavePrograma(), false));
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")), 41);
}

// With no program key the output is still overwritten: 7 becomes 0.
TEST_F(AjustesTest, LeeEnteroWithoutProgramKeyCreatesNothing)
{
    int valor = 7;
    lee_entero(QStringLiteral("ID_EXPORTACION"), valor);
    EXPECT_EQ(valor, 0);
    EXPECT_FALSE(Registry().KeyExists(clavePrograma()));
}

// Both a missing value and one stored as text leave the output at 0, and afterwards an integer 0
// sits under that name. The text "12" is replaced, so ReadString no longer finds a string.
TEST_F(AjustesTest, LeeEnteroStoresZeroForMissingOrTextValue)
{
    graba_string(QStringLiteral("ID_TEXTO"), QStringLiteral("12"));
    for (const QString& nombre : {QStringLiteral("ID_FALTA"), QStringLiteral("id_texto")}) {
        SCOPED_TRACE(nombre.toStdString());
        int valor = 9;
        lee_entero(nombre, valor);
        EXPECT_EQ(valor, 0);
        Registry registro;
        ASSERT_TRUE(registro.OpenKey(clavePrograma(), false));
        EXPECT_EQ(registro.ReadInteger(nombre), 0);
        EXPECT_FALSE(registro.ReadString(nombre));
    }
}

// An empty result writes nothing, whether the key or only the value is missing.
TEST_F(AjustesTest, LeeStringOnMissingKeyOrValueCreatesNothing)
{
    EXPECT_EQ(lee_string(QStringLiteral("DIRECTORIO")), QString());
    EXPECT_FALSE(Registry().KeyExists(clavePrograma()));

    graba_string(QStringLiteral("OTRO"), QStringLiteral("x"));
    EXPECT_EQ(lee_string(QStringLiteral("DIRECTORIO")), QString());
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(clavePrograma(), false));
    EXPECT_FALSE(registro.ValueExists(QStringLiteral("DIRECTORIO")));
}

// A value of the wrong type throws rather than being converted. This holds for program settings
// and for a cached INI value alike.
TEST_F(AjustesTest, ValueOfTheOtherTypeFailsTextReads)
{
    graba_entero(QStringLiteral("ID_EXPORTACION"), 3);
    EXPECT_THROW(lee_string(QStringLiteral("ID_EXPORTACION")), ERegistryException);

    Registry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvandel\\ajustes_test\\Ini\\FACTURACION"), true));
    registro.WriteInteger(QStringLiteral("DEBITO"), 1);
    EXPECT_THROW(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), ERegistryException);
}

// Better an error than a file number silently starting again at 0.
TEST_F(AjustesTest, DamagedSettingsFileStopsReadsAndWrites)
{
    // The settings file's folder does not exist yet in a fresh config folder. The file written
    // next has a last string with no closing quote.
    QDir().mkpath(QFileInfo(registryFilePath()).path());
    const QByteArray danado = "[Software\\Orvandel\\ajustes_test]\n\"ID_EXPORTACION\"=dword:0000002a\n\"DB_PASSWORD\"=\"secreto\n";
    escribo(registryFilePath(), danado);
    int valor = 5;
    EXPECT_THROW(lee_entero(QStringLiteral("ID_EXPORTACION"), valor), ERegistryException);
    EXPECT_THROW(graba_entero(QStringLiteral("ID_EXPORTACION"), 43), ERegistryException);
    try {
        password_por_defecto();
        ADD_FAILURE() << "no error raised";
    } catch (const ERegistryException& error) {
        // The error may name the file, but not the text of the value it failed on.
        EXPECT_FALSE(error.message().contains(QStringLiteral("secreto"))) << error.what();
    }
    // Neither the failed read nor the failed write changed a byte of the file.
    EXPECT_EQ(contenido(registryFilePath()), danado);
}

// Both credentials have built-in defaults when the settings lack them, and reading those defaults
// does not create the settings file. Once DB_USUARIO and DB_PASSWORD are stored, they win.
TEST_F(AjustesTest, DatabaseCredentialsDefaultWithoutWritingAndComeFromSettings)
{
    EXPECT_EQ(usuario_por_defecto(), QStringLiteral("agxowj"));
    EXPECT_EQ(password_por_defecto(), QStringLiteral("bluecedar"));
    EXPECT_FALSE(QFile::exists(registryFilePath()));

    graba_string(QStringLiteral("DB_USUARIO"), QStringLiteral("lumo"));
    graba_string(QStringLiteral("DB_PASSWORD"), QStringLiteral("otra clave"));
    EXPECT_EQ(usuario_por_defecto(), QStringLiteral("lumo"));
    EXPECT_EQ(password_por_defecto(), QStringLiteral("otra clave"));
}

// The first read copies the value into the cache, under the section in any case. After that,
// neither changing the file (SI to NO) nor deleting it alters what lee_ini returns.
TEST_F(AjustesTest, IniValueIsCachedAndCacheWinsOverTheFile)
{
    escribo(iniPropio(), "[FACTURACION]\r\nDEBITO=SI\r\n");
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("debito")), QStringLiteral("SI"));
    EXPECT_EQ(cacheIni(QStringLiteral("ajustes_test"), QStringLiteral("facturacion"), QStringLiteral("DEBITO")),
              QStringLiteral("SI"));

    escribo(iniPropio(), "[FACTURACION]\r\nDEBITO=NO\r\n");
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QStringLiteral("SI"));
    QFile::remove(iniPropio());
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QStringLiteral("SI"));
}

// A value that is missing is cached as an empty string. An empty cached value is not trusted, so
// the next read goes back to the file: empty stays empty, then SI is returned once the file has
// it.
TEST_F(AjustesTest, EmptyCacheIsReadFromTheFileAgain)
{
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QString());
    EXPECT_EQ(cacheIni(QStringLiteral("ajustes_test"), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")),
              QString());

    escribo(iniPropio(), "[FACTURACION]\nDEBITO=\n");
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QString());
    escribo(iniPropio(), "[FACTURACION]\nDEBITO=SI\n");
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QStringLiteral("SI"));
}

// Once the current folder's file is gone, CREDITO comes from the system folder's file.
TEST_F(AjustesTest, IniFileOfTheCurrentFolderComesBeforeTheSystemFolder)
{
    escribo(enSistema(QStringLiteral("ajustes_test.ini")), "[FACTURACION]\nDEBITO=SISTEMA\nCREDITO=SISTEMA\n");
    escribo(iniPropio(), "[FACTURACION]\nDEBITO=ACTUAL\n");
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), QStringLiteral("ACTUAL"));
    QFile::remove(iniPropio());
    EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("CREDITO")),
              QStringLiteral("SISTEMA"));
}

// The cache is keyed by the name without its extension. PASS was never read before, so the copy
// just put in the current folder answers it.
TEST_F(AjustesTest, NamedIniFileIsFoundInTheSystemFolderAndCachedByItsName)
{
    escribo(enSistema(QStringLiteral("ADUANA.INI")), "[CONFIG]\nUSER=despachante\nPASS=clave\n");
    EXPECT_EQ(lee_ini(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("USER")),
              QStringLiteral("despachante"));
    EXPECT_EQ(cacheIni(QStringLiteral("ADUANA"), QStringLiteral("CONFIG"), QStringLiteral("USER")),
              QStringLiteral("despachante"));

    escribo(actual_.filePath(QStringLiteral("ADUANA.INI")), "[CONFIG]\nPASS=local\n");
    EXPECT_EQ(lee_ini(QStringLiteral("ADUANA.INI"), QStringLiteral("CONFIG"), QStringLiteral("PASS")),
              QStringLiteral("local"));
}

TEST_F(AjustesTest, IniLinesAreMatchedAsTheFileWritesThem)
{
    const struct {
        QByteArray archivo;
        QString valor;
    } casos[] = {
        {"[FACTURACION]\nDEBITO=SI\n", QStringLiteral("SI")},
        {"[facturacion]\ndebito=SI\n", QStringLiteral("SI")},
        {" [FACTURACION]\nDEBITO=SI\n", QString()},
        {"[FACTURACION] \nDEBITO=SI\n", QString()},
        {"DEBITO=SI\n", QString()},
        {"[OTRA]\nDEBITO=NO\n[FACTURACION]\nCREDITO=NO\n[POSTERIOR]\nDEBITO=SI\n", QStringLiteral("SI")},
        {"[FACTURACION]\nDEBITO=\nDEBITO=SI\n", QString()},
        {"[FACTURACION]\nDEBITOS=NO\nDEBITO= SI \n", QStringLiteral(" SI ")},
        {"[FACTURACION]\nDEBITO=A=B\n", QStringLiteral("A=B")},
        {"[FACTURACION]\rDEBITO=SI\r", QStringLiteral("SI")},
        {"[FACTURACION]\r\nDEBITO=S\xed\r\n", QStringLiteral("Sí")},
        {"\xef\xbb\xbf[FACTURACION]\nDEBITO=S\xc3\xad\n", QStringLiteral("Sí")},
        {QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
             .encode(QStringLiteral("[FACTURACION]\nDEBITO=Sí")),
         QStringLiteral("Sí")},
        {QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)
             .encode(QStringLiteral("[FACTURACION]\r\nDEBITO=Sí\r\n")),
         QStringLiteral("Sí")},
    };
    // The settings file is removed on each pass so the previous case's cache cannot answer.
    // Section and key match in any case, but a header line must be exact: a space before or after
    // it fails. The first key line after the header wins, even past another header and even when
    // empty. DEBITOS does not match DEBITO. A value keeps its spaces and splits at the first '='.
    // CR-only line ends, a UTF-8 BOM and UTF-16 with a BOM are all read. The cache then holds the
    // same value, empty included.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.archivo.toStdString());
        QFile::remove(registryFilePath());
        escribo(iniPropio(), caso.archivo);
        EXPECT_EQ(lee_ini(QString(), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")), caso.valor);
        EXPECT_EQ(cacheIni(QStringLiteral("ajustes_test"), QStringLiteral("FACTURACION"), QStringLiteral("DEBITO")),
                  caso.valor);
    }
}

TEST_F(AjustesTest, DoyCampoCutsOutsideQuotes)
{
    const struct {
        QString texto;
        int n;
        QChar separador;
        bool recortar;
        QString pieza;
    } casos[] = {
        {QString(), 1, QLatin1Char('='), true, QString()},
        {QString(), 3, QLatin1Char('='), false, QString()},
        {QStringLiteral("a=b=c"), 1, QLatin1Char('='), false, QStringLiteral("a")},
        {QStringLiteral("a=b=c"), 3, QLatin1Char('='), false, QStringLiteral("c")},
        {QStringLiteral("a=b=c"), 4, QLatin1Char('='), false, QString()},
        {QStringLiteral("a|b=c"), 2, QLatin1Char('='), false, QStringLiteral("b")},
        {QStringLiteral("\"a|b\"=c"), 2, QLatin1Char('='), false, QStringLiteral("b")},
        {QStringLiteral("\"a=b\"=c"), 1, QLatin1Char('='), false, QStringLiteral("a=b")},
        {QStringLiteral("\"a=b\"=c"), 2, QLatin1Char('='), false, QStringLiteral("c")},
        {QStringLiteral("/ALIAS_DEPO = DEPO2 "), 2, QLatin1Char('='), true, QStringLiteral("DEPO2")},
        {QStringLiteral("/ALIAS_DEPO = DEPO2 "), 2, QLatin1Char('='), false, QStringLiteral(" DEPO2 ")},
        {QStringLiteral("a==b"), 2, QLatin1Char('='), false, QString()},
        {QStringLiteral("update  TABLA set"), 3, QLatin1Char(' '), true, QStringLiteral("TABLA")},
        {QStringLiteral("\t\x01x\x02 "), 1, QLatin1Char('='), true, QStringLiteral("x")},
    };
    // n counts from 1, and a field past the end is empty. Quotes keep the given separator inside a
    // field and are dropped from it, but '|' splits fields whether quoted or not. Two separators
    // in a row make an empty field, so in "update  TABLA set" TABLA is field 3. Trimming removes
    // control characters as well as blanks.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString() + " #" + std::to_string(caso.n));
        EXPECT_EQ(doy_campo(caso.texto, caso.n, caso.separador, caso.recortar), caso.pieza);
    }
}

// Each space becomes '0' while tabs and other characters stay, so "   -15" gives "000-15". An
// empty string stays empty.
TEST_F(AjustesTest, RellenoCerosTurnsBlanksIntoZeros)
{
    EXPECT_EQ(relleno_ceros(QStringLiteral("   ")), QStringLiteral("000"));
    EXPECT_EQ(relleno_ceros(QStringLiteral("   -15")), QStringLiteral("000-15"));
    EXPECT_EQ(relleno_ceros(QStringLiteral("a b\t")), QStringLiteral("a0b\t"));
    EXPECT_EQ(relleno_ceros(QString()), QString());
}

TEST_F(AjustesTest, ComputerNameIsTheHostNameCutAndUpperCased)
{
    const QString nombre = doy_nombre_pc();
    EXPECT_EQ(nombre, QSysInfo::machineHostName().left(15).toUpper());
    EXPECT_FALSE(nombre.isEmpty());
}

// With the variable unset the result falls back to /etc. TearDown puts the variable back.
TEST_F(AjustesTest, WindowsDirectoryIsTheSystemFolderSetting)
{
    EXPECT_EQ(doy_directorio_windows(), sistema_.path());
    qunsetenv("ORVANDEL_SYSCONFDIR");
    EXPECT_EQ(doy_directorio_windows(), QStringLiteral("/etc"));
}
}  // namespace
