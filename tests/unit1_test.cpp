/*
 * Tests the main export window, TForm1, with GoogleTest and Qt Test. They cover its design-time
 * controls, the initial date range and the parsing of the warehouse alias from the command line.
 * They also cover start-up through FormCreate against databases built by a SuiteLumo suite,
 * filling the list from the model, row painting and accessibility, tab order, check-box clicks and
 * the Return key. One suite is shared by the whole test suite, and before every test the scripted
 * dialogs are cleared and the databases are rebuilt, so each test starts from empty databases and
 * an empty dialog record. Tests that need the databases call FormCreate first; the rest use the
 * window exactly as its constructor leaves it, and every dialog outcome is read back from
 * scriptedDialogs().
 */
#include "Unit1.h"

#include "DateTime.h"
#include "Funciones.h"
#include "ModalWindows.h"
#include "SuiteLumo.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Drops the named database through the MariaDB alias so that the next FormCreate finds it missing;
// "if exists" lets it run even when the database is already gone.
void borro_base(const QString& base)
{
    execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + base});
}

// Gives each test a fresh window, while the databases behind it come from one SuiteLumo shared by
// every test in the suite.
class VentanaPrincipal : public ::testing::Test {
protected:
    // Databases unit1_fact, unit1_depo and unit1_aduana, made empty for every test.
    static void SetUpTestSuite() { suite = std::make_unique<SuiteLumo>(QStringLiteral("unit1")); }
    // Resetting the pointer destroys the suite after the last test of the suite has run.
    static void TearDownTestSuite() { suite.reset(); }

    // The dialogs are cleared before the databases are rebuilt, so any count of shown dialogs only
    // sees what the running test caused; a test may call SetUp again to start a new case from the
    // same state.
    void SetUp() override
    {
        scriptedDialogs().clear();
        suite->creo_bases();
    }

    // Finds a child of the window by type and object name; when none matches, a non-fatal failure
    // naming it is recorded and nullptr is returned to the caller.
    template <class Control>
    Control* control(const QString& nombre)
    {
        auto* encontrado = ventana.findChild<Control*>(nombre);
        EXPECT_NE(encontrado, nullptr) << nombre.toStdString();
        return encontrado;
    }

    QTreeWidget* docs() { return control<QTreeWidget>(QStringLiteral("docs")); }

    // Appends a document to the window's model, numbering it by the count after the append, so the
    // first gets "A-1" and "CLIENTE 1" and the second "A-2" and "CLIENTE 2". With con_error it
    // also gets one error of type 1 named after the customer; later tests show that such a
    // document is listed unticked, indented and silver.
    TDocumento* agrego_documento(int tipo, int moneda, bool con_error)
    {
        TDocumento* documento = ventana.modelo->documentos.add();
        documento->tipo = tipo;
        documento->moneda = moneda;
        documento->numero = QStringLiteral("A-%1").arg(ventana.modelo->documentos.Count());
        documento->cliente = QStringLiteral("CLIENTE %1").arg(ventana.modelo->documentos.Count());
        documento->fecha = EncodeDate(2025, 3, 15);
        if (con_error) {
            TError* error = documento->errores.add();
            error->tipo = 1;
            error->nombre = documento->cliente;
        }
        return documento;
    }

    // Runs the window's custom draw handler on a fresh style option for that cell and returns the
    // background it left; a fresh option has no brush, so NoBrush means the handler did not paint
    // the row.
    QBrush fondo_de_fila(int fila, int columna)
    {
        QStyleOptionViewItem opcion;
        ventana.docsCustomDrawItem(opcion, docs()->model()->index(fila, columna));
        return opcion.backgroundBrush;
    }

    // Declared inline static, so the pointer needs no definition outside the class.
    static inline std::unique_ptr<SuiteLumo> suite;
    // Built anew with each test, before SetUp runs, and without FormCreate until a test calls it.
    TForm1 ventana;
};
}  // namespace

// Checks only what the window has once constructed: no database is opened here.
TEST_F(VentanaPrincipal, ControlsCarryTheirCaptionsAndColumns)
{
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Exportacion a Lumo"));
    EXPECT_EQ(ventana.size(), QSize(687, 348));

    const QList<std::pair<QString, QString>> casillas = {
        {QStringLiteral("facturas"), QStringLiteral("Facturas")},
        {QStringLiteral("recibos"), QStringLiteral("Recibos")},
        {QStringLiteral("notas"), QStringLiteral("Notas de Credito")},
        {QStringLiteral("debito"), QStringLiteral("Nota de Debito")},
    };
    for (const auto& [nombre, texto] : casillas) {
        auto* casilla = control<QCheckBox>(nombre);
        EXPECT_EQ(leyenda(*casilla), texto);
        // Every kind of document starts ticked, so a first search covers all four.
        EXPECT_TRUE(casilla->isChecked()) << nombre.toStdString();
    }
    for (const QString& nombre : {QStringLiteral("desde"), QStringLiteral("hasta")}) {
        // Ten characters hold dd/mm/yyyy with its slashes; the mask takes digits in the day, month
        // and year places and shows a blank place as '_'.
        EXPECT_EQ(control<QLineEdit>(nombre)->maxLength(), 10);
        EXPECT_EQ(control<QLineEdit>(nombre)->inputMask(), QStringLiteral("00/00/0000;_"));
    }
    const QList<std::pair<QString, QString>> textos = {
        {QStringLiteral("Label1"), QStringLiteral("Desde: ")},
        {QStringLiteral("Label2"), QStringLiteral("Hasta: ")},
        {QStringLiteral("BitBtn2"), QStringLiteral("Buscar")},
        {QStringLiteral("btnConfiguracion"), QStringLiteral("Configuracion")},
        {QStringLiteral("btnGenerarArchivo"), QStringLiteral("Generar archivo")},
    };
    for (const auto& [nombre, texto] : textos)
        EXPECT_EQ(leyenda(*control<QWidget>(nombre)), texto) << nombre.toStdString();
    // The three commands must be real push buttons, not just widgets that carry a caption.
    EXPECT_NE(control<QPushButton>(QStringLiteral("BitBtn2")), nullptr);
    EXPECT_NE(control<QPushButton>(QStringLiteral("btnConfiguracion")), nullptr);
    EXPECT_NE(control<QPushButton>(QStringLiteral("btnGenerarArchivo")), nullptr);
    // The progress bar starts hidden.
    EXPECT_TRUE(control<QProgressBar>(QStringLiteral("barra"))->isHidden());

    const QStringList titulos = {QStringLiteral("Tipo Documento"), QStringLiteral("Numero"), QStringLiteral("Cliente"),
                                 QStringLiteral("Fecha"), QStringLiteral("Moneda")};
    const int anchos[] = {135, 100, 240, 90, 100};
    ASSERT_EQ(docs()->columnCount(), 5);
    for (int columna = 0; columna < 5; ++columna) {
        EXPECT_EQ(docs()->headerItem()->text(columna), titulos[columna]);
        EXPECT_EQ(docs()->columnWidth(columna), anchos[columna]);
    }
    // The headers do not react to clicks, no cell can be edited in place, and a selection always
    // takes a whole row.
    EXPECT_FALSE(docs()->header()->sectionsClickable());
    EXPECT_EQ(docs()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(docs()->selectionBehavior(), QAbstractItemView::SelectRows);

    // The context menu must hold exactly these two actions, in this order.
    auto* pop = control<QMenu>(QStringLiteral("pop"));
    ASSERT_EQ(pop->actions().size(), 2);
    EXPECT_EQ(leyenda(*pop->actions()[0]), QStringLiteral("Ver Errores"));
    EXPECT_EQ(leyenda(*pop->actions()[1]), QStringLiteral("Modificar Codigo"));
}

TEST_F(VentanaPrincipal, InitialDatesRunFromTheFirstOfTheMonthToToday)
{
    // The day is passed in rather than read from the clock, so the result does not depend on when
    // the test runs: a day in the middle of a month gives the first of that month as "desde" and
    // the day itself as "hasta", both as dd/mm/yyyy.
    ventana.seteo_fechas_iniciales(EncodeDate(2025, 3, 15));
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("desde"))->text(), QStringLiteral("01/03/2025"));
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("hasta"))->text(), QStringLiteral("15/03/2025"));
}

// doy_alias_deposito is static and needs no window. The cases show these rules. The switch matches
// in any case and with spaces around it or its '='. The value is trimmed, upper-cased and cut at a
// second '='. A later switch replaces an earlier one, but another switch does not. The scan stops
// at the first empty argument. The first argument is taken as the program and never read as a
// switch.
TEST(LineaDeComandos, WarehouseAliasComesFromTheLastSwitchBeforeAnEmptyArgument)
{
    struct Caso {
        QStringList argumentos;
        QString alias;
    };
    const QString programa = QStringLiteral("VarnelLumo");
    const Caso casos[] = {
        {{programa}, QString()},
        {{programa, QStringLiteral("/alias_depo=stock")}, QStringLiteral("STOCK")},
        {{programa, QStringLiteral("/ALIAS_DEPO=")}, QString()},
        {{programa, QStringLiteral("/ALIAS_DEPO=A=B")}, QStringLiteral("A")},
        {{programa, QStringLiteral(" /Alias_Depo = deposito ")}, QStringLiteral("DEPOSITO")},
        {{programa, QStringLiteral("/ALIAS_DEPO=uno"), QStringLiteral("/ALIAS_DEPO=dos")}, QStringLiteral("DOS")},
        {{programa, QStringLiteral("/ALIAS_DEPO=uno"), QStringLiteral("/OTRO=dos")}, QStringLiteral("UNO")},
        {{programa, QString(), QStringLiteral("/ALIAS_DEPO=uno")}, QString()},
        {{programa, QStringLiteral("/ALIAS_DEPO=uno"), QString(), QStringLiteral("/ALIAS_DEPO=dos")},
         QStringLiteral("UNO")},
        {{QStringLiteral("/ALIAS_DEPO=programa")}, QString()},
    };
    // The arguments are joined with '|' in the failure message, so a failing case can be told
    // apart, even one holding an empty argument.
    for (const Caso& caso : casos)
        EXPECT_EQ(TForm1::doy_alias_deposito(caso.argumentos), caso.alias) << caso.argumentos.join('|').toStdString();
}

TEST_F(VentanaPrincipal, StartUpOpensTheThreeDatabasesAndItsModules)
{
    // With the suite's arguments, start-up shows no dialog and leaves the model, the list and the
    // output file name empty. It reads 1 as the export id and fills the dates from today's clock.
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0);
    EXPECT_EQ(ventana.id_exportacion, 1);
    EXPECT_EQ(ventana.modelo->documentos.Count(), 0);
    EXPECT_TRUE(ventana.archivo.isEmpty());
    EXPECT_EQ(docs()->topLevelItemCount(), 0);
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("hasta"))->text(), FormatDateTime(QStringLiteral("dd/mm/yyyy"), Now()));
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("desde"))->text(),
              QStringLiteral("01/") + FormatDateTime(QStringLiteral("mm/yyyy"), Now()));

    // The modules made their tables in the invoicing and customs databases.
    EXPECT_EQ(scalarOn(kMariaDbAlias, QStringLiteral("select nombre from unit1_fact.IMPR0005 where codigo=1")),
              QStringLiteral("FACTURA CREDITO"));
    // Start-up also filled the customs database: D0000010 comes back holding 25 rows.
    EXPECT_EQ(scalarOn(kMariaDbAlias, QStringLiteral("select count(*) from unit1_aduana.D0000010")), QStringLiteral("25"));
}

// The connections live as long as the window that opened them, and the
// process-wide variables never name a connection that is gone.
TEST_F(VentanaPrincipal, TheConnectionsGoWithTheWindowThatOpenedThem)
{
    {
        // A second window in its own scope; its destructor runs at the closing brace, before the
        // checks below.
        TForm1 otra;
        ASSERT_TRUE(otra.FormCreate(suite->argumentos()));
        // db_fact, db_depo and db_aduana are process-wide pointers; while the window lives,
        // FormCreate has left each of them set to an open connection.
        for (DBConn* conexion : {db_fact, db_depo, db_aduana}) {
            ASSERT_NE(conexion, nullptr);
            EXPECT_TRUE(conexion->IsConnected());
        }
    }
    // Once that window is gone, all three pointers are null again, even though this fixture's own
    // window still exists.
    EXPECT_EQ(db_fact, nullptr);
    EXPECT_EQ(db_depo, nullptr);
    EXPECT_EQ(db_aduana, nullptr);
}

TEST_F(VentanaPrincipal, EachFailedConnectionIsReportedWithItsAlias)
{
    // Each case either drops one database or passes arguments that give no usable warehouse alias.
    // In every case FormCreate fails with exactly one error dialog, naming the connection and the
    // alias it tried: the warehouse alias is the upper-cased value from the command line and is
    // empty when the switch is absent.
    struct Caso {
        QString base_ausente;
        QStringList argumentos;
        QString mensaje;
    };
    const Caso casos[] = {
        {suite->fact, suite->argumentos(), QStringLiteral("No se pudo conectar a la base de dats. | Alias = varnel")},
        {QString(), {QStringLiteral("VarnelLumo")}, QStringLiteral("No se pudo conectar a la base de Deposito. | Alias = ")},
        {QString(), {QStringLiteral("VarnelLumo"), QStringLiteral("/alias_depo=nada")},
         QStringLiteral("No se pudo conectar a la base de Deposito. | Alias = NADA")},
        {suite->depo, suite->argumentos(), QStringLiteral("No se pudo conectar a la base de Deposito. | Alias = UNIT1_DEPO")},
        {suite->aduana, suite->argumentos(), QStringLiteral("No se pudo conectar a la base de Aduana. | Alias = aduana_depo")},
    };
    // An empty base_ausente drops nothing, so those cases fail only through their arguments.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mensaje.toStdString());
        // Rebuilds the database that the previous case dropped and clears that case's dialog, so
        // each case counts only its own error.
        SetUp();
        if (!caso.base_ausente.isEmpty())
            borro_base(caso.base_ausente);
        TForm1 otra;
        EXPECT_FALSE(otra.FormCreate(caso.argumentos));
        ASSERT_EQ(scriptedDialogs().shown.size(), 1);
        EXPECT_EQ(scriptedDialogs().last(QStringLiteral("error")), caso.mensaje);
        // A failed start-up leaves the window hidden.
        EXPECT_FALSE(otra.isVisible());
    }
}

TEST_F(VentanaPrincipal, ASettingsStoreThatCannotBeReadEndsTheStartUp)
{
    // A text setting stored as a number cannot be read as the user name.
    graba_entero(QStringLiteral("DB_USUARIO"), 5);
    // The guard writes an empty text back to the setting however the test ends, even through a
    // failed ASSERT, so the tests after it can read DB_USUARIO again.
    const auto restauro = qScopeGuard([] { graba_string(QStringLiteral("DB_USUARIO"), QString()); });
    EXPECT_FALSE(ventana.FormCreate(suite->argumentos()));
    // The single error must name the setting that could not be read.
    ASSERT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
    EXPECT_TRUE(scriptedDialogs().last(QStringLiteral("error")).contains(QStringLiteral("DB_USUARIO")))
        << scriptedDialogs().last(QStringLiteral("error")).toStdString();
}

TEST_F(VentanaPrincipal, ADocumentTypeModuleThatCannotStartEndsTheStartUp)
{
    // IMPR0001 makes the module take its tables as present; IMPR0004 is missing.
    execOn(kMariaDbAlias, {QStringLiteral("create table unit1_fact.IMPR0001 (codigo integer, nombre varchar(100))")});
    EXPECT_FALSE(ventana.FormCreate(suite->argumentos()));
    ASSERT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
    EXPECT_TRUE(scriptedDialogs().last(QStringLiteral("error")).contains(QStringLiteral("IMPR0004"), Qt::CaseInsensitive))
        << scriptedDialogs().last(QStringLiteral("error")).toStdString();
}

TEST_F(VentanaPrincipal, ACurrencyModuleThatCannotStartEndsTheStartUp)
{
    // A view over a dropped table can neither be read nor be replaced by the table.
    execOn(kMariaDbAlias, {QStringLiteral("create table unit1_aduana.base_moneda (codigo integer)"),
                           QStringLiteral("create view unit1_aduana.D0000010 as select codigo from unit1_aduana.base_moneda"),
                           QStringLiteral("drop table unit1_aduana.base_moneda")});
    EXPECT_FALSE(ventana.FormCreate(suite->argumentos()));
    ASSERT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
    EXPECT_FALSE(scriptedDialogs().last(QStringLiteral("error")).isEmpty());
}

TEST_F(VentanaPrincipal, ListShowsEachDocumentWithItsNamesAndExportableState)
{
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    // One document of a known type and currency with no error, and one of type 99 and currency 999
    // with an error.
    agrego_documento(1, 840, false);
    agrego_documento(99, 999, true);
    ventana.muestro_documentos();

    ASSERT_EQ(docs()->topLevelItemCount(), 2);
    const QTreeWidgetItem* limpio = docs()->topLevelItem(0);
    // The complete row shows the type and currency names from the modules, the date as dd/mm/yyyy,
    // a tick and no indent.
    EXPECT_EQ(limpio->text(0), QStringLiteral("FACTURA CREDITO"));
    EXPECT_EQ(limpio->text(1), QStringLiteral("A-1"));
    EXPECT_EQ(limpio->text(2), QStringLiteral("CLIENTE 1"));
    EXPECT_EQ(limpio->text(3), QStringLiteral("15/03/2025"));
    EXPECT_EQ(limpio->text(4), QStringLiteral("DOLARES AMERICANOS"));
    EXPECT_EQ(limpio->checkState(0), Qt::Checked);
    EXPECT_EQ(TForm1::sangria(limpio), 0);

    const QTreeWidgetItem* con_errores = docs()->topLevelItem(1);
    // The unknown type and currency show as empty text, and the row with an error is unticked and
    // indented one step.
    EXPECT_EQ(con_errores->text(0), QString());
    EXPECT_EQ(con_errores->text(4), QString());
    EXPECT_EQ(con_errores->checkState(0), Qt::Unchecked);
    EXPECT_EQ(TForm1::sangria(con_errores), 1);

    // fondo_de_fila calls the handler directly; the screen grab further down checks that real
    // painting goes through it too.
    for (int columna = 0; columna < 5; ++columna) {
        EXPECT_EQ(fondo_de_fila(0, columna).style(), Qt::NoBrush);
        EXPECT_EQ(fondo_de_fila(1, columna).color(), QColor(0xC0, 0xC0, 0xC0));
    }

    // A screen reader tells the silver row from an unticked complete one; it
    // asks once the list has laid its rows out.
    QCoreApplication::processEvents();
    // The tree's table interface gives the accessible cells by row and column, the same rows as
    // the tree.
    QAccessibleTableInterface* tabla = QAccessible::queryAccessibleInterface(docs())->tableInterface();
    ASSERT_NE(tabla, nullptr);
    for (int columna = 0; columna < 5; ++columna) {
        ASSERT_NE(tabla->cellAt(1, columna), nullptr);
        // Only the row with errors carries a description, the same for all five columns, and the
        // tick of column 0 is exposed as the checked state.
        EXPECT_EQ(tabla->cellAt(0, columna)->text(QAccessible::Description), QString());
        EXPECT_EQ(tabla->cellAt(1, columna)->text(QAccessible::Description),
                  QStringLiteral("Faltan codigos contables: vea Ver Errores"));
    }
    EXPECT_TRUE(tabla->cellAt(0, 0)->state().checked);
    EXPECT_FALSE(tabla->cellAt(1, 0)->state().checked);

    // The list really paints through the handler.
    ventana.show();
    // Without a selection or current item, no highlight covers the row colour in the grab.
    docs()->clearSelection();
    docs()->setCurrentItem(nullptr);
    const QImage imagen = docs()->viewport()->grab().toImage();
    const auto color_en = [&](int fila) {
        const QRect celda = docs()->visualItemRect(docs()->topLevelItem(fila));
        // Takes the pixel three pixels in from the right edge of column 2, away from the text at
        // its left, at the vertical centre of the row.
        return QColor(imagen.pixel(docs()->columnViewportPosition(2) + docs()->columnWidth(2) - 3, celda.center().y()));
    };
    EXPECT_EQ(color_en(1), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_NE(color_en(0), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(VentanaPrincipal, RefillingReplacesTheUsersTicksAndFollowsFixedErrors)
{
    // Refilling rebuilds each row from the model, so the user's ticks are not kept. Once its only
    // error is removed, the second row is ticked, unindented and unpainted like the first.
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    agrego_documento(1, 840, false);
    TDocumento* con_error = agrego_documento(2, 840, true);
    ventana.muestro_documentos();
    docs()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    docs()->topLevelItem(1)->setCheckState(0, Qt::Checked);

    // Removes the only error of the second document.
    con_error->errores.Delete(0);
    ventana.muestro_documentos();

    ASSERT_EQ(docs()->topLevelItemCount(), 2);
    for (int fila = 0; fila < 2; ++fila) {
        EXPECT_EQ(docs()->topLevelItem(fila)->checkState(0), Qt::Checked);
        EXPECT_EQ(TForm1::sangria(docs()->topLevelItem(fila)), 0);
        EXPECT_EQ(fondo_de_fila(fila, 0).style(), Qt::NoBrush);
    }

    // With an empty model, refilling leaves the list empty.
    ventana.modelo->documentos.Clear();
    ventana.muestro_documentos();
    EXPECT_EQ(docs()->topLevelItemCount(), 0);
}

// Tab walks the window as it reads: the range, the kinds, "Buscar", the list,
// then the two commands at the bottom.
TEST(VentanaPrincipalTeclado, TabGoesFromTheRangeToTheKindsToTheListToTheCommands)
{
    // Needs no database, so it uses a bare window without the fixture; the focus order is what the
    // window has once constructed.
    TForm1 ventana;
    ventana.show();
    ventana.activateWindow();
    // Key clicks only move focus inside the active window, so the test waits for the window to
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ventana.findChild<QWidget*>(QStringLiteral("desde"))->setFocus();

    QStringList recorrido = {QApplication::focusWidget()->objectName()};
    // Ten Tab presses pass the ten focusable controls; the eleventh name shows that focus wraps
    // round to "desde".
    for (int tecla = 0; tecla < 10; ++tecla) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        recorrido << QApplication::focusWidget()->objectName();
    }

    EXPECT_EQ(recorrido, (QStringList{"desde", "hasta", "facturas", "recibos", "notas", "debito", "BitBtn2", "docs",
                                      "btnConfiguracion", "btnGenerarArchivo", "desde"}));
}

// The box of an indented row is drawn a step to the right, and that is where it takes the click.
TEST_F(VentanaPrincipal, ACheckBoxTakesTheClickWhereItIsDrawn)
{
    // The second document has an error, so its row is indented and its box is drawn further right.
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    agrego_documento(1, 840, false);
    agrego_documento(1, 840, true);
    ventana.muestro_documentos();
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    // Builds the style option the view would use for the first cell of the row, moves its left
    // edge by the given offset, and asks the style where it puts the check indicator.
    const auto centro_de_la_casilla = [this](int fila, int desplazamiento) {
        QStyleOptionViewItem opcion;
        opcion.initFrom(docs());
        opcion.rect = static_cast<QAbstractItemView*>(docs())->visualRect(docs()->model()->index(fila, 0));
        opcion.rect.setLeft(opcion.rect.left() + desplazamiento);
        opcion.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        opcion.widget = docs();
        return docs()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcion, docs()).center();
    };
    const auto clic = [this](QPoint punto) { QTest::mouseClick(docs()->viewport(), Qt::LeftButton, {}, punto); };

    // A click where an unindented box would sit leaves the indented row unticked; the same click
    // 16 pixels further right ticks it.
    clic(centro_de_la_casilla(1, 0));
    EXPECT_EQ(docs()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    clic(centro_de_la_casilla(1, 16));
    EXPECT_EQ(docs()->topLevelItem(1)->checkState(0), Qt::Checked);

    // The unindented row takes the click at its normal place and goes from ticked to unticked.
    clic(centro_de_la_casilla(0, 0));
    EXPECT_EQ(docs()->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

// Return does what a click does: on the focused button, and in a date, where
// it searches once; a wrong date then gets the focus to be mended.
TEST_F(VentanaPrincipal, ReturnPressesTheFocusedButtonAndSearchesFromADate)
{
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos()));
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    // Return on each focused button must emit clicked exactly once. con_modal rejects any dialog
    // the press opens, so the test does not wait on it.
    for (const char* nombre : {"BitBtn2", "btnConfiguracion", "btnGenerarArchivo"}) {
        auto* boton = control<QAbstractButton>(QLatin1String(nombre));
        QSignalSpy pulsado(boton, &QAbstractButton::clicked);
        boton->setFocus();
        con_modal([boton] { QTest::keyClick(boton, Qt::Key_Return); }, [](QDialog& abierta) { abierta.reject(); });
        EXPECT_EQ(pulsado.count(), 1) << nombre;
    }
    // Back from the configuration window.
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));

    // In each case both dates are set and Return is pressed in one of them. Exactly one error must
    // follow, naming the wrong date, and focus must land on that field, even when Return was
    // pressed in the other one.
    const struct {
        const char* tecleada;
        QString desde, hasta, mensaje;
        const char* enfocada;
    } casos[] = {
        {"hasta", QStringLiteral("32/03/2024"), QStringLiteral("31/03/2024"), QStringLiteral("Fecha desde incorrecta"), "desde"},
        {"desde", QStringLiteral("01/03/2024"), QStringLiteral("  /  /    "), QStringLiteral("Fecha hasta incorrecta"), "hasta"},
        // Half typed, the date is still taken and refused.
        {"hasta", QStringLiteral("01/03/2024"), QStringLiteral("31/03/20  "), QStringLiteral("Fecha hasta incorrecta"), "hasta"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tecleada);
        control<QLineEdit>(QStringLiteral("desde"))->setText(caso.desde);
        control<QLineEdit>(QStringLiteral("hasta"))->setText(caso.hasta);
        // Cleared before every press, so the count sees only the dialogs of this case.
        scriptedDialogs().clear();
        auto* fecha = control<QLineEdit>(QLatin1String(caso.tecleada));
        fecha->setFocus();
        QTest::keyClick(fecha, Qt::Key_Return);
        EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
        EXPECT_EQ(scriptedDialogs().last(QStringLiteral("error")), caso.mensaje);
        EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(QLatin1String(caso.enfocada)));
    }
}
