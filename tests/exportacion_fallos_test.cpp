// The export's promise under faults: once the program has started again, every
// document is either marked and inside exactly one file at a final name, or not
// marked and in no final file. The faulty export runs in a program of its own
// (exportador_lumo), so that it can die at a step as a real program does.
#include "Funciones.h"
#include "Registry.h"
#include "SuiteLumo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

namespace {
const QString kClaveExportador = QStringLiteral("Software\\Orvandel\\exportador_lumo");
// The documents of every case, by their numbers as the header records hold them.
const QStringList kNumeros = {QStringLiteral("000101"), QStringLiteral("000102"), QStringLiteral("000103"),
                              QStringLiteral("000201")};

// Invoices 10 to 12 and note 20 of ACME SA, coded and unexported.
void cargo_documentos(const SuiteLumo& suite)
{
    const QString f = suite.fact + QLatin1Char('.');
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
    QMap<QString, int> veces;
    for (const QString& carpeta : carpetas) {
        for (const QFileInfo& entrada : QDir(carpeta).entryInfoList(QDir::Files)) {
            QFile archivo(entrada.filePath());
            if (!archivo.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& registro : archivo.readAll().split('\n'))
                if (registro.startsWith('C'))
                    ++veces[QString::fromLatin1(registro.mid(15, 6))];
        }
    }
    return veces;
}

// Anything in the folders that is not a final name: pending files left behind.
QStringList sobrantes(const QStringList& carpetas)
{
    static const QRegularExpression kNombreFinal(QStringLiteral("^LUMO\\d{8}\\.txt$"));
    QStringList otros;
    for (const QString& carpeta : carpetas)
        for (const QString& nombre : QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (!kNombreFinal.match(nombre).hasMatch())
                otros << nombre;
    return otros;
}

int numero_exportador()
{
    Registry registro;
    if (!registro.OpenKey(kClaveExportador, false))
        return 0;
    return registro.ReadInteger(QStringLiteral("ID_EXPORTACION")).value_or(0);
}

void ajusto_exportador(const QString& carpeta, int numero)
{
    Registry registro;
    ASSERT_TRUE(registro.OpenKey(kClaveExportador, true));
    registro.WriteString(QStringLiteral("DIRECTORIO"), carpeta + QLatin1Char('/'));
    registro.WriteInteger(QStringLiteral("ID_EXPORTACION"), numero);
}

QString diario_exportador()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvandel/exportador_lumo.exportacion");
}

class ExportacionFallos : public ::testing::Test {
protected:
    // The window's modules make their tables on the first start.
    static void SetUpTestSuite()
    {
        suite = std::make_unique<SuiteLumo>(QStringLiteral("exportacionfallos"));
        TForm1 ventana;
        ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    }
    static void TearDownTestSuite() { suite.reset(); }

    void SetUp() override
    {
        suite->vacio_tablas();
        cargo_documentos(*suite);
        ASSERT_TRUE(carpeta.isValid());
        for (const QString& nombre : QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(carpeta.filePath(nombre));
        ASSERT_NO_FATAL_FAILURE(ajusto_exportador(carpeta.path(), 41));
        QFile::remove(diario_exportador());
    }

    // The program's own process with these arguments after the warehouse alias;
    // its boxes, one a line, or "muerto" when it was killed.
    QString corro(const QStringList& argumentos,
                  const QProcessEnvironment& entorno = QProcessEnvironment::systemEnvironment()) const
    {
        QProcess programa;
        programa.setProcessEnvironment(entorno);
        programa.start(QStringLiteral(EXPORTADOR_LUMO), QStringList{suite->depo} + argumentos);
        EXPECT_TRUE(programa.waitForFinished(120000));
        const QString salida = QString::fromUtf8(programa.readAllStandardOutput());
        return programa.exitStatus() == QProcess::CrashExit ? QStringLiteral("muerto\n") + salida : salida;
    }

    // The promise, with every document exported or none of them.
    void compruebo_promesa(const QStringList& carpetas, bool exportados, int numero_esperado) const
    {
        const QMap<QString, int> veces = archivos_por_documento(carpetas);
        const QStringList marcados = marcas(*suite);
        ASSERT_EQ(marcados.size(), kNumeros.size());
        for (int i = 0; i < kNumeros.size(); ++i) {
            SCOPED_TRACE(kNumeros[i].toStdString());
            EXPECT_EQ(veces.value(kNumeros[i]), exportados ? 1 : 0);
            EXPECT_EQ(marcados[i] == QLatin1String("1"), exportados) << marcados[i].toStdString();
        }
        // Undone marks are their earlier values.
        if (!exportados) {
            EXPECT_EQ(marcados, (QStringList{"0", "NULL", "-2", "0"}));
        }
        EXPECT_EQ(sobrantes(carpetas), QStringList());
        EXPECT_FALSE(QFile::exists(diario_exportador()));
        EXPECT_EQ(numero_exportador(), numero_esperado);
    }

    static inline std::unique_ptr<SuiteLumo> suite;
    QTemporaryDir carpeta;
};

struct Falla {
    const char* nombre;
    QStringList argumentos;  // of the faulty run
    bool myisam = false;          // the document tables cannot roll back
    bool disparador = false;      // the mark of invoice 12 fails in the database
    bool enlace_colgante = false;  // a symbolic link to nothing stands at the final name
    bool sin_noreplace = false;    // the file system answers EINVAL to RENAME_NOREPLACE
    bool enlace_a_medias = false;  // killed between link() and unlink(): two names on the file
    bool exportados = false;       // the promise's side the documents end on
    const char* aviso = nullptr;   // what the faulty run tells the user
};

QStringList exporto(const char* paso = nullptr, const char* falla = nullptr)
{
    QStringList argumentos{QStringLiteral("exporto")};
    if (paso)
        argumentos << QString::fromLatin1(paso) << QString::fromLatin1(falla);
    return argumentos;
}

const Falla kFallas[] = {
    {.nombre = "error before the file", .argumentos = exporto("ArchivoPendiente", "error"), .aviso = "falla de prueba"},
    {.nombre = "killed before the file", .argumentos = exporto("ArchivoPendiente", "muerte")},
    {.nombre = "killed during the marks", .argumentos = exporto("Marca", "muerte")},
    {.nombre = "a mark fails", .argumentos = exporto(), .disparador = true, .aviso = "marca rechazada"},
    {.nombre = "a mark fails on MyISAM", .argumentos = exporto(), .myisam = true, .disparador = true, .aviso = "ningun documento quedo marcado"},
    {.nombre = "killed during the marks on MyISAM", .argumentos = exporto("Marca", "muerte"), .myisam = true},
    {.nombre = "commit answer lost", .argumentos = exporto("Confirmacion", "error"), .exportados = true, .aviso = "pero las registro"},
    {.nombre = "connection dropped after the commit", .argumentos = exporto("Confirmacion", "conexion"), .exportados = true,
     .aviso = "No se sabe si la base de datos registro las marcas"},
    {.nombre = "killed after the commit", .argumentos = exporto("Confirmacion", "muerte"), .exportados = true},
    {.nombre = "error before the final name", .argumentos = exporto("NombreFinal", "error"), .exportados = true, .aviso = "pasara a llamarse"},
    {.nombre = "killed before the final name", .argumentos = exporto("NombreFinal", "muerte"), .exportados = true},
    {.nombre = "killed between link and unlink", .argumentos = exporto("NombreFinal", "muerte"), .enlace_a_medias = true, .exportados = true},
    {.nombre = "file number not stored", .argumentos = exporto("NumeroArchivo", "error"), .exportados = true,
     .aviso = "no se pudo guardar el numero del proximo archivo"},
    {.nombre = "killed before the file number", .argumentos = exporto("NumeroArchivo", "muerte"), .exportados = true},
    {.nombre = "dangling symbolic link at the final name", .argumentos = exporto(), .enlace_colgante = true, .aviso = "ya existe"},
    {.nombre = "no RENAME_NOREPLACE", .argumentos = exporto(), .sin_noreplace = true, .exportados = true, .aviso = "Archivo Generado"},
};
}  // namespace

TEST_F(ExportacionFallos, AfterAFaultAtAnyStepAndARestartEveryDocumentIsMarkedAndInOneFileOrNeither)
{
    const QString f = suite->fact + QLatin1Char('.');
    const QString destino = carpeta.filePath(QStringLiteral("LUMO00000041.txt"));
    for (const Falla& caso : kFallas) {
        SCOPED_TRACE(caso.nombre);
        SetUp();
        if (caso.myisam)
            suite->ejecuto({"alter table " + f + "C1000014 engine=MyISAM", "alter table " + f + "C0000022 engine=MyISAM"});
        if (caso.disparador)
            suite->ejecuto({"create trigger " + f + "rechazo_marca before update on " + f
                            + "C1000014 for each row begin if NEW.codigo = 12 and NEW.id_exportacion > 0 then "
                              "signal sqlstate '45000' set message_text = 'marca rechazada'; end if; end"});
        if (caso.enlace_colgante) {
            ASSERT_EQ(::symlink("no-existe", QFile::encodeName(destino).constData()), 0);
        }
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        if (caso.sin_noreplace)
            entorno.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RENAMEAT2_EINVAL));

        const QString salida = corro(caso.argumentos, entorno);
        if (caso.aviso) {
            EXPECT_TRUE(salida.contains(QString::fromUtf8(caso.aviso))) << salida.toStdString();
        }
        if (caso.enlace_a_medias) {
            const QStringList pendientes = QDir(carpeta.path()).entryList({QStringLiteral("LUMO00000041.txt.*")});
            ASSERT_EQ(pendientes.size(), 1);
            ASSERT_EQ(::link(QFile::encodeName(carpeta.filePath(pendientes[0])).constData(),
                             QFile::encodeName(destino).constData()), 0);
        }
        const QString reinicio = corro({QStringLiteral("inicio")});
        EXPECT_FALSE(reinicio.contains(QStringLiteral("error\t"))) << reinicio.toStdString();

        if (caso.enlace_colgante) {
            EXPECT_EQ(QFile::symLinkTarget(destino), carpeta.filePath(QStringLiteral("no-existe")));
            QFile::remove(destino);
        }
        compruebo_promesa({carpeta.path()}, caso.exportados, caso.exportados ? 42 : 41);
    }
}
