// Search and export benchmark: fills a private MariaDB with N invoices of four
// lines each, runs "Buscar" and "Generar archivo" through the main window, and
// compares each with the floor of as many trivial round trips on the same
// connection. Usage: lumo_bench [N ...] (default 1000 10000).
#include "Dialogs.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {
const QString kEstado = QStringLiteral(BENCH_ENV_DIR "/mariadb");
constexpr int kLineasPorFactura = 4;
constexpr int kClientes = 100;
constexpr int kConceptos = 10;
constexpr int kFilasPorInsert = 1000;

// Boxes are printed, never shown: nothing may wait for a click.
class DialogosBench : public DialogService {
public:
    void errorBox(const QString& message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
        ++errores;
    }
    void informationBox(const QString& message) override { ultimo = message; }
    void reportWindow(const QString& caption, const QStringList& lines) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(lines.join(QLatin1Char(' '))));
        ++errores;
    }
    bool inputBox(const QString&, const QString&, QString&) override { return false; }
    bool selectFolder(const QString&, QString&) override { return false; }

    int errores = 0;
    QString ultimo;
};

bool servidor(const QStringList& argumentos, const QString& entrada = {})
{
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!entrada.isEmpty())
        proceso.setStandardInputFile(entrada);
    proceso.start(QStringLiteral("bash"), QStringList{QStringLiteral(BENCH_MARIADB_SCRIPT)} + argumentos);
    return proceso.waitForFinished(-1) && proceso.exitStatus() == QProcess::NormalExit && proceso.exitCode() == 0;
}

void ejecuto(TOrvQuery& consulta, const QString& sentencia)
{
    consulta.setActive(false);
    consulta.SQL().Clear();
    consulta.SQL().Add(sentencia);
    consulta.ExecSQL();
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
    return servidor({QStringLiteral("sql"), kEstado, QStringLiteral("bench_fact")},
                    QStringLiteral(BENCH_DEMO_DIR "/facturacion_tablas.sql"))
           && servidor({QStringLiteral("sql"), kEstado, QStringLiteral("bench_depo")},
                       QStringLiteral(BENCH_DEMO_DIR "/deposito_tablas.sql"));
}

void preparo_datos(TOrvQuery& consulta, int facturas)
{
    ejecuto(consulta, QStringLiteral("alter table IMPR0005 add column if not exists cod_ext varchar(3)"));
    ejecuto(consulta, QStringLiteral("delete from IMPR0005 where codigo=901"));
    ejecuto(consulta, QStringLiteral("insert into IMPR0005 (codigo, nombre, tipo, cod_ext) values (901, 'FACTURA', 'F', 'FA')"));
    ejecuto(consulta, QStringLiteral("insert into explumomon values (858, 'UYU')"));
    ejecuto(consulta, QStringLiteral("insert into explumotdoc values (2, 'RUT')"));

    QStringList clientes;
    for (int c = 0; c < kClientes; ++c)
        clientes << QStringLiteral("('%1', 'CLIENTE %1', '4.1.%1', 'MONTEVIDEO', 'AV. 18 DE JULIO %1', 2)").arg(c);
    inserto(consulta, QStringLiteral("bench_depo.DUA00004"), clientes);
    QStringList conceptos;
    for (int c = 1; c <= kConceptos; ++c)
        conceptos << QStringLiteral("(%1, 'CONCEPTO %1', '5.1.%1')").arg(c);
    inserto(consulta, QStringLiteral("C0000010"), conceptos);

    QStringList cabeceras;
    QStringList lineas;
    for (int f = 1; f <= facturas; ++f) {
        const QString fecha = QDate(2024, 1, 1).addDays(f % 366).toString(QStringLiteral("yyyy-MM-dd"));
        cabeceras << QStringLiteral("(%1, 901, '%1', 'CLIENTE %2', '%3', 858, 30, 'CAMION', 0, 0)")
                         .arg(f)
                         .arg(f % kClientes)
                         .arg(fecha);
        for (int r = 1; r <= kLineasPorFactura; ++r)
            lineas << QStringLiteral("(%1, %2, %3, %4, 'RENGLON %2')").arg(f).arg(r).arg((f + r) % kConceptos + 1).arg(r * 10.25);
    }
    inserto(consulta, QStringLiteral("C1000014"), cabeceras);
    inserto(consulta, QStringLiteral("C0000015"), lineas);
}

struct Medida {
    double segundos = 0;
    quint64 sentencias = 0;
};

template <class Paso>
Medida mido(Paso&& paso)
{
    const quint64 antes = TOrvQuery::sentencias_enviadas();
    QElapsedTimer reloj;
    reloj.start();
    paso();
    return {reloj.nsecsElapsed() / 1e9, TOrvQuery::sentencias_enviadas() - antes};
}

// As many round trips of a trivial statement on the invoicing connection.
double piso(quint64 veces)
{
    TOrvQuery consulta(db_fact);
    QElapsedTimer reloj;
    reloj.start();
    for (quint64 i = 0; i < veces; ++i) {
        consulta.setActive(false);
        consulta.SQL().Clear();
        consulta.SQL().Add(QStringLiteral("select 1"));
        consulta.setActive(true);
        consulta.Eof();
    }
    return reloj.nsecsElapsed() / 1e9;
}

double memoria_maxima_mb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024.0;
}

void informo(const char* paso, int documentos, const Medida& medida)
{
    const double base = piso(medida.sentencias);
    std::printf("%-8s N=%-6d %8.3f s  %8.1f us/doc  %6.2f statements/doc  floor %7.3f s  ratio %5.2f  peak RSS %7.1f MB\n",
                paso, documentos, medida.segundos, medida.segundos / documentos * 1e6,
                double(medida.sentencias) / documentos, base, medida.segundos / base, memoria_maxima_mb());
    std::fflush(stdout);
}

bool mido_tamano(TForm1& ventana, TOrvQuery& carga, DialogosBench& dialogos, int facturas, const QString& salida)
{
    if (!creo_tablas())
        return false;
    preparo_datos(carga, facturas);
    ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(QStringLiteral("01/01/2024"));
    ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(QStringLiteral("31/12/2024"));

    const Medida busqueda = mido([&] { ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click(); });
    if (ventana.documentos.Count() != facturas || dialogos.errores > 0) {
        std::fprintf(stderr, "search found %d of %d documents\n", ventana.documentos.Count(), facturas);
        return false;
    }
    informo("search", facturas, busqueda);

    graba_entero(QStringLiteral("ID_EXPORTACION"), facturas);
    dialogos.ultimo.clear();
    const Medida exportacion =
        mido([&] { ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click(); });
    const QFileInfo archivo(salida + QStringLiteral("LUMO%1.txt").arg(facturas, 8, 10, QLatin1Char('0')));
    if (dialogos.ultimo != QLatin1String("Archivo Generado") || !archivo.exists()) {
        std::fprintf(stderr, "export wrote no file\n");
        return false;
    }
    informo("export", facturas, exportacion);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("ODBCINI", BENCH_ENV_DIR "/user/odbc.ini");
    qputenv("ODBCSYSINI", BENCH_ENV_DIR "/sys");
    qputenv("XDG_CONFIG_HOME", BENCH_ENV_DIR "/xdg");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<int> tamanos;
    for (const QString& argumento : app.arguments().mid(1))
        tamanos << argumento.toInt();
    if (tamanos.isEmpty())
        tamanos = {1000, 10000};

    if (!servidor({QStringLiteral("start"), kEstado, QStringLiteral(BENCH_MARIADB_PORT), QStringLiteral("bench_fact"),
                   QStringLiteral("bench_depo"), QStringLiteral("bench_aduana")}))
        return 1;
    const auto detengo = qScopeGuard([] { servidor({QStringLiteral("stop"), kEstado}); });

    DialogosBench dialogos;
    setDialogService(&dialogos);
    const auto restauro = qScopeGuard([] { setDialogService(nullptr); });

    TForm1 ventana;
    if (!ventana.FormCreate({QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=BENCH_DEPO")}))
        return 1;
    TOrvQuery carga(db_fact);
    QTemporaryDir salida;
    graba_string(QStringLiteral("DIRECTORIO"), salida.path() + QLatin1Char('/'));

    for (const int facturas : tamanos)
        if (facturas <= 0 || !mido_tamano(ventana, carga, dialogos, facturas, salida.path() + QLatin1Char('/')))
            return 1;
    return 0;
}
