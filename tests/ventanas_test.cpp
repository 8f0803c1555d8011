// Every window at the desktop's font of 8, 12 and 20 points (and, run again,
// at 192 dots per inch): its designed size at 8 points, and room for every
// caption, field and column, with the texts a user meets, as the font grows.
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "formDocumento.h"
#include "formDocumentos.h"
#include "ScriptedDialogs.h"
#include "objetos.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
QTreeWidget* lista_de(QWidget& ventana, const char* nombre)
{
    // Both lookups return nullptr when no child has that type and name.
    return ventana.findChild<QTreeWidget*>(QLatin1String(nombre));
}

QLineEdit* edit_de(QWidget& ventana, const char* nombre)
{
    return ventana.findChild<QLineEdit*>(QLatin1String(nombre));
}

// Rows and texts as long as a user's, so that their room is measured too.
void lleno_principal(QWidget& ventana)
{
    // Two rows: one with texts as long as real ones, one short, so the columns are measured
    // against both.
    auto* docs = lista_de(ventana, "docs");
    new QTreeWidgetItem(docs, {"FACTURA CREDITO EXPORTACION", "A-0001234567", "COMERCIAL LOS ALAMOS SOCIEDAD ANONIMA",
                               "15/03/2025", "DOLARES AMERICANOS"});
    new QTreeWidgetItem(docs, {"NOTA DE CREDITO", "N-77", "BETA", "16/03/2025", "PESOS URUGUAYOS"});
}

void lleno_errores(QWidget& ventana)
{
    // One error of each kind, each with its id set to its kind plus one, is loaded through
    // cargo_form.
    TDocumento documento;
    const std::pair<int, QString> errores[] = {
        {kErrorTipoDocumento, "No se definio codigo contable del Documento FACTURA CREDITO EXPORTACION"},
        {kErrorCliente, "COMERCIAL LOS ALAMOS SOCIEDAD ANONIMA"},
        {kErrorConcepto, "FLETE INTERNACIONAL"},
    };
    for (const auto& [tipo, nombre] : errores) {
        TError* error = documento.errores.add();
        error->id = tipo + 1;
        error->tipo = tipo;
        error->nombre = nombre;
    }
    // The cast holds only because the table pairs this filler with a window made by
    // creo<Tfrmerrores>.
    auto& revision = static_cast<Tfrmerrores&>(ventana);
    revision.cargo_form(documento);
    // The longest code the customers' column takes.
    lista_de(ventana, "lista")->setCurrentItem(lista_de(ventana, "lista")->topLevelItem(1));
    // Selects the customer's row and queues the answer that the edit prompt returns, so
    // Editar1Click writes a long account code into the list.
    scriptedDialogs().answers.enqueue(QStringLiteral("4.1.07.99.12"));
    revision.Editar1Click();
}

void lleno_configuracion(QWidget& ventana)
{
    // A long output folder and values of realistic length, so that the fixed widths of the edits
    // are tested against them.
    edit_de(ventana, "directorio")->setText(
        QStringLiteral("/home/contaduria/Documentos/Exportaciones a Lumo/2025/Marzo/Sucursal Centro/"));
    edit_de(ventana, "id_exportacion")->setText(QStringLiteral("12345"));
    edit_de(ventana, "alias_fact")->setText(QStringLiteral("FACTURACION"));
    edit_de(ventana, "alias_depo")->setText(QStringLiteral("DEPOSITO"));
}

void lleno_documentos(QWidget& ventana)
{
    auto* lista = lista_de(ventana, "lista");
    new QTreeWidgetItem(lista, {"NOTA DE CREDITO EXPORTACION TEMPORAL", "NCE"});
    new QTreeWidgetItem(lista, {"FACTURA CREDITO", "FC"});
}

void lleno_documento(QWidget& ventana)
{
    // The cast holds only because the table pairs this filler with a window made by
    // creo<TfrmDocumento>.
    auto& documento = static_cast<TfrmDocumento&>(ventana);
    documento.txtNombre()->setText(QStringLiteral("NOTA DE CREDITO EXPORTACION TEMPORAL"));
    documento.txtCodExterno()->setText(QStringLiteral("NCE"));
}

// Gives one window class per row. The name is used in test names and screenshot files, creo and
// lleno make and fill the window, and the other fields give its designed size at 8 points and what
// must show whole.
struct Ventana {
    const char* nombre;
    std::function<std::unique_ptr<QWidget>()> creo;
    std::function<void(QWidget&)> lleno;
    QSize diseno;
    // Captions and buttons that must show whole.
    QList<const char*> controles;
    // Edits of a designed width at 8 points, which must show their whole text.
    QList<std::pair<const char*, int>> edits;
    // Panels of a designed height at 8 points.
    QList<std::pair<const char*, int>> altos;
    // The list whose columns must all show whole, if any.
    const char* lista;
};

template <class T>
std::unique_ptr<QWidget> creo()
{
    // Each call makes a new window owned by the caller, which makes it fit the std::function of
    // the table.
    return std::make_unique<T>();
}

const QList<Ventana>& ventanas()
{
    // A static local is built once, on the first call; INSTANTIATE_TEST_SUITE_P calls ventanas()
    // while tests are being registered, to count the windows. An empty list skips its check, and a
    // null list name skips the column check.
    static const QList<Ventana> tabla = {
        {"TForm1", creo<TForm1>, lleno_principal, {687, 348},
         {"Label1", "desde", "facturas", "recibos", "Label2", "hasta", "notas", "debito", "BitBtn2", "btnConfiguracion",
          "btnGenerarArchivo"},
         {},
         {{"Panel6", 73}, {"Panel1", 45}},
         "docs"},
        {"Tfrmerrores", creo<Tfrmerrores>, lleno_errores, {655, 209}, {"BitBtn1", "BitBtn2"}, {}, {{"Panel1", 46}},
         "lista"},
        {"Tfrmconfig", creo<Tfrmconfig>, lleno_configuracion, {472, 142},
         {"Label1", "SpeedButton2", "Label2", "Label3", "Label4", "SpeedButton1", "BitBtn1", "BitBtn2"},
         {{"directorio", 317}, {"id_exportacion", 81}, {"alias_fact", 113}, {"alias_depo", 113}},
         {},
         nullptr},
        {"TfrmDocumentos", creo<TfrmDocumentos>, lleno_documentos, {317, 209}, {}, {}, {}, "lista"},
        {"TfrmDocumento", creo<TfrmDocumento>, lleno_documento, {316, 108}, {"Label1", "Label2", "BitBtn1", "BitBtn2"},
         {{"txtNombre", 210}, {"txtCodExterno", 210}},
         {},
         nullptr},
    };
    return tabla;
}

QWidget* control(QWidget& ventana, const char* nombre)
{
    // A missing control is a non-fatal failure; nullptr tells the caller to skip that name.
    auto* encontrado = ventana.findChild<QWidget*>(QLatin1String(nombre));
    if (!encontrado)
        ADD_FAILURE() << "no control " << nombre;
    return encontrado;
}

// Where a control sits in its window, whatever panel holds it.
QRect en_ventana(QWidget& ventana, const QWidget& control)
{
    // mapTo carries the control's top-left corner through every panel between the control and the
    // window.
    return QRect(control.mapTo(&ventana, QPoint(0, 0)), control.size());
}

// Whether the edit shows its whole text from the first character, unscrolled.
bool muestra_todo(QLineEdit& edit)
{
    // The cursor rectangle is read at the end and then at the start of the text, without
    // selecting. The text shows whole only when the distance between the two equals the text's
    // full advance and the end position lies inside the edit; a clipped text or one scrolled to
    // show its end fails one of these.
    const auto cursor = [&edit] { return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
    edit.end(false);
    const QRect fin = cursor();
    edit.home(false);
    const QRect inicio = cursor();
    return fin.x() - inicio.x() == edit.fontMetrics().horizontalAdvance(edit.text()) && edit.rect().contains(fin.center());
}

// The desktop's interface font at that size while the test runs.
auto fuente_de_escritorio(int puntos)
{
    // Changing the application font is how the desktop's font size is simulated. The returned
    // guard puts back the previous font when it leaves scope, so the caller must keep it in a
    // named variable for as long as the size should hold.
    const QFont anterior = QApplication::font();
    QFont fuente = anterior;
    fuente.setPointSize(puntos);
    QApplication::setFont(fuente);
    return qScopeGuard([anterior] { QApplication::setFont(anterior); });
}

// A change of rows or font reaches the window's size through the requests it
// posts: the lists measure their rows, then the layouts follow.
void espero_tamano(QWidget& ventana)
{
    // Delivers the events already posted, then waits until the window is at least as large as its
    // minimum size hint in both directions.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QSize necesario = ventana.minimumSizeHint();
        return ventana.width() >= necesario.width() && ventana.height() >= necesario.height();
    }));
}

void compruebo_columnas(QTreeWidget& lista)
{
    // Scrolling to the top first gives section positions that can be compared with the viewport.
    lista.scrollToTop();
    const QHeaderView* cabecera = lista.header();
    // Each column must lie inside the viewport with no sideways scrolling, and must be at least as
    // wide as its caption and as its widest row.
    EXPECT_EQ(lista.horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
    for (int columna = 0; columna < cabecera->count(); ++columna) {
        const int desde = cabecera->sectionViewportPosition(columna);
        EXPECT_GE(desde, 0) << "column " << columna;
        EXPECT_LE(desde + cabecera->sectionSize(columna), lista.viewport()->width()) << "column " << columna;
        EXPECT_GE(cabecera->sectionSize(columna), cabecera->sectionSizeHint(columna)) << "caption of column " << columna;
        // The cast reaches the public declaration in QAbstractItemView; the call still goes to the
        // tree view's own version.
        EXPECT_GE(cabecera->sectionSize(columna), static_cast<QAbstractItemView&>(lista).sizeHintForColumn(columna))
            << "rows of column " << columna;
    }
}

void compruebo_ventana(QWidget& ventana, const Ventana& caso)
{
    // Each listed control must be visible, at least its size hint, and inside the window, and must
    // not overlap any control listed before it, so every pair is compared once.
    QList<const QWidget*> vistos;
    for (const char* nombre : caso.controles) {
        const QWidget* visto = control(ventana, nombre);
        if (!visto)
            continue;
        const QRect lugar = en_ventana(ventana, *visto);
        EXPECT_TRUE(visto->isVisible()) << nombre;
        EXPECT_GE(visto->width(), visto->sizeHint().width()) << nombre;
        EXPECT_GE(visto->height(), visto->sizeHint().height()) << nombre;
        EXPECT_TRUE(ventana.rect().contains(lugar)) << nombre;
        for (const QWidget* otro : vistos)
            EXPECT_FALSE(lugar.intersects(en_ventana(ventana, *otro))) << nombre << " " << otro->objectName().toStdString();
        vistos << visto;
    }
    // Each edit must be at least its designed width and its hinted height, lie inside the window,
    // and show its whole text.
    for (const auto& [nombre, ancho] : caso.edits) {
        QLineEdit* edit = edit_de(ventana, nombre);
        ASSERT_NE(edit, nullptr) << nombre;
        EXPECT_GE(edit->width(), ancho) << nombre;
        EXPECT_GE(edit->height(), edit->sizeHint().height()) << nombre;
        EXPECT_TRUE(ventana.rect().contains(en_ventana(ventana, *edit))) << nombre;
        EXPECT_TRUE(muestra_todo(*edit)) << nombre << ": " << edit->text().toStdString();
    }
    if (caso.lista)
        compruebo_columnas(*lista_de(ventana, caso.lista));
}

// Each parameter pairs an index into ventanas() with a desktop font size in points.
class Tamanos : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Tamanos, EveryCaptionFieldAndColumnShowsWhole)
{
    // The font is set before the window is made, so a window that inherits it reports that size;
    // one that sets its own font fails here.
    const auto [indice, puntos] = GetParam();
    const Ventana& caso = ventanas()[indice];
    const auto restauro = fuente_de_escritorio(puntos);
    const std::unique_ptr<QWidget> ventana = caso.creo();
    EXPECT_EQ(ventana->font().pointSize(), puntos) << "the window keeps a font of its own";

    // The designed sizes hold at 8 points on a screen of 96 dots per inch.
    if (puntos == 8 && ventana->logicalDpiY() == 96) {
        ventana->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana.get()));
        EXPECT_EQ(ventana->size(), caso.diseno);
        for (const auto& [nombre, alto] : caso.altos) {
            if (const QWidget* panel = control(*ventana, nombre)) {
                EXPECT_EQ(panel->height(), alto) << nombre;
            }
        }
        for (const auto& [nombre, ancho] : caso.edits)
            EXPECT_EQ(edit_de(*ventana, nombre)->width(), ancho) << nombre;
        ventana->hide();
    }

    // Cleared before filling, so the answer that lleno_errores queues is the only one waiting.
    scriptedDialogs().clear();
    caso.lleno(*ventana);
    ventana->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana.get()));
    espero_tamano(*ventana);
    // It opened centred, at the size its texts gave it; one larger than the
    // screen is placed by the platform.
    const QRect pantalla = ventana->screen()->availableGeometry();
    // A window that fits the available area must open with its centre at the centre of that area.
    if (ventana->width() <= pantalla.width() && ventana->height() <= pantalla.height()) {
        EXPECT_EQ(QRect(ventana->pos(), ventana->size()).center(), pantalla.center());
    }
    // A larger font may make the window grow but never makes it smaller than its designed size.
    EXPECT_TRUE(ventana->width() >= caso.diseno.width() && ventana->height() >= caso.diseno.height())
        << ventana->width() << "x" << ventana->height();
    compruebo_ventana(*ventana, caso);

    // The windows as the user sees them, for a look: VENTANAS_CAPTURAS=folder.
    const QString capturas = qEnvironmentVariable("VENTANAS_CAPTURAS");
    if (!capturas.isEmpty()) {
        QDir().mkpath(capturas);
        // Files are named window_points pt_dpi dpi, so the runs at each font size and each
        // resolution do not overwrite one another.
        ventana->grab().save(QStringLiteral("%1/%2_%3pt_%4dpi.png")
                                 .arg(capturas, QLatin1String(caso.nombre))
                                 .arg(puntos)
                                 .arg(ventana->logicalDpiY()));
    }
}

INSTANTIATE_TEST_SUITE_P(Ventanas, Tamanos,
                         ::testing::Combine(::testing::Range(0, int(ventanas().size())), ::testing::Values(8, 12, 20)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(ventanas()[std::get<0>(info.param)].nombre) + "_"
                                    + std::to_string(std::get<1>(info.param)) + "pt";
                         });

// The desktop's font changed while the windows are open, as a settings tool does it.
TEST(Ventanas, AFontChangedWhileOpenStillShowsEveryColumn)
{
    // Each window is filled and shown at the current font before the font grows to 20 points. The
    // guard is declared after the window, so it is destroyed first and puts back the font while
    // the window still exists.
    for (const Ventana& caso : ventanas()) {
        SCOPED_TRACE(caso.nombre);
        scriptedDialogs().clear();
        const std::unique_ptr<QWidget> ventana = caso.creo();
        caso.lleno(*ventana);
        ventana->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana.get()));
        const auto restauro = fuente_de_escritorio(20);
        espero_tamano(*ventana);
        compruebo_ventana(*ventana, caso);
    }
}

// What a screen reader says for every control a user can reach, and for the window itself.
TEST(Ventanas, EveryControlHasAnAccessibleName)
{
    // For each window, the screen-reader name of every button, edit, tree and progress bar,
    // matched by object name.
    const QList<std::pair<std::function<std::unique_ptr<QWidget>()>, QList<std::pair<const char*, QString>>>> casos = {
        {creo<TForm1>,
         {{"desde", "Desde"},
          {"hasta", "Hasta"},
          {"facturas", "Facturas"},
          {"recibos", "Recibos"},
          {"notas", "Notas de Credito"},
          {"debito", "Nota de Debito"},
          {"BitBtn2", "Buscar"},
          {"docs", "Documentos encontrados"},
          {"barra", "Avance de la busqueda"},
          {"btnConfiguracion", "Configuracion"},
          {"btnGenerarArchivo", "Generar archivo"}}},
        {creo<Tfrmerrores>, {{"lista", "Errores de Codigos"}, {"BitBtn1", "Aceptar"}, {"BitBtn2", "Cancelar"}}},
        {creo<Tfrmconfig>,
         {{"directorio", "Directorio de salida"},
          {"SpeedButton2", "Elegir directorio de salida"},
          {"id_exportacion", "Id de Exportacion"},
          {"alias_fact", "Alias Facturacion"},
          {"alias_depo", "Alias Deposito"},
          {"SpeedButton1", "Documentos"},
          {"BitBtn1", "Aceptar"},
          {"BitBtn2", "Cancelar"}}},
        {creo<TfrmDocumentos>, {{"lista", "Tipos de documento"}}},
        {creo<TfrmDocumento>,
         {{"txtNombre", "Documento"}, {"txtCodExterno", "Codigo Externo"}, {"BitBtn1", "Aceptar"}, {"BitBtn2", "Cancelar"}}},
    };
    for (const auto& [creo_ventana, nombres] : casos) {
        const std::unique_ptr<QWidget> ventana = creo_ventana();
        SCOPED_TRACE(ventana->objectName().toStdString());
        QAccessibleInterface* propia = QAccessible::queryAccessibleInterface(ventana.get());
        // The window's accessible name is its title; the main window has the Window role and every
        // other one the Dialog role.
        EXPECT_EQ(propia->text(QAccessible::Name), ventana->windowTitle());
        EXPECT_EQ(propia->role(), ventana->objectName() == QLatin1String("TForm1") ? QAccessible::Window : QAccessible::Dialog);

        // Every control is named in the table, so none is left out.
        QStringList controles;
        // Gathers every button, edit, tree and progress bar at any depth; after sorting, these
        // must equal the names in the table, so a control left out of the table or one named there
        // but absent fails.
        for (QWidget* hijo : ventana->findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(hijo) || qobject_cast<QLineEdit*>(hijo) || qobject_cast<QTreeWidget*>(hijo)
                || qobject_cast<QProgressBar*>(hijo))
                controles << hijo->objectName();
        }
        QStringList esperados;
        for (const auto& [nombre, accesible] : nombres) {
            esperados << QLatin1String(nombre);
            QWidget* visto = ventana->findChild<QWidget*>(QLatin1String(nombre));
            ASSERT_NE(visto, nullptr) << nombre;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(visto)->text(QAccessible::Name), accesible) << nombre;
        }
        controles.sort();
        esperados.sort();
        EXPECT_EQ(controles, esperados);
    }
}
}  // namespace
