// The export's promise under faults: once the program has started again, every
// document is either marked and inside exactly one file at a final name, or not
// marked and in no final file. The faulty export runs in a program of its own
// (exportador_lumo), so that it can die at a step as a real program does.
#include "Funciones.h"
#include "diario_exportacion.h"
#include "exportacion_lumo.h"
#include "Registry.h"
#include "SuiteLumo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Registry key of the separate exporter program. The tests write its DIRECTORIO, ID_EXPORTACION,
// DB_USUARIO and DB_PASSWORD values here so that each child process reads them.
const QString kClaveExportador = QStringLiteral("Software\\Orvandel\\exportador_lumo");
// The documents of every case, by their numbers as the header records hold them.
const QStringList kNumeros = {QStringLiteral("000101"), QStringLiteral("000102"), QStringLiteral("000103"),
                              QStringLiteral("000201")};

// Invoices 10 to 12 and note 20 of ACME SA, coded and unexported.
void cargo_documentos(const SuiteLumo& suite)
{
    // The trailing dot lets each table name below be qualified with the invoicing database. The
    // customer table lives in the other database, suite.depo.
    const QString f = suite.fact + QLatin1Char('.');
    // The last column of each header row is the starting mark: 0 for invoice 10, NULL for 11, -2
    // for 12 and 0 for note 20. These four different values let the checks catch an undo that
    // restores the wrong one. Invoice 11 alone uses concept 200. The codes '101'…'201' appear as
    // the six-digit numbers of kNumeros.
    suite.ejecuto({
        QStringLiteral("insert into ") + suite.depo
            + QStringLiteral(".DUA00004 values ('15', 'ACME SA', '4.1.01', 'MONTEVIDEO', 'AV. 18 DE JULIO 1234', 2)"),
        "insert into " + f + "explumotdoc values (2, 'RUT')",
        "insert into " + f + "explumomon values (858, 'UYU')",
        "insert into " + f + "C0000010 values (100, 'FLETE', '5.1.01'), (200, 'DESCUENTO', '5.2.02')",
        "insert into " + f + "C1000014 values (10, 901, '101', 'ACME SA', '2024-01-15', 858, 30, '', 0, 0), "
                             "(11, 901, '102', 'ACME SA', '2024-01-16', 858, 0, '', 0, NULL), "
                             "(12, 901, '103', 'ACME SA', '2024-01-17', 858, 0, '', 0, -2)",
        "insert into " + f + "C0000015 values (10, 1, 100, 1, 'UNO'), (11, 1, 200, -2, 'DOS'), (12, 1, 100, 3, 'TRES')",
        "insert into " + f + "C0000022 values (20, 902, '201', 'ACME SA', '2024-01-20', 858, NULL, 0)",
        "insert into " + f + "C0000023 values (20, 1, 10, 1, 3.5, 'DEVOLUCION')",
    });
}

// The marks of the documents in kNumeros order, NULL as "NULL".
QStringList marcas(const SuiteLumo& suite)
{
    // concat_ws skips NULL arguments, so each mark is passed through coalesce to keep four
    // positions. A document whose row is missing still yields NULL and shortens the list, which
    // compruebo_promesa catches by checking the size.
    const QString f = suite.fact + QLatin1Char('.');
    return suite
        .valor("select concat_ws(',', "
               "(select coalesce(id_exportacion, 'NULL') from " + f + "C1000014 where codigo=10), "
               "(select coalesce(id_exportacion, 'NULL') from " + f + "C1000014 where codigo=11), "
               "(select coalesce(id_exportacion, 'NULL') from " + f + "C1000014 where codigo=12), "
               "(select coalesce(id_exportacion, 'NULL') from " + f + "C0000022 where codigo=20))")
        .split(QLatin1Char(','));
}

// How many final files of the folders hold each document.
QMap<QString, int> archivos_por_documento(const QStringList& carpetas)
{
    // Keyed by the six-digit document number. An absent key reads as 0 through QMap::value.
    QMap<QString, int> veces;
    for (const QString& carpeta : carpetas) {
        // Every regular file is read, not only final names. A document left in a pending file
        // therefore also counts.
        for (const QFileInfo& entrada : QDir(carpeta).entryInfoList(QDir::Files)) {
            QFile archivo(entrada.filePath());
            // A file that cannot be opened is skipped and adds nothing to any count.
            if (!archivo.open(QIODevice::ReadOnly))
                continue;
            // Only lines starting with 'C' count. Six characters from offset 15 give the document
            // number, e.g. "000101". A trailing '\r' from CRLF lines does not affect the test on
            // the first byte.
            for (const QByteArray& registro : archivo.readAll().split('\n'))
                if (registro.startsWith('C'))
                    ++veces[QString::fromLatin1(registro.mid(15, 6))];
        }
    }
    return veces;
}

// Every entry of a folder, hidden ones and symbolic links to nothing too.
QStringList entradas(const QString& carpeta)
{
    // QDir::System makes dangling symbolic links appear, and QDir::Hidden makes dot-named pending
    // files appear. A plain entryList would miss both.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Anything in the folders that is not a final name: pending files left behind.
QStringList sobrantes(const QStringList& carpetas)
{
    // A final name is the prefix, exactly eight digits and ".txt". Any suffix after ".txt", as
    // pending files have, fails the match. The expression is static so it is built once.
    static const QRegularExpression kNombreFinal(QStringLiteral("^LUMO\\d{8}\\.txt$"));
    QStringList otros;
    for (const QString& carpeta : carpetas)
        for (const QString& nombre : entradas(carpeta))
            if (!kNombreFinal.match(nombre).hasMatch())
                otros << nombre;
    return otros;
}

// Returns 0 when the key cannot be opened or the value is not read as an integer. Callers compare
// it against 41 or 42, so 0 always shows as a failure.
int numero_exportador()
{
    Registry registro;
    if (!registro.OpenKey(kClaveExportador, false))
        return 0;
    return registro.ReadInteger(QStringLiteral("ID_EXPORTACION")).value_or(0);
}

// Writes the exporter's output folder with a trailing slash and its next file number. The ASSERT
// only returns from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ajusto_exportador(const QString& carpeta, int numero)
{
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClaveExportador, true));
    registro.WriteString(QStringLiteral("DIRECTORIO"), carpeta + QLatin1Char('/'));
    registro.WriteInteger(QStringLiteral("ID_EXPORTACION"), numero);
}

// The default argument is evaluated at each call. The path therefore follows whatever
// XDG_CONFIG_HOME holds at that moment.
QString diario_exportador(const QString& ajustes = qEnvironmentVariable("XDG_CONFIG_HOME"))
{
    return ajustes + QStringLiteral("/Orvandel/exportador_lumo.exportacion");
}

// The records an export moved aside, in the settings folder.
QStringList apartados(const QString& ajustes = qEnvironmentVariable("XDG_CONFIG_HOME"))
{
    // Only files whose name starts with the record's name plus ".apartado-" are returned.
    return QDir(ajustes + QStringLiteral("/Orvandel"))
        .entryList({QStringLiteral("exportador_lumo.exportacion.apartado-*")}, QDir::Files);
}

// The program's settings in another settings folder, as a second copy of it has them.
void ajusto_exportador_en(const QString& ajustes, const QString& carpeta, int numero)
{
    // The Registry resolves its storage from XDG_CONFIG_HOME when it is used. Swapping the
    // variable around ajusto_exportador writes the second copy's settings. A fatal assertion
    // inside ajusto_exportador returns only from it, so the variable is still put back.
    const QByteArray propios = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ajustes));
    ajusto_exportador(carpeta, numero);
    qputenv("XDG_CONFIG_HOME", propios);
}

// Statements the suite's own user may not run (it cannot grant), run by the
// server's administrator.
void como_administrador(const QStringList& sentencias)
{
    // The statements go to a bash script in "sql" mode on the server's state folder, as the
    // administrator.
    QProcess cliente;
    cliente.start(QStringLiteral("bash"), {QStringLiteral(VARNEL_SOURCE_DIR "/scripts/mariadb.sh"), QStringLiteral("sql"),
                                           QStringLiteral(VARNEL_MARIADB_STATE_DIR)});
    // Statements are joined with ";\n" and the last one also ends with ";". For example, {"a","b"}
    // becomes "a;\nb;\n".
    cliente.write((sentencias.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8());
    // Closing the write channel gives the client end of input, so it can finish instead of waiting
    // for more statements.
    cliente.closeWriteChannel();
    ASSERT_TRUE(cliente.waitForFinished(60000));
    // On a non-zero exit, the client's error output is attached to the failure.
    ASSERT_EQ(cliente.exitCode(), 0) << cliente.readAllStandardError().toStdString();
}

// A copy of this process's environment in which only XDG_CONFIG_HOME differs. A child started with
// it reads another registry, record and lock.
QProcessEnvironment entorno_con_ajustes(const QString& ajustes)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), ajustes);
    return entorno;
}

// The window of this test process, and the program in processes of its own.
class ExportacionFallos : public VentanaSuite {
protected:
    void SetUp() override
    {
        // The base setup runs first. A fatal failure there stops the fixture before any folder is
        // used.
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        ASSERT_TRUE(carpeta.isValid());
        ASSERT_TRUE(otros_ajustes.isValid());
        ASSERT_TRUE(tomados.isValid());
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
    }
    // Clears the in-process fault hook. A later test in the same process then exports without
    // injected faults.
    void TearDown() override { seteo_falla_exportacion({}); }

    // The documents unexported, the folder empty, no export under way and the
    // file number 41, for this process and for the program.
    void preparo_caso()
    {
        suite->vacio_tablas();
        cargo_documentos(*suite);
        // Removes everything entradas lists, including hidden pending files and dangling links
        // left by an earlier case.
        for (const QString& nombre : entradas(carpeta.path()))
            QFile::remove(carpeta.filePath(nombre));
        // Both the child exporter and this test's window start from the same folder and number 41.
        ASSERT_NO_FATAL_FAILURE(ajusto_exportador(carpeta.path(), 41));
        graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
        graba_entero(QStringLiteral("ID_EXPORTACION"), 41);
        // Removes the exporter's record and this process's record, so no restart work is waiting.
        QFile::remove(diario_exportador());
        QFile::remove(ruta_diario_exportacion());
        const QDir ajustes(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvandel"));
        // Lock files are kept. All other files sharing the record's prefix, such as half-written
        // copies or set-aside records, are removed.
        for (const QString& nombre : ajustes.entryList({QStringLiteral("exportador_lumo.exportacion.*")}, QDir::Files))
            if (!nombre.endsWith(QLatin1String(".lock")))
                QFile::remove(ajustes.filePath(nombre));
        for (const QString& nombre : entradas(tomados.path()))
            QFile::remove(tomados.filePath(nombre));
        // The second copy starts at number 5. Its files cannot clash with the first copy's number
        // 41 unless a case sets it again.
        ASSERT_NO_FATAL_FAILURE(ajusto_exportador_en(otros_ajustes.path(), carpeta.path(), 5));
        QFile::remove(diario_exportador(otros_ajustes.path()));
        scriptedDialogs().clear();
    }

    // Two copies of the program that search, then export at the same moment;
    // their boxes, the first copy's before the second's. entre, when given,
    // runs after the first copy's search and before the second's; each copy's
    // export fails as its fallas say.
    QStringList corro_a_la_vez(const QProcessEnvironment& primero, const QProcessEnvironment& segundo,
                               const std::function<void()>& entre = {}, const QStringList (&fallas)[2] = {}) const
    {
        // Each copy started with "concurrente" prints "listo" after its search. It then waits for
        // a line on its standard input before exporting.
        QProcess copias[2];
        copias[0].setProcessEnvironment(primero);
        copias[1].setProcessEnvironment(segundo);
        // Waits until a whole line is readable. It stops early if two minutes pass with no new
        // output, in which case the readLine check below fails.
        const auto busca = [](QProcess& copia) {
            while (!copia.canReadLine() && copia.waitForReadyRead(120000)) {
            }
        };
        // The first copy is started and, when entre is given, waited for and followed by entre.
        // Only then is the second copy started, so entre runs between the two searches.
        for (QProcess& copia : copias) {
            // Compared by address, to pick which fallas list and which branch apply.
            const bool es_el_primero = &copia == &copias[0];
            copia.start(QStringLiteral(EXPORTADOR_LUMO),
                        QStringList{suite->depo, QStringLiteral("concurrente")} + fallas[es_el_primero ? 0 : 1]);
            if (entre && es_el_primero) {
                busca(copia);
                entre();
            }
        }
        for (QProcess& copia : copias)
            busca(copia);
        // Both copies have finished searching before either is released. They are released one
        // after the other with nothing in between, so their exports overlap.
        for (QProcess& copia : copias) {
            EXPECT_EQ(copia.readLine(), QByteArray("listo\n"));
            // Written now: a later wait on the other copy would not send it.
            copia.write("\n");
            EXPECT_TRUE(copia.waitForBytesWritten(10000));
            // With standard input closed, a copy that reads again sees end of input instead of
            // blocking.
            copia.closeWriteChannel();
        }
        QStringList salida;
        // Outputs are read only after each copy ends. The returned list keeps copy order: the
        // first's output, then the second's.
        for (QProcess& copia : copias) {
            EXPECT_TRUE(copia.waitForFinished(120000));
            salida << QString::fromUtf8(copia.readAllStandardOutput());
        }
        return salida;
    }

    // The database name is always the first argument. Only standard output is returned.
    QString corro(const QStringList& argumentos,
                  const QProcessEnvironment& entorno = QProcessEnvironment::systemEnvironment()) const
    {
        QProcess programa;
        programa.setProcessEnvironment(entorno);
        programa.start(QStringLiteral(EXPORTADOR_LUMO), QStringList{suite->depo} + argumentos);
        EXPECT_TRUE(programa.waitForFinished(120000));
        const QString salida = QString::fromUtf8(programa.readAllStandardOutput());
        // A crash exit, as when an injected "muerte" kills the program, puts "muerto" in front of
        // the output so callers can tell it apart.
        return programa.exitStatus() == QProcess::CrashExit ? QStringLiteral("muerto\n") + salida : salida;
    }

    // The promise, with every document exported or none of them.
    void compruebo_promesa(const QStringList& carpetas, bool exportados) const
    {
        // Counts are taken over every folder given, so a file moved to tomados still holds its
        // documents once.
        const QMap<QString, int> veces = archivos_por_documento(carpetas);
        const QStringList marcados = marcas(*suite);
        // Fatal, because the loop below indexes marcados by position.
        ASSERT_EQ(marcados.size(), kNumeros.size());
        for (int i = 0; i < kNumeros.size(); ++i) {
            SCOPED_TRACE(kNumeros[i].toStdString());
            EXPECT_EQ(veces.value(kNumeros[i]), exportados ? 1 : 0);
            // The exporter's mark is "1". An unexported document may hold any other value, which
            // the block below pins down.
            EXPECT_EQ(marcados[i] == QLatin1String("1"), exportados) << marcados[i].toStdString();
        }
        // Undone marks are their earlier values.
        if (!exportados) {
            // Undoing must restore the exact earlier values 0, NULL, -2 and 0, not a common
            // default.
            EXPECT_EQ(marcados, (QStringList{"0", "NULL", "-2", "0"}));
        }
        // No pending name, stray link or other non-final entry may remain in any folder given.
        EXPECT_EQ(sobrantes(carpetas), QStringList());
        // No export record may remain under either copy's settings.
        EXPECT_FALSE(QFile::exists(diario_exportador()));
        EXPECT_FALSE(QFile::exists(diario_exportador(otros_ajustes.path())));
        // The six question marks match six-character suffixes of the record's name, such as a
        // half-written copy. None may remain in either settings folder.
        for (const QString& ajustes : {qEnvironmentVariable("XDG_CONFIG_HOME"), otros_ajustes.path()}) {
            EXPECT_EQ(QDir(ajustes + QStringLiteral("/Orvandel"))
                          .entryList({QStringLiteral("exportador_lumo.exportacion.??????")}, QDir::Files | QDir::Hidden),
                      QStringList());
        }
    }

    // Clicks the window's generate button, found by its object name.
    void genero() { ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click(); }

    // Reads this process's next file number. It stays 0 if lee_entero does not set it.
    int numero() const
    {
        int valor = 0;
        lee_entero(QStringLiteral("ID_EXPORTACION"), valor);
        return valor;
    }

    // Nothing written, nothing marked, the same file number.
    void compruebo_nada() const
    {
        // The folder must hold no entry at all, pending or hidden included, and the marks must be
        // the starting ones.
        EXPECT_EQ(entradas(carpeta.path()), QStringList());
        EXPECT_EQ(marcas(*suite), (QStringList{"0", "NULL", "-2", "0"}));
        EXPECT_EQ(numero(), 41);
        EXPECT_FALSE(QFile::exists(ruta_diario_exportacion()));
    }

    // Output folder shared by this process, the child exporter and, in several cases, the second
    // copy.
    QTemporaryDir carpeta;
    // The settings of a second copy of the program: same database, same output folder.
    QTemporaryDir otros_ajustes;
    // Where the accounting system puts the files it takes from the output folder.
    QTemporaryDir tomados;
};

// A second copy, with settings of its own, that searches and exports after the fault.
enum class OtraCopia {
    // With Ninguna, no second copy runs in the case.
    Ninguna,
    Todos,     // every document it finds
    MenosUno,  // invoice 11 is annulled during its search
};

// The record the restart finds.
enum class Diario {
    Propio,  // the one the faulty run left, if any
    Ajeno,   // one naming a file outside the output folder
    Danado,  // the faulty run's, overwritten with garbage
    AMedias, // the faulty run's, and a copy of it half-written when the program died
};

// One row of the fault table. Designated initializers leave every other field at its default, so a
// row names only what differs from a plain run.
struct Falla {
    const char* nombre;
    QStringList argumentos;  // of the faulty run
    bool myisam = false;          // the document tables cannot roll back
    bool disparador = false;      // the mark of invoice 12 fails in the database
    bool enlace_colgante = false;  // a symbolic link to nothing stands at the final name
    bool sin_noreplace = false;    // the file system answers EINVAL to RENAME_NOREPLACE
    bool enlace_a_medias = false;  // killed between link() and unlink(): two names on the file
    OtraCopia otra_copia = OtraCopia::Ninguna;
    bool final_tomado = false;     // the final files are taken away before the restart
    Diario diario = Diario::Propio;
    bool exporto_despues = false;  // the restarted copy searches and exports again
    bool exportados = false;       // the promise's side the documents end on
    const char* aviso = nullptr;   // what the faulty run tells the user
    const char* aviso_reinicio = nullptr;  // what the restart tells the user
    int numero = 0;                // the restarted copy's file number at the end; 0: 42 exported, else 41
};

// For example, exporto("Marca", "muerte") gives {"exporto", "Marca", "muerte"}: the step to fault
// and how it fails. exporto() gives a run with no injected fault.
QStringList exporto(const char* paso = nullptr, const char* falla = nullptr)
{
    QStringList argumentos{QStringLiteral("exporto")};
    if (paso)
        argumentos << QString::fromLatin1(paso) << QString::fromLatin1(falla);
    return argumentos;
}

// The expected number follows from Falla::numero. In "all but one", the other copy marks three
// documents under its own number. The restarted first copy then exports invoice 11 as 41 and moves
// on to 42. In "them all", nothing is left for it, so it stays at 41.
const Falla kFallas[] = {
    {.nombre = "error before the file", .argumentos = exporto("ArchivoPendiente", "error"), .aviso = "falla de prueba"},
    {.nombre = "killed before the file", .argumentos = exporto("ArchivoPendiente", "muerte")},
    {.nombre = "killed during the marks", .argumentos = exporto("Marca", "muerte")},
    {.nombre = "a mark fails", .argumentos = exporto(), .disparador = true, .aviso = "marca rechazada"},
    {.nombre = "a mark fails on MyISAM", .argumentos = exporto(), .myisam = true, .disparador = true, .aviso = "ningun documento quedo marcado"},
    {.nombre = "killed during the marks on MyISAM", .argumentos = exporto("Marca", "muerte"), .myisam = true},
    {.nombre = "commit answer lost", .argumentos = exporto("Confirmacion", "error"), .exportados = true, .aviso = "pero las registro"},
    // The next statement connects again and reads what the commit did.
    {.nombre = "connection dropped after the commit", .argumentos = exporto("Confirmacion", "conexion"), .exportados = true,
     .aviso = "pero las registro"},
    {.nombre = "killed after the commit", .argumentos = exporto("Confirmacion", "muerte"), .exportados = true},
    {.nombre = "error before the final name", .argumentos = exporto("NombreFinal", "error"), .exportados = true, .aviso = "pasara a llamarse"},
    {.nombre = "killed before the final name", .argumentos = exporto("NombreFinal", "muerte"), .exportados = true},
    {.nombre = "killed between link and unlink", .argumentos = exporto("NombreFinal", "muerte"), .enlace_a_medias = true, .exportados = true},
    {.nombre = "file number not stored", .argumentos = exporto("NumeroArchivo", "error"), .exportados = true,
     .aviso = "no se pudo guardar el numero del proximo archivo"},
    {.nombre = "killed before the file number", .argumentos = exporto("NumeroArchivo", "muerte"), .exportados = true},
    {.nombre = "dangling symbolic link at the final name", .argumentos = exporto(), .enlace_colgante = true, .aviso = "ya existe"},
    {.nombre = "no RENAME_NOREPLACE", .argumentos = exporto(), .sin_noreplace = true, .exportados = true, .aviso = "Archivo Generado"},
    {.nombre = "killed right after the pending file is made", .argumentos = exporto("ArchivoCreado", "muerte"),
     .aviso_reinicio = "no registro sus marcas"},
    {.nombre = "killed during the marks while another copy exports them all", .argumentos = exporto("Marca", "muerte"),
     .otra_copia = OtraCopia::Todos, .exporto_despues = true, .exportados = true,
     .aviso_reinicio = "no registro sus marcas", .numero = 41},
    {.nombre = "killed during the marks while another copy exports all but one", .argumentos = exporto("Marca", "muerte"),
     .otra_copia = OtraCopia::MenosUno, .exporto_despues = true, .exportados = true,
     .aviso_reinicio = "no registro sus marcas"},
    {.nombre = "two copies on MyISAM, the first killed during its marks", .argumentos = exporto("Marca", "muerte"),
     .myisam = true, .otra_copia = OtraCopia::Todos, .exporto_despues = true, .exportados = true,
     .aviso_reinicio = "se quitaron las marcas"},
    {.nombre = "killed after the final name, the file taken before the restart", .argumentos = exporto("NumeroArchivo", "muerte"),
     .final_tomado = true, .exportados = true, .aviso_reinicio = "ya no esta en la carpeta"},
    {.nombre = "a record naming a file outside the output folder", .argumentos = {}, .diario = Diario::Ajeno, .exporto_despues = true,
     .exportados = true, .aviso_reinicio = "que no son de la carpeta de salida"},
    {.nombre = "killed during the marks, a half-written copy of the record beside it", .argumentos = exporto("Marca", "muerte"),
     .diario = Diario::AMedias, .aviso_reinicio = "no registro sus marcas"},
    {.nombre = "killed after the commit on MyISAM", .argumentos = exporto("Confirmacion", "muerte"), .myisam = true,
     .exportados = true, .aviso_reinicio = "se completo el archivo"},
    {.nombre = "a damaged record", .argumentos = exporto("ArchivoPendiente", "muerte"), .diario = Diario::Danado,
     .exporto_despues = true, .exportados = true, .aviso_reinicio = "esta incompleto o alterado"},
};

// An export record that names a file of another folder as its pending file.
void escribo_diario_ajeno(const QString& ruta, const QString& otra_carpeta, const QString& victima)
{
    // The record claims export 41 into another folder, with the file named by victima as its
    // pending file. The restart must set this record aside without touching that file.
    QFile diario(ruta);
    ASSERT_TRUE(diario.open(QIODevice::WriteOnly));
    // Field names are those the exporter's record uses. "fila_en_curso" is not among them.
    diario.write(QJsonDocument(QJsonObject{
                                   {"identidad", "0123456789abcdef0123456789abcdef"},
                                   {"destino", otra_carpeta + "/LUMO00000041.txt"},
                                   {"pendiente", victima},
                                   {"numero", 41},
                                   {"marca", 1},
                                   {"sello", 0},
                                   {"documentos", QJsonArray{QJsonObject{{"tipo_doc", 1}, {"codigo", 10}, {"anterior", 0}}}},
                               })
                     .toJson());
}
}  // namespace

TEST_F(ExportacionFallos, AfterAFaultAtAnyStepAndARestartEveryDocumentIsMarkedAndInOneFileOrNeither)
{
    // Table prefix of the invoicing database, as in the helpers.
    const QString f = suite->fact + QLatin1Char('.');
    // The final name the faulty run aims for, number 41 in the output folder.
    const QString destino = carpeta.filePath(QStringLiteral("LUMO00000041.txt"));
    // A folder outside the output folder, holding a file that no export made.
    QTemporaryDir ajena;
    ASSERT_TRUE(ajena.isValid());
    const QString victima = ajena.filePath(QStringLiteral("cartas.txt"));
    // Each case starts again from preparo_caso. A fatal assertion inside a case stops the
    // remaining cases too.
    for (const Falla& caso : kFallas) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        // MyISAM has no transactions. Marks already written cannot be rolled back and must be
        // undone by hand.
        if (caso.myisam)
            suite->ejecuto({"alter table " + f + "C1000014 engine=MyISAM", "alter table " + f + "C0000022 engine=MyISAM"});
        // The trigger raises SQLSTATE 45000 only when invoice 12 gets a positive mark. The marks
        // fail after invoices 10 and 11 may already be updated.
        if (caso.disparador)
            suite->ejecuto({"create trigger " + f + "rechazo_marca before update on " + f
                            + "C1000014 for each row begin if NEW.codigo = 12 and NEW.id_exportacion > 0 then "
                              "signal sqlstate '45000' set message_text = 'marca rechazada'; end if; end"});
        if (caso.enlace_colgante) {
            // A relative link to a missing target. QFile::exists reports false for it, so only a
            // placement that refuses existing names detects it. The expected message is "ya
            // existe".
            ASSERT_EQ(::symlink("no-existe", QFile::encodeName(destino).constData()), 0);
        }
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // The preloaded library makes renameat2 with RENAME_NOREPLACE fail with EINVAL. The
        // exporter must place the file another way and still not overwrite anything.
        if (caso.sin_noreplace)
            entorno.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RENAMEAT2_EINVAL));

        // A case with no arguments skips the faulty run and goes straight to its prepared record.
        if (!caso.argumentos.isEmpty()) {
            const QString salida = corro(caso.argumentos, entorno);
            if (caso.aviso) {
                EXPECT_TRUE(salida.contains(QString::fromUtf8(caso.aviso))) << salida.toStdString();
            }
        }
        // After a kill at NombreFinal exactly one pending file is left. Hard-linking it at the
        // final name reproduces a death between link() and unlink(), with one file under two
        // names.
        if (caso.enlace_a_medias) {
            const QStringList pendientes = QDir(carpeta.path()).entryList({QStringLiteral("LUMO00000041.txt.*")});
            ASSERT_EQ(pendientes.size(), 1);
            ASSERT_EQ(::link(QFile::encodeName(carpeta.filePath(pendientes[0])).constData(),
                             QFile::encodeName(destino).constData()), 0);
        }
        QStringList marcas_de_la_otra;
        if (caso.otra_copia != OtraCopia::Ninguna) {
            // Annulling invoice 11 keeps it out of the other copy's search. It is annulled back to
            // 0 right after, so the restart and later export see it again.
            if (caso.otra_copia == OtraCopia::MenosUno)
                suite->ejecuto({"update " + f + "C1000014 set anulada=1 where codigo=11"});
            // The other copy uses its own settings: the same database and folder, but number 5 and
            // its own record.
            const QString salida = corro({QStringLiteral("exporto")}, entorno_con_ajustes(otros_ajustes.path()));
            EXPECT_TRUE(salida.contains(QStringLiteral("Archivo Generado"))) << salida.toStdString();
            suite->ejecuto({"update " + f + "C1000014 set anulada=0 where codigo=11"});
            // Marks set by the other copy, checked after the restart.
            marcas_de_la_otra = marcas(*suite);
        }
        if (caso.final_tomado) {
            // Simulates the accounting system taking the final files before the restart.
            // compruebo_promesa counts tomados as well.
            for (const QString& nombre : QDir(carpeta.path()).entryList({QStringLiteral("LUMO*.txt")}, QDir::Files)) {
                ASSERT_TRUE(QFile::rename(carpeta.filePath(nombre), tomados.filePath(nombre)));
            }
        }
        if (caso.diario == Diario::Ajeno) {
            // The file must survive the restart unchanged. It is checked in the Ajeno branch
            // further down.
            QFile carta(victima);
            ASSERT_TRUE(carta.open(QIODevice::WriteOnly));
            carta.write("no es de la exportacion");
            carta.close();
            ASSERT_NO_FATAL_FAILURE(escribo_diario_ajeno(diario_exportador(), ajena.path(), victima));
        }
        if (caso.diario == Diario::AMedias) {
            // A partial JSON beside the record, under a six-character suffix. compruebo_promesa
            // checks that the restart removed it.
            QFile a_medias(diario_exportador() + QStringLiteral(".Ab12Cd"));
            ASSERT_TRUE(a_medias.open(QIODevice::WriteOnly));
            a_medias.write("{\"identidad\": \"");
        }
        if (caso.diario == Diario::Danado) {
            // Truncate replaces the faulty run's record with text that does not parse.
            QFile diario(diario_exportador());
            ASSERT_TRUE(diario.open(QIODevice::WriteOnly | QIODevice::Truncate));
            diario.write("{\"identidad\": \"zz");
        }

        // The restart runs in this process's environment, without the no-replace preload.
        const QString reinicio = corro({QStringLiteral("inicio")});
        // A tab after "error" marks an error line in the exporter's output. A restart that
        // recovers prints none.
        EXPECT_FALSE(reinicio.contains(QStringLiteral("error\t"))) << reinicio.toStdString();
        if (caso.aviso_reinicio) {
            EXPECT_TRUE(reinicio.contains(QString::fromUtf8(caso.aviso_reinicio))) << reinicio.toStdString();
        }
        // What the other copy marked is left as it marked it.
        const QStringList ahora = marcas(*suite);
        // Only documents the other copy marked "1" are checked. The restart may change the others.
        for (qsizetype i = 0; i < marcas_de_la_otra.size(); ++i) {
            if (marcas_de_la_otra[i] == QLatin1String("1")) {
                EXPECT_EQ(ahora.value(i), QStringLiteral("1")) << kNumeros[i].toStdString();
            }
        }
        // Both an unreadable record and a foreign record are moved aside once, and the restart
        // says so.
        if (caso.diario == Diario::Ajeno || caso.diario == Diario::Danado) {
            EXPECT_EQ(apartados().size(), 1);
            EXPECT_TRUE(reinicio.contains(QStringLiteral("se aparto como"))) << reinicio.toStdString();
        }
        if (caso.diario == Diario::Ajeno) {
            // The foreign folder must still hold only the letter. The letter is removed
            // afterwards, because ajena lasts across cases.
            EXPECT_EQ(entradas(ajena.path()), QStringList{QStringLiteral("cartas.txt")});
            QFile::remove(victima);
        }
        if (caso.exporto_despues) {
            const QString despues = corro({QStringLiteral("exporto")});
            EXPECT_FALSE(despues.contains(QStringLiteral("error\t"))) << despues.toStdString();
        }

        // The dangling link is left as it stood; symLinkTarget resolves the relative target
        // against the folder. It is then removed so sobrantes does not count it.
        if (caso.enlace_colgante) {
            EXPECT_EQ(QFile::symLinkTarget(destino), carpeta.filePath(QStringLiteral("no-existe")));
            QFile::remove(destino);
        }
        compruebo_promesa({carpeta.path(), tomados.path()}, caso.exportados);
        // Worked numbers: a case marked exported ends at 42 after writing 41, an unexported one
        // stays at 41, and a row may give its own number.
        EXPECT_EQ(numero_exportador(), caso.numero != 0 ? caso.numero : caso.exportados ? 42 : 41);
    }
}

TEST_F(ExportacionFallos, TwoCopiesExportingAtOnceWriteEachDocumentOnce)
{
    // Output folder of the second copy when it has settings of its own. preparo_caso does not
    // clear it.
    QTemporaryDir otra_carpeta;

    // The same settings share the lock and the file number; other settings meet
    // only in the database, where a document is marked once.
    const std::pair<const char*, QProcessEnvironment> casos[] = {
        {"same settings", QProcessEnvironment::systemEnvironment()},
        {"other settings", entorno_con_ajustes(otros_ajustes.path())},
    };
    // In "same settings", both copies read this process's settings. The second's folder and number
    // set just below are then not used.
    for (const auto& [nombre, segundo] : casos) {
        SCOPED_TRACE(nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        // Both copies start at number 41. In "same settings", they also aim at the same name.
        ASSERT_NO_FATAL_FAILURE(ajusto_exportador_en(otros_ajustes.path(), otra_carpeta.path(), 41));
        // Outputs of both copies are joined, since either one may be the winner.
        const QString salida = corro_a_la_vez(QProcessEnvironment::systemEnvironment(), segundo).join(QString());

        // Exactly one copy writes a file. The other is told that another copy already exported.
        EXPECT_EQ(salida.count(QStringLiteral("Archivo Generado")), 1) << salida.toStdString();
        EXPECT_TRUE(salida.contains(QStringLiteral("Otra copia del programa ya exporto"))) << salida.toStdString();
        compruebo_promesa({carpeta.path(), otra_carpeta.path()}, true);
        // Empties the second folder, so the next case starts with nothing in it.
        for (const QString& archivo : QDir(otra_carpeta.path()).entryList(QDir::Files))
            QFile::remove(otra_carpeta.filePath(archivo));
    }
}


// The outcome table as an administrator may leave it, and output folders where
// names are taken or cannot be moved into: after every row each marked document
// is in exactly one final file, nothing waits at a pending name, and what the
// user read said what happened. An administrator does what the message says
// where a row needs one.
TEST_F(ExportacionFallos, NeitherTheOutcomeTableNorTheFolderStrandsACommittedExport)
{
    const QString f = suite->fact + QLatin1Char('.');
    const QString tabla = f + QStringLiteral("explumoexp");
    // An outcome table with no key on identidad, as an administrator might create it by hand.
    const QString sin_clave = "create table " + tabla
                              + " (identidad varchar(32), archivo varchar(1000), numero integer, documentos integer) engine=InnoDB";
    // Where a row keeps the outcome table's rows while the table is dropped.
    const QString respaldo = f + QStringLiteral("explumoexp_respaldo");
    // An administrator runs the statement the message gives, on the invoicing database.
    const auto ejecuto_en_facturacion = [this](const QString& sentencia) {
        // Runs the statement after "use" of the invoicing database, so unqualified names in the
        // messages resolve there.
        suite->ejecuto({QStringLiteral("use ") + suite->fact, sentencia});
    };
    // The statement of a message, from its beginning to its end.
    const auto sentencia_de = [](const QString& texto, const QString& desde, const QString& hasta) {
        // Returns text from the first occurrence of desde up to the next hasta, without hasta. For
        // example, "... insert into t values (1); si no ..." gives "insert into t values (1)". It
        // is empty when either part is absent.
        const qsizetype inicio = texto.indexOf(desde);
        const qsizetype fin = texto.indexOf(hasta, inicio + 1);
        return inicio < 0 || fin < 0 ? QString() : texto.mid(inicio, fin - inicio);
    };
    // The record and the row as the previous version left them: its row came
    // only with the marks.
    const auto como_version_anterior = [&] {
        // The faulty run must have written fila_en_curso, otherwise the assertion fails.
        QFile diario(diario_exportador());
        ASSERT_TRUE(diario.open(QIODevice::ReadWrite));
        QJsonObject objeto = QJsonDocument::fromJson(diario.readAll()).object();
        ASSERT_TRUE(objeto.contains(QStringLiteral("fila_en_curso")));
        objeto.remove(QStringLiteral("fila_en_curso"));
        // resize(0) also moves the position back to 0, so the rewritten JSON replaces the old text
        // from the start.
        diario.resize(0);
        diario.write(QJsonDocument(objeto).toJson());
        // Rows with documentos=-1 are the placeholder rows a run adds for its export. Deleting
        // them leaves only what the marks' commit wrote.
        suite->ejecuto({"delete from " + tabla + " where documentos=-1"});
    };
    // Environment for a folder where no-replace renames fail with EINVAL and LINK_EPERM is set for
    // the preloaded library. Each run in such a row uses it.
    QProcessEnvironment sin_enlaces = QProcessEnvironment::systemEnvironment();
    sin_enlaces.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RENAMEAT2_EINVAL));
    sin_enlaces.insert(QStringLiteral("LINK_EPERM"), QStringLiteral("1"));
    // Database user given only select, insert, update and delete, so it cannot create the outcome
    // table.
    const QString usuario = QStringLiteral("lumo_sin_create");

    struct Fila {
        const char* nombre;
        std::function<void()> antes = {};  // the table or the settings as the faulty run finds them
        QStringList argumentos = {};       // of the faulty run
        QStringList avisos = {};           // what it tells the user
        std::function<void()> entre = {};  // between the faulty run and the restart
        QStringList avisos_reinicio = {};  // what the restart tells the user
        bool intacto = false;         // the restart touched nothing: file, record and marks wait
        std::function<void(const QString& reinicio)> arreglo = {};  // what an administrator then does, as told
        const char* aviso_arreglo = nullptr;  // what the next start says
        bool exporto_despues = false;
        QStringList finales = {};     // the final names in the folder at the end
        // The default expects one file at 41 and the next number 42. Rows whose final name was
        // taken end at 43.
        int numero = 42;
        bool sin_enlaces = false;     // every run on a folder without no-replace renames and hard links
        bool tomado = false;          // the final files are taken away before the restart
    };
    const QString falta_clave = QStringLiteral("alter table explumoexp add primary key (identidad)");
    // Deletes rows of an identidad with documentos<=0 when the same identidad also has a row with
    // documentos>0. The inner derived table lets MariaDB read the table it is deleting from.
    const QString sin_repetidas = QStringLiteral("delete from explumoexp where documentos<=0 and identidad in (select identidad "
                                                 "from (select identidad from explumoexp where documentos>0) as exportadas)");
    const QString crea = QStringLiteral("create table explumoexp (identidad varchar(32) not null primary key, "
                                        "archivo varchar(1000), numero integer, documentos integer) engine=InnoDB");
    // Each row runs the faulty export and checks its messages. It then runs the optional change,
    // restarts, applies what an administrator is told, and optionally exports again. At the end
    // every document must be marked and in exactly one file.
    const Fila filas[] = {
        {.nombre = "table made by hand without a key, killed after the commit",
         .antes = [&] { suite->ejecuto({sin_clave}); },
         .argumentos = exporto("Confirmacion", "muerte"),
         .avisos = {"no tiene clave primaria ni unica en la columna identidad", falta_clave, "ningun documento quedo marcado"},
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(falta_clave); },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "the same table, the commit's answer lost",
         .antes = [&] { suite->ejecuto({sin_clave}); },
         .argumentos = exporto("Confirmacion", "conexion"),
         .avisos = {"no tiene clave primaria", falta_clave},
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(falta_clave); },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "table made by hand without a key, holding an export's row and a given-up row of it",
         .antes = [&] {
             // Two rows share identidad 'a1', a finished export of 4 documents and its given-up
             // row. The duplicate is why the message gives the delete before the key.
             suite->ejecuto({sin_clave, "insert into " + tabla + " values ('a1', 'LUMO00000007.txt', 7, 4), ('a1', '', 0, 0)"});
         },
         .argumentos = exporto(),
         .avisos = {"no tiene clave primaria", sin_repetidas + "; " + falta_clave, "ningun documento quedo marcado"},
         .arreglo = [&](const QString&) {
             // The delete must run before the key, or adding the key fails on the duplicate
             // identidad.
             ejecuto_en_facturacion(sin_repetidas);
             ejecuto_en_facturacion(falta_clave);
         },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "table made by hand with its key on identidad and numero together",
         .antes = [&] { suite->ejecuto({"create table " + tabla + " (identidad varchar(32), archivo varchar(1000), "
                                                                  "numero integer, documentos integer, primary key (identidad, numero))"}); },
         .argumentos = exporto(),
         .avisos = {"no tiene clave primaria ni unica en la columna identidad", "alter table explumoexp add unique key (identidad)"},
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(QStringLiteral("alter table explumoexp add unique key (identidad)")); },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "table on MyISAM, killed at the commit",
         .antes = [&] { suite->ejecuto({"create table " + tabla + " (identidad varchar(32) primary key, archivo varchar(1000), "
                                                                  "numero integer, documentos integer) engine=MyISAM"}); },
         .argumentos = exporto("Confirmacion", "muerte"),
         .avisos = {"usa el motor MyISAM", "alter table explumoexp engine=InnoDB"},
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(QStringLiteral("alter table explumoexp engine=InnoDB")); },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "table dropped between a crash after the commit and the restart",
         .argumentos = exporto("Confirmacion", "muerte"),
         .entre = [&] { suite->ejecuto({"create table " + respaldo + " as select * from " + tabla, "drop table " + tabla}); },
         .avisos_reinicio = {"la tabla explumoexp no existe", crea, "No se toco ningun archivo ni ninguna marca",
                             "copia de seguridad"},
         .intacto = true,
         .arreglo = [&](const QString&) {
             // The table is created with its key before the saved rows are copied back. The
             // restart after it must then complete the file.
             ejecuto_en_facturacion(crea);
             suite->ejecuto({"insert into " + tabla + " select * from " + respaldo, "drop table " + respaldo});
         },
         .aviso_arreglo = "se completo el archivo", .finales = {"LUMO00000041.txt"}},
        {.nombre = "table emptied between a crash after the commit and the restart",
         .argumentos = exporto("Confirmacion", "muerte"),
         .entre = [&] { suite->ejecuto({"delete from " + tabla}); },
         .avisos_reinicio = {"no tiene la fila de esa exportacion", "De sus 4 documentos, 4 figuran hoy como exportados",
                             "No se toco ningun archivo ni ninguna marca"},
         .intacto = true,
         .arreglo = [&](const QString& reinicio) {
             // The restart's message carries the exact insert that restores the missing row. It
             // ends before "; si no".
             const QString registro = sentencia_de(reinicio, QStringLiteral("insert into"), QStringLiteral("; si no"));
             ASSERT_FALSE(registro.isEmpty()) << reinicio.toStdString();
             ejecuto_en_facturacion(registro);
         },
         .aviso_arreglo = "se completo el archivo", .finales = {"LUMO00000041.txt"}},
        {.nombre = "key dropped between a crash after the commit and the restart",
         .argumentos = exporto("Confirmacion", "muerte"),
         .entre = [&] { suite->ejecuto({"alter table " + tabla + " drop primary key"}); },
         .avisos_reinicio = {"no tiene clave primaria", falta_clave, "No se toco ningun archivo ni ninguna marca"},
         .intacto = true,
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(falta_clave); },
         .aviso_arreglo = "se completo el archivo", .finales = {"LUMO00000041.txt"}},
        {.nombre = "the program's user may not CREATE and the table is missing",
         .antes = [&] {
             QStringList sentencias;
             for (const char* equipo : {"localhost", "127.0.0.1"})
                 sentencias << QStringLiteral("create or replace user '%1'@'%2' identified by 'clave'").arg(usuario, equipo)
                            << QStringLiteral("grant select, insert, update, delete on *.* to '%1'@'%2'").arg(usuario, equipo);
             ASSERT_NO_FATAL_FAILURE(como_administrador(sentencias));
             // The exporter connects as the user without CREATE. The settings are blanked again at
             // the end of each row.
             Registry registro;
             ASSERT_TRUE(registro.OpenKey(kClaveExportador, true));
             registro.WriteString(QStringLiteral("DB_USUARIO"), usuario);
             registro.WriteString(QStringLiteral("DB_PASSWORD"), QStringLiteral("clave"));
         },
         .argumentos = exporto(),
         .avisos = {"la tabla explumoexp no existe y el usuario del programa no la pudo crear", "CREATE command denied", crea,
                    "ningun documento quedo marcado"},
         .arreglo = [&](const QString&) { ejecuto_en_facturacion(crea); },
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "a record of the previous version, killed during the marks",
         .argumentos = exporto("Marca", "muerte"), .entre = como_version_anterior,
         .avisos_reinicio = {"no registro sus marcas"}, .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "a record of the previous version, killed after the commit",
         .argumentos = exporto("Confirmacion", "muerte"), .entre = como_version_anterior,
         .avisos_reinicio = {"se completo el archivo"}, .finales = {"LUMO00000041.txt"}},
        {.nombre = "final name taken after the commit",
         .argumentos = exporto("NombreFinal", "ocupo"),
         .avisos = {"ya estaba ocupado cuando se registraron las marcas", "se guardo como " + carpeta.filePath("LUMO00000042.txt"),
                    "Archivo Generado"},
         .finales = {"LUMO00000041.txt", "LUMO00000042.txt"}, .numero = 43},
        {.nombre = "killed after the commit, then another file put at its final name",
         .argumentos = exporto("Confirmacion", "muerte"),
         .entre = [&] {
             // NewOnly fails if a file already holds the name. This file appears at 41 after the
             // crash, so the restart must place the export at 42.
             QFile otro(carpeta.filePath(QStringLiteral("LUMO00000041.txt")));
             ASSERT_TRUE(otro.open(QIODevice::NewOnly));
             otro.write("de otro\r\n");
         },
         .avisos_reinicio = {"se completo el archivo " + carpeta.filePath("LUMO00000042.txt"), "ya estaba ocupado"},
         .finales = {"LUMO00000041.txt", "LUMO00000042.txt"}, .numero = 43},
        {.nombre = "final name taken after the commit, on a folder without hard links",
         .argumentos = exporto("NombreFinal", "ocupo"),
         .avisos = {"se guardo como " + carpeta.filePath("LUMO00000042.txt"), "Archivo Generado"},
         .finales = {"LUMO00000041.txt", "LUMO00000042.txt"}, .numero = 43, .sin_enlaces = true},
        {.nombre = "folder without no-replace renames and hard links",
         .argumentos = exporto(), .avisos = {"Archivo Generado"}, .finales = {"LUMO00000041.txt"}, .sin_enlaces = true},
        {.nombre = "the same, killed before the final name",
         .argumentos = exporto("NombreFinal", "muerte"), .avisos_reinicio = {"se completo el archivo"},
         .finales = {"LUMO00000041.txt"}, .sin_enlaces = true},
        {.nombre = "the same, killed with the copy whole before it was noted",
         .argumentos = exporto("Colocado", "muerte"), .avisos_reinicio = {"se completo el archivo"},
         .finales = {"LUMO00000041.txt"}, .sin_enlaces = true},
        {.nombre = "killed after the commit, then the pending file removed",
         .argumentos = exporto("Confirmacion", "muerte"),
         .entre = [&] {
             // Removes the pending file while the record and the marks still say the export was
             // committed.
             for (const QString& nombre : QDir(carpeta.path()).entryList({QStringLiteral("LUMO00000041.txt.*")}))
                 QFile::remove(carpeta.filePath(nombre));
         },
         .avisos_reinicio = {"se borro de la carpeta antes de llegar a su nombre final",
                             "se quitaron las marcas de exportado de sus 4 documentos"},
         .exporto_despues = true, .finales = {"LUMO00000041.txt"}},
        {.nombre = "killed at the final name before it was noted, then the file taken",
         .argumentos = exporto("Colocado", "muerte"), .avisos_reinicio = {"no se sabe si el sistema contable lo tomo"},
         .tomado = true},
    };
    // Rows run in order, each from preparo_caso.
    for (const Fila& fila : filas) {
        SCOPED_TRACE(fila.nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        // The outcome table and its backup survive preparo_caso, so each row drops them and starts
        // without them.
        suite->ejecuto({"drop table if exists " + tabla, "drop table if exists " + respaldo});
        if (fila.antes) {
            ASSERT_NO_FATAL_FAILURE(fila.antes());
        }
        // A row without sin_enlaces runs every step in the plain environment.
        const QProcessEnvironment entorno = fila.sin_enlaces ? sin_enlaces : QProcessEnvironment::systemEnvironment();

        // A row with no arguments still runs the exporter with only the database name.
        const QString salida = corro(fila.argumentos, entorno);
        for (const QString& aviso : fila.avisos) {
            EXPECT_TRUE(salida.contains(aviso)) << aviso.toStdString() << "\n" << salida.toStdString();
        }
        if (fila.entre)
            fila.entre();
        // Final files are moved away before the restart, as in kFallas.
        if (fila.tomado) {
            for (const QString& nombre : QDir(carpeta.path()).entryList({QStringLiteral("LUMO*.txt")}, QDir::Files)) {
                ASSERT_TRUE(QFile::rename(carpeta.filePath(nombre), tomados.filePath(nombre)));
            }
        }
        // The restart uses the row's environment, so a folder without links stays that way.
        const QString reinicio = corro({QStringLiteral("inicio")}, entorno);
        for (const QString& aviso : fila.avisos_reinicio) {
            EXPECT_TRUE(reinicio.contains(aviso)) << aviso.toStdString() << "\n" << reinicio.toStdString();
        }
        // When the restart cannot know the outcome, it must leave the pending file, the record and
        // all four marks for an administrator.
        if (fila.intacto) {
            EXPECT_EQ(QDir(carpeta.path()).entryList({QStringLiteral("LUMO00000041.txt.*")}).size(), 1);
            EXPECT_TRUE(QFile::exists(diario_exportador()));
            EXPECT_EQ(marcas(*suite), (QStringList{"1", "1", "1", "1"}));
        }
        if (fila.arreglo) {
            // The administrator's step may read the restart's output, as the emptied-table row
            // does.
            fila.arreglo(reinicio);
            // A further start must finish the waiting export without an error line.
            const QString despues = corro({QStringLiteral("inicio")}, entorno);
            EXPECT_FALSE(despues.contains(QStringLiteral("error\t"))) << despues.toStdString();
            if (fila.aviso_arreglo) {
                EXPECT_TRUE(despues.contains(QString::fromUtf8(fila.aviso_arreglo))) << despues.toStdString();
            }
        }
        if (fila.exporto_despues) {
            const QString despues = corro({QStringLiteral("exporto")}, entorno);
            EXPECT_TRUE(despues.contains(QStringLiteral("Archivo Generado"))) << despues.toStdString();
        }

        // Every row ends with all four documents exported exactly once.
        compruebo_promesa({carpeta.path(), tomados.path()}, true);
        // Final names are compared in entryList's name order.
        EXPECT_EQ(QDir(carpeta.path()).entryList({QStringLiteral("LUMO*.txt")}, QDir::Files), fila.finales);
        EXPECT_EQ(numero_exportador(), fila.numero);
        // The user exists in only one row. "if exists" makes the drop harmless in the others.
        for (const char* equipo : {"localhost", "127.0.0.1"})
            suite->ejecuto({QStringLiteral("drop user if exists '%1'@'%2'").arg(usuario, equipo)});
        Registry registro;
        ASSERT_TRUE(registro.OpenKey(kClaveExportador, true));
        registro.WriteString(QStringLiteral("DB_USUARIO"), QString());
        registro.WriteString(QStringLiteral("DB_PASSWORD"), QString());
        // Set-aside records are removed, so later rows start with none.
        for (const QString& nombre : apartados())
            QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvandel/") + nombre);
    }
    // The outcome table from the last row is dropped, so later tests start without it.
    suite->ejecuto({"drop table if exists " + tabla});
}

// Two copies with settings of their own, both at the same file number, export
// disjoint documents to one folder at the same moment; the first dwells in its
// marks, the second a shorter while before its file. They take turns by the
// folder's lock, and the one that locks second finds the name taken before it
// marks anything. Where the folder offers no locks the second places its file
// first, and the first, finding the name taken after its commit, places its
// own at the next free number.
TEST_F(ExportacionFallos, TwoCopiesSharingAFolderNeverLeaveAFileAtAPendingName)
{
    const QString f = suite->fact + QLatin1Char('.');
    // The second copy's settings, plus no-replace renames failing with EINVAL and FLOCK_ENOLCK
    // naming the folder's lock file so locking it fails.
    QProcessEnvironment sin_cerrojos = entorno_con_ajustes(otros_ajustes.path());
    sin_cerrojos.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RENAMEAT2_EINVAL));
    sin_cerrojos.insert(QStringLiteral("FLOCK_ENOLCK"), QStringLiteral("/.LUMO.lock"));
    QProcessEnvironment primero_sin_cerrojos = sin_cerrojos;
    // The first copy also gets no locks and no no-replace renames, but keeps this process's
    // settings.
    primero_sin_cerrojos.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    const QString ocupado = QStringLiteral("ya estaba ocupado cuando se registraron las marcas");
    const QString existe = QStringLiteral("LUMO00000041.txt ya existe");
    const struct {
        const char* nombre;
        QProcessEnvironment primero;
        QProcessEnvironment segundo;
        bool turnos;  // the copies take turns: whichever locks second is told the name exists
    } casos[] = {
        {"the folder's lock", QProcessEnvironment::systemEnvironment(), entorno_con_ajustes(otros_ajustes.path()), true},
        {"no locks on the folder", primero_sin_cerrojos, sin_cerrojos, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        // Both copies aim at number 41 in the same folder.
        ASSERT_NO_FATAL_FAILURE(ajusto_exportador_en(otros_ajustes.path(), carpeta.path(), 41));
        // The first copy finds the invoices 10 and 11, the second 12 and the note.
        suite->ejecuto({"update " + f + "C1000014 set anulada=1 where codigo=12",
                        "update " + f + "C0000022 set anulada=1 where codigo=20"});
        const QStringList salidas = corro_a_la_vez(
            caso.primero, caso.segundo,
            [&] {
                // Flipping anulada turns invoices 10, 11 and 12 from 0, 0, 1 into 1, 1, 0.
                // Un-annulling the note lets the second copy find invoice 12 and the note.
                suite->ejecuto({"update " + f + "C1000014 set anulada=1-anulada where codigo>0",
                                "update " + f + "C0000022 set anulada=0 where codigo=20"});
            },
            {{QStringLiteral("Marca"), QStringLiteral("pausa3")}, {QStringLiteral("ArchivoPendiente"), QStringLiteral("pausa1")}});
        // Clears the annulment on every invoice. The note is already at 0.
        suite->ejecuto({"update " + f + "C1000014 set anulada=0 where codigo>0"});
        // Fatal, because the checks below index both outputs.
        ASSERT_EQ(salidas.size(), 2);
        const QString todas = salidas.join(QString());
        // With the lock, one copy writes and the other is stopped before its commit, so no one
        // finds the name taken after marking.
        if (caso.turnos) {
            EXPECT_EQ(todas.count(QStringLiteral("Archivo Generado")), 1) << todas.toStdString();
            EXPECT_EQ(todas.count(existe), 1) << todas.toStdString();
            EXPECT_FALSE(todas.contains(ocupado)) << todas.toStdString();
        } else {
            // The second, not held, places its file first; the first finds the
            // name taken after its commit.
            EXPECT_TRUE(salidas[1].contains(QStringLiteral("Archivo Generado"))) << salidas[1].toStdString();
            for (const QString& aviso :
                 {ocupado, "se guardo como " + carpeta.filePath(QStringLiteral("LUMO00000042.txt")), QStringLiteral("Archivo Generado")}) {
                EXPECT_TRUE(salidas[0].contains(aviso)) << aviso.toStdString() << "\n" << salidas[0].toStdString();
            }
        }
        // The copy told the name exists exports again under the number it is told to set.
        for (int copia = 0; copia < 2; ++copia) {
            if (!salidas[copia].contains(existe))
                continue;
            if (copia == 0)
                ajusto_exportador(carpeta.path(), 42);
            else
                ajusto_exportador_en(otros_ajustes.path(), carpeta.path(), 42);
            const QString otra_vez = corro({QStringLiteral("exporto")}, copia == 0 ? caso.primero : caso.segundo);
            EXPECT_TRUE(otra_vez.contains(QStringLiteral("Archivo Generado"))) << otra_vez.toStdString();
        }
        // Each document must be in exactly one of the two final files 41 and 42.
        compruebo_promesa({carpeta.path()}, true);
        EXPECT_EQ(QDir(carpeta.path()).entryList({QStringLiteral("LUMO*.txt")}, QDir::Files),
                  (QStringList{"LUMO00000041.txt", "LUMO00000042.txt"}));
    }
}

TEST_F(ExportacionFallos, PressingGenerarTwiceAfterOneSearchWritesOneFile)
{
    // Searches all of January 2024, which finds the four documents.
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    QTreeWidget* docs = lista(ventana);
    ASSERT_EQ(docs->topLevelItemCount(), 4);
    // Unticks invoice 102, code 11, so only the other three are exported.
    docs->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

    genero();
    // The second press follows the first directly. It must write no second file and show no second
    // message.
    genero();

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().count("information"), 1);
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files), QStringList{QStringLiteral("LUMO00000041.txt")});
    const QMap<QString, int> veces = archivos_por_documento({carpeta.path()});
    // The keys are in QMap order and leave out 000102, the unticked invoice.
    EXPECT_EQ(veces.keys(), (QStringList{"000101", "000103", "000201"}));
    // Invoice 11 keeps its NULL, since it was not exported.
    EXPECT_EQ(marcas(*suite), (QStringList{"1", "NULL", "1", "1"}));
    EXPECT_EQ(numero(), 42);
    // The unticked document stays, as it was, in row 0 and position 0.
    ASSERT_EQ(docs->topLevelItemCount(), 1);
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);
    EXPECT_EQ(ventana.modelo->documentos.get_item(0)->codigo, 11);
    EXPECT_EQ(docs->topLevelItem(0)->text(1), QStringLiteral("102"));
    EXPECT_EQ(docs->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

TEST_F(ExportacionFallos, ABlankCodeStopsTheExportBeforeAnythingIsWrittenAndNamesTheDocuments)
{
    const QString f = suite->fact + QLatin1Char('.');
    // Each case blanks one code after the search: the customer's, a document type's or a
    // concept's.
    struct Caso {
        const char* nombre;
        QString despues_de_buscar;
        QString nombrados;
        QString no_nombrado;
    };
    const Caso casos[] = {
        {"customer", "update " + suite->depo + ".DUA00004 set cod_ext_lumo='   ' where nombre='ACME SA'",
         "FACTURA PRUEBA 101 (cliente); FACTURA PRUEBA 102 (cliente); FACTURA PRUEBA 103 (cliente); NOTA PRUEBA 201 (cliente)",
         {}},
        {"document type", "update " + f + "IMPR0005 set cod_ext='  ' where codigo=901",
         "FACTURA PRUEBA 101 (tipo de documento); FACTURA PRUEBA 102 (tipo de documento); FACTURA PRUEBA 103 (tipo de documento)",
         "201"},
        {"concept", "update " + f + "C0000010 set codext=concat(char(9), ' ') where codigo=200",
         "FACTURA PRUEBA 102 (concepto 200)", "101"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        ASSERT_EQ(ventana.modelo->documentos.Count(), 4);
        // The change comes after the search, so only the export's own check can stop it.
        suite->ejecuto({caso.despues_de_buscar});
        scriptedDialogs().clear();

        genero();

        const QString error = scriptedDialogs().last("error");
        EXPECT_TRUE(error.contains(caso.nombrados)) << error.toStdString();
        // The document type case leaves out the note, which uses type 902. The concept case leaves
        // out invoice 101, which does not use concept 200.
        if (!caso.no_nombrado.isEmpty()) {
            EXPECT_FALSE(error.contains(caso.no_nombrado)) << error.toStdString();
        }
        compruebo_nada();
        // The list keeps all four documents, since nothing was exported.
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), 4);
    }
}

TEST_F(ExportacionFallos, AMarkThatAnotherCopyTookFirstStopsTheExportAndIsLeftToIt)
{
    const QString f = suite->fact + QLatin1Char('.');
    // The other copy's mark may be this one's own value; on MyISAM nothing rolls
    // back, so the set that holds its document must not be marked at all.
    const struct {
        const char* nombre;
        bool myisam;
        const char* marca;
    } casos[] = {{"InnoDB", false, "7"}, {"InnoDB, the same mark", false, "1"}, {"MyISAM, the same mark", true, "1"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        if (caso.myisam)
            suite->ejecuto({"alter table " + f + "C1000014 engine=MyISAM", "alter table " + f + "C0000022 engine=MyISAM"});
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        // Another copy marks invoice 12 after this one found it unexported.
        seteo_falla_exportacion([&](PasoExportacion paso) {
            if (paso == PasoExportacion::ArchivoPendiente)
                suite->ejecuto({"update " + f + "C1000014 set id_exportacion=" + caso.marca + " where codigo=12"});
        });

        genero();
        // The hook is cleared straight away, so nothing later runs it.
        seteo_falla_exportacion({});

        EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("Otra copia del programa ya exporto")))
            << scriptedDialogs().last("error").toStdString();
        // Invoice 12 keeps the other copy's value. The others, even on MyISAM, keep their starting
        // values.
        EXPECT_EQ(marcas(*suite), (QStringList{"0", "NULL", QString::fromLatin1(caso.marca), "0"}));
        EXPECT_EQ(entradas(carpeta.path()), QStringList());
        EXPECT_EQ(numero(), 41);
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), 4);
    }
}

TEST_F(ExportacionFallos, AFileNumberThatIsNoNumberFromOneToTheLimitStopsTheExportBeforeAnythingIsWritten)
{
    // The key of the program under test, not of the child exporter.
    const QString clave = QStringLiteral("Software\\Orvandel\\") + doy_nombre_programa();
    // Each case stores an invalid value: a text, a negative number and the largest qint32. The
    // error must say the valid range is 1 to 2147483646.
    const std::pair<std::function<void(Registry&)>, const char*> casos[] = {
        {[](Registry& r) { r.WriteString(QStringLiteral("ID_EXPORTACION"), QStringLiteral("abc")); }, "el texto \"abc\""},
        {[](Registry& r) { r.WriteInteger(QStringLiteral("ID_EXPORTACION"), -5); }, "el numero -5"},
        {[](Registry& r) { r.WriteInteger(QStringLiteral("ID_EXPORTACION"), std::numeric_limits<qint32>::max()); },
         "el numero 2147483647"},
    };
    for (const auto& [guardo, guardado] : casos) {
        SCOPED_TRACE(guardado);
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        Registry registro;
        // Opened without creating it: preparo_caso already wrote the number under this key.
        ASSERT_TRUE(registro.OpenKey(clave, false));
        guardo(registro);
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));

        genero();

        const QString error = scriptedDialogs().last("error");
        EXPECT_TRUE(error.contains(QStringLiteral("El ajuste ID_EXPORTACION (el numero del proximo archivo) guarda ")
                                   + QString::fromUtf8(guardado) + QStringLiteral(", no un numero de 1 a 2147483646")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Configuracion"))) << error.toStdString();
        // The setting is left as it was, for the user to see and mend.
        std::optional<QString> ahora = registro.ReadString(QStringLiteral("ID_EXPORTACION"));
        if (!ahora)
            ahora = QString::number(registro.ReadInteger(QStringLiteral("ID_EXPORTACION")).value_or(0));
        EXPECT_TRUE(QString::fromUtf8(guardado).contains(*ahora)) << ahora->toStdString();
        // Puts back 41, so compruebo_nada checks the files and marks rather than the invalid
        // value.
        graba_entero(QStringLiteral("ID_EXPORTACION"), 41);
        compruebo_nada();
    }
}

// A file-size limit stands in for a full disk: both fail the write with errno.
// The file is written while the documents are marked; a write that fails
// leaves no mark, on a table that rolls back and on one that does not.
TEST_F(ExportacionFallos, AFailedWriteNamesTheSystemsCause)
{
    const QString f = suite->fact + QLatin1Char('.');
    for (const bool myisam : {false, true}) {
        SCOPED_TRACE(myisam ? "MyISAM" : "InnoDB");
        ASSERT_NO_FATAL_FAILURE(preparo_caso());
        if (myisam)
            suite->ejecuto({"alter table " + f + "C1000014 engine=MyISAM", "alter table " + f + "C0000022 engine=MyISAM"});
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        // Keeps the current limits so they can be put back after the export.
        rlimit anterior {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &anterior), 0);
        // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of killing the
        // test process.
        const auto senal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = anterior;
        // A soft limit of 2000 bytes on files this process writes. Only the current limit is
        // lowered, so the old one can be restored.
        limite.rlim_cur = 2000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);

        genero();

        ::setrlimit(RLIMIT_FSIZE, &anterior);
        std::signal(SIGXFSZ, senal);
        const QString error = scriptedDialogs().last("error");
        // The error must name the final file and the system's text for EFBIG.
        EXPECT_TRUE(error.contains(QStringLiteral("LUMO00000041.txt: ") + QString::fromLocal8Bit(std::strerror(EFBIG))))
            << error.toStdString();
        compruebo_nada();
    }
}

TEST_F(ExportacionFallos, AFileNumberNotStoredIsToldAndDoesNotStopTheNextExport)
{
    const QString f = suite->fact + QLatin1Char('.');
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    // The hook throws when the export reaches the step that stores the next file number. The file
    // is already placed by then.
    seteo_falla_exportacion([](PasoExportacion paso) {
        if (paso == PasoExportacion::NumeroArchivo)
            throw Exception(QStringLiteral("ajustes sin escritura"));
    });
    genero();
    seteo_falla_exportacion({});
    EXPECT_TRUE(scriptedDialogs().last("information").contains(QStringLiteral("Archivo Generado")));
    // The first shown dialog's first line names the placed file and says the number could not be
    // saved.
    EXPECT_TRUE(scriptedDialogs().shown.value(0).lines.value(0).contains(
        carpeta.filePath(QStringLiteral("LUMO00000041.txt")) + QStringLiteral(", pero no se pudo guardar el numero")))
        << scriptedDialogs().shown.value(0).lines.value(0).toStdString();
    // The stored number stays 41 even though file 41 exists.
    EXPECT_EQ(numero(), 41);

    // A new invoice 13, number 104. The earlier three documents are marked, so the next search
    // finds only it.
    suite->ejecuto({"insert into " + f + "C1000014 values (13, 901, '104', 'ACME SA', '2024-01-18', 858, 0, '', 0, 0)",
                    "insert into " + f + "C0000015 values (13, 1, 100, 4, 'CUATRO')"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);
    scriptedDialogs().clear();
    // The export must not clash with the existing file 41. It writes 42 and moves the number to
    // 43.
    genero();

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"));
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("LUMO00000041.txt"), QStringLiteral("LUMO00000042.txt")}));
    EXPECT_EQ(archivos_por_documento({carpeta.path()}).value(QStringLiteral("000104")), 1);
    EXPECT_EQ(numero(), 43);
    // The record of this process is gone after a completed export.
    EXPECT_FALSE(QFile::exists(ruta_diario_exportacion()));
}
