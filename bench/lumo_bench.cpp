// Search and export benchmark: fills a private MariaDB with N invoices of four
// lines and N/5 credit notes, runs "Buscar" and "Generar archivo" through the
// shown main window, then the set-based floor on the same data, and fails
// unless both wrote the same file and the same marks. Each step is the median
// of kCorridas runs from the same marks. Usage: lumo_bench [N ...] (default
// 1000 10000); LUMO_BENCH_PORT moves the private server to another port.
#include "DBobj.h"
#include "Dialogs.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "Unit1.h"
#include "datos_bench.h"
#include "suelo_lumo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
// The private server's folder, handed to every call of the script: the start in main, each sql
// load in creo_tablas and the stop.
const QString kEstado = QStringLiteral(BENCH_ENV_DIR "/mariadb");
// With 2,500 rows, inserto sends three statements of 1,000, 1,000 and 500 rows, since mid takes
// whatever is left at the end.
constexpr int kFilasPorInsert = 1000;
// mediana sorts the five values of a step and takes index 5 / 2 = 2, the third.
constexpr int kCorridas = 5;
// The window's range and the literals its search sends for it: the whole last
// day is in, up to the first instant after it.
const QString kDesde = QStringLiteral("01/01/2024");
const QString kHasta = QStringLiteral("31/12/2024");
const QString kDesdeSql = QStringLiteral("'2024-01-01 00:00:00'");
// The floor's selection compares d.fecha < this literal, so a document at 2024-12-31 23:59:59 is
// counted and one at 2025-01-01 00:00:00 is not.
const QString kFinSql = QStringLiteral("'2025-01-01 00:00:00'");

// The offscreen platform warns, each time a window is shown, that it passes no
// size hints on: nothing the benchmark measures or reports.
QtMessageHandler mensajes_sin_filtro = nullptr;

// Drops only the size-hint warning; every other message goes on to the handler that main got back
// from qInstallMessageHandler.
void filtro_mensajes(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensaje)
{
    if (mensaje.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    mensajes_sin_filtro(tipo, contexto, mensaje);
}

// Boxes are printed, never shown: nothing may wait for a click.
class DialogosBench : public DialogService {
public:
    // Each error is counted, and corro gives up on a run once errores is above zero.
    void errorBox(const QString& message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        ++errores;
    }
    // Only the last message is kept: corro clears it before the export and then requires exactly
    // "Archivo Generado".
    void informationBox(const QString& message) override { ultimo = message; }
    // A report window counts as a failure, the same as an error box.
    void reportWindow(const QString& caption, const QStringList& lines) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(lines.join(QLatin1Char(' '))));
        ++errores;
    }
    // Both answer false and leave the value as it was, so no step ever waits for input.
    bool inputBox(const QString&, const QString&, QString&) override { return false; }
    bool selectFolder(const QString&, QString&) override { return false; }

    int errores = 0;
    QString ultimo;
};

// Runs the script under bash with its output forwarded and, when entrada is given, that file as
// its input. It waits with no time limit, and succeeds only on a normal exit with code 0; a
// process that fails to start counts as a failure.
bool servidor(const QStringList& argumentos, const QString& entrada = {})
{
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!entrada.isEmpty())
        proceso.setStandardInputFile(entrada);
    proceso.start(QStringLiteral("bash"), QStringList{QStringLiteral(BENCH_MARIADB_SCRIPT)} + argumentos);
    return proceso.waitForFinished(-1) && proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0;
}

// Inserts the rows in statements of kFilasPorInsert rows each.
void inserto(TOrvQuery& consulta, const QString& tabla, const QStringList& filas)
{
    for (qsizetype i = 0; i < filas.size(); i += kFilasPorInsert)
        ejecuto(consulta, QStringLiteral("insert into ") + tabla + QStringLiteral(" values ")
                              + filas.mid(i, kFilasPorInsert).join(QLatin1Char(',')));
}

// The suite's tables, empty, from the files the tests and the demo load.
bool creo_tablas()
{
    // The deposit's tables are loaded only if the invoicing ones loaded. mido_tamano calls this
    // before each size's data goes in.
    return servidor({QStringLiteral("sql"), kEstado, QStringLiteral("bench_fact")},
                    QStringLiteral(BENCH_DEMO_DIR "/facturacion_tablas.sql"))
           && servidor({QStringLiteral("sql"), kEstado, QStringLiteral("bench_depo")},
                       QStringLiteral(BENCH_DEMO_DIR "/deposito_tablas.sql"));
}

// The floor's code query reads IMPR0005.cod_ext, so that column must exist before anything is
// searched. The marks are saved only after every row is in, so each run starts again from the
// freshly loaded state.
void preparo_datos(TOrvQuery& consulta, int facturas)
{
    ejecuto(consulta, QStringLiteral("alter table IMPR0005 add column if not exists cod_ext varchar(3)"));
    ejecuto(consulta, QStringLiteral("delete from IMPR0005 where codigo between 901 and 905"));
    for (const FilasTabla& tabla : filas_bench(consulta, facturas))
        inserto(consulta, tabla.tabla, tabla.filas);
    guardo_marcas(consulta);
}

// The longest stretch in which the event loop got no turn: a zero timer fires
// at every turn the loop gets.
class VigiaEventos {
public:
    // The clock starts before the timer, so the first gap counts from construction, when ultimo_
    // is 0.
    VigiaEventos()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { anoto(); });
        reloj_.start();
        timer_.start();
    }
    // anoto runs once more here so that the stretch since the timer last fired is counted;
    // 2,500,000 ns comes out as 2.5 ms.
    double hueco_maximo_ms()
    {
        anoto();
        return maximo_ / 1e6;
    }

private:
    void anoto()
    {
        const qint64 ahora = reloj_.nsecsElapsed();
        maximo_ = std::max(maximo_, ahora - ultimo_);
        ultimo_ = ahora;
    }

    QTimer timer_;
    QElapsedTimer reloj_;
    qint64 ultimo_ = 0;
    qint64 maximo_ = 0;
};

// One measured step: its wall time, the statements sent during it, and the longest wait between
// turns of the event loop.
struct Paso {
    double segundos = 0;
    quint64 sentencias = 0;
    double hueco_ms = 0;
};

// The counter is read before and after the action: 120 before and 170 after gives 50 statements.
// If the action never lets the event loop run, the gap covers about the whole step.
template <class Contador, class Accion>
Paso mido(Contador&& sentencias, Accion&& accion)
{
    const quint64 antes = sentencias();
    VigiaEventos vigia;
    QElapsedTimer reloj;
    reloj.start();
    accion();
    const double segundos = reloj.nsecsElapsed() / 1e9;
    return {segundos, sentencias() - antes, vigia.hueco_maximo_ms()};
}

// The process's peak resident memory, restarted from the current one. Memory
// freed before, which the allocator may still keep, is given back first: it
// belongs to earlier runs, the floor's among them.
void reinicio_memoria_maxima()
{
    // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size. If the file
    // cannot be opened, the peak keeps counting from the start of the process.
    malloc_trim(0);
    QFile archivo(QStringLiteral("/proc/self/clear_refs"));
    if (archivo.open(QIODevice::WriteOnly))
        archivo.write("5");
}

// A line such as "VmHWM:   123456 kB" gives 123456 / 1024 = 120.6 MB; the answer is 0 when the
// file or the line is missing.
double memoria_maxima_mb()
{
    QFile archivo(QStringLiteral("/proc/self/status"));
    if (!archivo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : archivo.readAll().split('\n'))
        if (linea.startsWith("VmHWM:"))
            return linea.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// documentos is taken from the program's collection, exportados from the floor; memoria_mb covers
// only the program's steps.
struct Corrida {
    int documentos = 0;
    int exportados = 0;
    Paso busqueda;
    Paso relleno;
    Paso exportacion;
    Paso suelo_busqueda;
    Paso suelo_exportacion;
    double memoria_mb = 0;
};

// A file that cannot be opened reads as empty, and corro rejects an empty program file.
QByteArray contenido(const QString& ruta)
{
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

// Every row ticked, as a user exporting all would leave them.
void marco_todas(TForm1& ventana)
{
    // The check box is in column 0 of each top-level row of the tree named "docs".
    auto* lista = ventana.findChild<QTreeWidget*>(QStringLiteral("docs"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        lista->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

struct Carpetas {
    QString programa;
    QString suelo;
};

// Both runs write to their own folders under the name LUMO plus numero in eight digits; for 1000
// that is LUMO00001000.txt. Old files are removed first so that a leftover from an earlier run
// cannot pass the comparison, and the marks are restored so that every run exports the same
// documents.
std::optional<Corrida> corro(TForm1& ventana, TOrvQuery& carga, DialogosBench& dialogos, SueloLumo& suelo, int numero,
                             const Carpetas& carpetas)
{
    const QString archivo_programa = carpetas.programa + QStringLiteral("LUMO%1.txt").arg(numero, 8, 10, QLatin1Char('0'));
    const QString archivo_suelo = carpetas.suelo + QStringLiteral("LUMO%1.txt").arg(numero, 8, 10, QLatin1Char('0'));
    QFile::remove(archivo_programa);
    QFile::remove(archivo_suelo);
    restauro_marcas(carga);
    // The program's statements are counted by TOrvQuery's counter, the floor's by its own, so
    // neither side's count mixes in the other's.
    const auto del_programa = [] { return TOrvQuery::sentencias_enviadas(); };
    const auto del_suelo = [&suelo] { return suelo.sentencias(); };

    Corrida corrida;
    // The peak is reset before the program's steps and read after its export, so the floor's work
    // is not part of it.
    reinicio_memoria_maxima();
    ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(kDesde);
    ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(kHasta);
    // A step's list is laid out and painted at the event loop's next turn,
    // which belongs to the step.
    corrida.busqueda = mido(del_programa, [&] {
        ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
        QCoreApplication::processEvents();
    });
    corrida.relleno = mido(del_programa, [&] {
        ventana.muestro_documentos();
        QCoreApplication::processEvents();
    });
    // The export takes the documents it marks out of the collection.
    corrida.documentos = ventana.modelo->documentos.Count();
    // The user's ticks are on the screen before the click.
    marco_todas(ventana);
    QCoreApplication::processEvents();
    graba_entero(QStringLiteral("ID_EXPORTACION"), numero);
    // Cleared so that a success message left over from an earlier run cannot pass for this one.
    dialogos.ultimo.clear();
    corrida.exportacion =
        mido(del_programa, [&] { ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click(); });
    corrida.memoria_mb = memoria_maxima_mb();
    if (dialogos.errores > 0 || dialogos.ultimo != QLatin1String("Archivo Generado")) {
        std::fprintf(stderr, "the program's export failed\n");
        return std::nullopt;
    }
    // Both are taken before the marks are put back, which would otherwise erase what the program
    // marked.
    const QByteArray bytes_programa = contenido(archivo_programa);
    const QStringList marcas_programa = marcas(carga);

    // The floor starts from the same unexported state the program saw, and marks with the
    // program's ventana.id_exportacion so the two sets of marks can be compared.
    restauro_marcas(carga);
    corrida.suelo_busqueda = mido(del_suelo, [&] { suelo.busco(kDesdeSql, kFinSql); });
    corrida.suelo_exportacion = mido(del_suelo, [&] { suelo.exporto(carpetas.suelo, numero, ventana.id_exportacion); });
    corrida.exportados = suelo.exportados();
    if (suelo.documentos() != corrida.documentos) {
        std::fprintf(stderr, "the program found %d documents, the floor %d\n", corrida.documentos, suelo.documentos());
        return std::nullopt;
    }
    // An empty program file fails even when the floor's is empty as well.
    if (contenido(archivo_suelo) != bytes_programa || bytes_programa.isEmpty()) {
        std::fprintf(stderr, "the program's file %s differs from the floor's %s\n", qPrintable(archivo_programa),
                     qPrintable(archivo_suelo));
        return std::nullopt;
    }
    if (marcas(carga) != marcas_programa) {
        std::fprintf(stderr, "the program's marks differ from the floor's\n");
        return std::nullopt;
    }
    // Frees the floor's buffers before the next run resets the memory peak.
    suelo.olvido();
    return corrida;
}

// For an even count this takes the upper of the two middle values.
template <class Valor>
double mediana(const std::vector<Corrida>& corridas, Valor&& valor)
{
    std::vector<double> valores;
    for (const Corrida& corrida : corridas)
        valores.push_back(valor(corrida));
    std::sort(valores.begin(), valores.end());
    return valores[valores.size() / 2];
}

// Time per document is the median seconds divided by the documents, times 10^6: 0.25 s over 1,000
// documents gives 250 us/doc. Statements per document come from the first run only.
void informo(int facturas, const std::vector<Corrida>& corridas)
{
    const double documentos = corridas.front().documentos;
    const auto us = [&](auto paso) { return mediana(corridas, [&](const Corrida& c) { return paso(c).segundos; }) / documentos * 1e6; };
    const auto por_doc = [&](auto paso) { return double(paso(corridas.front()).sentencias) / documentos; };
    const auto hueco = [&](auto paso) { return mediana(corridas, [&](const Corrida& c) { return paso(c).hueco_ms; }); };
    const auto busqueda = [](const Corrida& c) { return c.busqueda; };
    const auto relleno = [](const Corrida& c) { return c.relleno; };
    const auto exportacion = [](const Corrida& c) { return c.exportacion; };
    const auto suelo_busqueda = [](const Corrida& c) { return c.suelo_busqueda; };
    const auto suelo_exportacion = [](const Corrida& c) { return c.suelo_exportacion; };
    // A ratio for each run, the program's search plus export over the floor's, and then their
    // median; the refill is left out.
    const double ambos = mediana(corridas, [](const Corrida& c) {
        return (c.busqueda.segundos + c.exportacion.segundos) / (c.suelo_busqueda.segundos + c.suelo_exportacion.segundos);
    });
    std::printf("N=%d docs=%.0f exported=%d | search %.1f us/doc %.2f stmt/doc gap %.1f ms"
                " | refill %.1f us/doc %.2f stmt/doc gap %.1f ms | export %.1f us/doc %.2f stmt/doc gap %.1f ms"
                " | floor search %.1f us/doc %.4f stmt/doc, export %.1f us/doc %.4f stmt/doc"
                " | ratio search %.1f export %.1f search+export %.1f | peak RSS %.1f MB\n",
                facturas, documentos, corridas.front().exportados, us(busqueda), por_doc(busqueda), hueco(busqueda),
                us(relleno), por_doc(relleno), hueco(relleno), us(exportacion), por_doc(exportacion), hueco(exportacion),
                us(suelo_busqueda), por_doc(suelo_busqueda), us(suelo_exportacion), por_doc(suelo_exportacion),
                mediana(corridas, [](const Corrida& c) { return c.busqueda.segundos / c.suelo_busqueda.segundos; }),
                mediana(corridas, [](const Corrida& c) { return c.exportacion.segundos / c.suelo_exportacion.segundos; }),
                ambos, mediana(corridas, [](const Corrida& c) { return c.memoria_mb; }));
    std::fflush(stdout);
}

// The first run that fails stops this size, and main then exits with 1.
bool mido_tamano(TForm1& ventana, TOrvQuery& carga, DialogosBench& dialogos, SueloLumo& suelo, int facturas,
                 const Carpetas& carpetas)
{
    if (!creo_tablas())
        return false;
    preparo_datos(carga, facturas);
    std::vector<Corrida> corridas;
    for (int i = 0; i < kCorridas; ++i) {
        const std::optional<Corrida> corrida = corro(ventana, carga, dialogos, suelo, facturas, carpetas);
        if (!corrida)
            return false;
        corridas.push_back(*corrida);
    }
    informo(facturas, corridas);
    return true;
}

// The ODBC lists of the build, with the server on another port when asked.
QString directorio_odbc(const QTemporaryDir& copia, const QString& puerto)
{
    const QString original = QStringLiteral(BENCH_ENV_DIR "/sys");
    if (puerto == QLatin1String(BENCH_MARIADB_PORT))
        return original;
    QFile::copy(original + QStringLiteral("/odbcinst.ini"), copia.filePath(QStringLiteral("odbcinst.ini")));
    QByteArray lista = contenido(original + QStringLiteral("/odbc.ini"));
    lista.replace("Port=" BENCH_MARIADB_PORT, "Port=" + puerto.toLatin1());
    QFile destino(copia.filePath(QStringLiteral("odbc.ini")));
    if (destino.open(QIODevice::WriteOnly))
        destino.write(lista);
    return copia.path();
}
}  // namespace

int main(int argc, char** argv)
{
    const QString puerto = qEnvironmentVariable("LUMO_BENCH_PORT", QStringLiteral(BENCH_MARIADB_PORT));
    const QTemporaryDir listas_odbc;
    // These variables are set before QApplication is created, which reads the platform choice when
    // it is constructed.
    qputenv("ODBCINI", BENCH_ENV_DIR "/user/odbc.ini");
    qputenv("ODBCSYSINI", directorio_odbc(listas_odbc, puerto).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", BENCH_ENV_DIR "/xdg");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    mensajes_sin_filtro = qInstallMessageHandler(filtro_mensajes);
    // Qt wants a private runtime folder and warns without one: the benchmark's own.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStringLiteral(BENCH_ENV_DIR "/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    QApplication app(argc, argv);

    // An argument that is not a number becomes 0, and the loop in main then returns 1 for it.
    QList<int> tamanos;
    for (const QString& argumento : app.arguments().mid(1))
        tamanos << argumento.toInt();
    if (tamanos.isEmpty())
        tamanos = {1000, 10000};

    if (!servidor({QStringLiteral("start"), kEstado, puerto, QStringLiteral("bench_fact"), QStringLiteral("bench_depo"),
                   QStringLiteral("bench_aduana")}))
        return 1;
    // From here on, every return, including those from the exception handler, stops the server.
    const auto detengo = qScopeGuard([] { servidor({QStringLiteral("stop"), kEstado}); });

    DialogosBench dialogos;
    setDialogService(&dialogos);
    // The dialog service is unset on every return, before dialogos goes out of scope.
    const auto restauro = qScopeGuard([] { setDialogService(nullptr); });

    TForm1 ventana;
    if (!ventana.FormCreate({QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=BENCH_DEPO")}))
        return 1;
    ventana.show();
    // carga is the benchmark's own query on db_fact, used to load the rows and to read and restore
    // the marks.
    TOrvQuery carga(db_fact);
    QTemporaryDir salida_programa;
    QTemporaryDir salida_suelo;
    // Both folders end in a slash because file names are appended to them directly.
    const Carpetas carpetas{salida_programa.path() + QLatin1Char('/'), salida_suelo.path() + QLatin1Char('/')};
    // The program writes its file to this folder, where corro looks for it.
    graba_string(QStringLiteral("DIRECTORIO"), carpetas.programa);

    try {
        // Connecting through the DSN throws a runtime_error on failure, and that is caught below.
        SueloLumo suelo(QStringLiteral("varnel"), usuario_por_defecto(), password_por_defecto(), QStringLiteral("bench_depo"));
        for (const int facturas : tamanos)
            if (facturas <= 0 || !mido_tamano(ventana, carga, dialogos, suelo, facturas, carpetas))
                return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
