// "Buscar" through the main window: what the window reads, shows and holds
// still while the model searches.
#include "Funciones.h"
#include "SuiteLumo.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {
// On the suite's text columns as loaded and long.
class BusquedaEnLaVentana : public VentanaSuite, public ::testing::WithParamInterface<Textos> {
protected:
    // The documents' customer has its code: only what a test breaks makes errors.
    void SetUp() override
    {
        // If the base setup fails fatally, SetUp stops here, so no row is inserted into a suite
        // that was only partly built.
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        // Only the Largos case calls alargo_textos, and it runs before the insert below, so every
        // row a test adds goes into the columns as that case leaves them.
        if (GetParam() == Textos::Largos)
            suite->alargo_textos();
        suite->ejecuto({"insert into " + suite->depo + ".DUA00004 (codigo, nombre, cod_ext_lumo) values "
                                                       "('1', 'CON CODIGO', '4.1')"});
    }

    // Reads the model's collection in index order, so a test can check what the model holds apart
    // from what the tree widget shows.
    QList<int> codigos() const
    {
        QList<int> lista;
        for (int i = 0; i < ventana.modelo->documentos.Count(); ++i)
            lista << ventana.modelo->documentos.get_item(i)->codigo;
        return lista;
    }

    // The new tick state is read by the next busco, not by a search already run.
    void marco(const QString& nombre, bool tildado) { ventana.findChild<QCheckBox*>(nombre)->setChecked(tildado); }

    QProgressBar* barra() { return ventana.findChild<QProgressBar*>(QStringLiteral("barra")); }
};

// The empty prefix and two values run each TEST_P twice, once per Textos value, named by
// nombreTextos.
INSTANTIATE_TEST_SUITE_P(, BusquedaEnLaVentana, ::testing::Values(Textos::Varchar, Textos::Largos), nombreTextos);
}  // namespace

// Each kind only when its box is ticked; with neither the list empties.
TEST_P(BusquedaEnLaVentana, EachKindIsListedOnlyWhenItsBoxIsTicked)
{
    // Both documents fall inside the March range searched below, so only the boxes decide what is
    // listed.
    suite->factura(1, "2024-03-05");
    suite->nota(2, "2024-03-05");
    const struct {
        bool facturas, notas;
        QStringList numeros;
    } casos[] = {{true, true, {"F1", "N2"}}, {true, false, {"F1"}}, {false, true, {"N2"}}, {false, false, {}}};
    // Every case searches the same window again, so the last case {false, false} proves an empty
    // result replaces the rows the earlier cases listed.
    for (const auto& caso : casos) {
        marco(QStringLiteral("facturas"), caso.facturas);
        marco(QStringLiteral("notas"), caso.notas);
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        QStringList numeros;
        // Column 1 holds the document number, e.g. "F1" for invoice 1 and "N2" for note 2.
        for (int fila = 0; fila < lista(ventana)->topLevelItemCount(); ++fila)
            numeros << lista(ventana)->topLevelItem(fila)->text(1);
        EXPECT_EQ(numeros, caso.numeros);
    }
}

// Every bad date here is refused before any loading: the model, the tree and the progress bar must
// all stay as the first search left them.
TEST_P(BusquedaEnLaVentana, AnInvalidDateChangesNothing)
{
    suite->factura(1, "2024-03-05");
    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    // Asserted so that the loop below compares against a known baseline of one document.
    ASSERT_EQ(ventana.modelo->documentos.Count(), 1);
    // Invoice 2 is added after the first search and inside the range, so a search that did run
    // would list two documents; a count still at one shows it never started.
    suite->factura(2, "2024-03-06");

    const struct {
        QString desde, hasta, mensaje;
    } casos[] = {
        {QStringLiteral("32/03/2024"), QStringLiteral("31/03/2024"), QStringLiteral("Fecha desde incorrecta")},
        {QStringLiteral("01/03/2024"), QStringLiteral("  /  /    "), QStringLiteral("Fecha hasta incorrecta")},
        // A year of two digits is not the first century's.
        {QStringLiteral("01/03/24"), QStringLiteral("31/03/2024"), QStringLiteral("Fecha desde incorrecta")},
        {QStringLiteral("01/03/2024"), QStringLiteral("31/03/24"), QStringLiteral("Fecha hasta incorrecta")},
    };
    for (const auto& caso : casos) {
        // Cleared per case so last("error") can only be this case's message.
        scriptedDialogs().clear();
        busco(ventana, caso.desde, caso.hasta);
        EXPECT_EQ(scriptedDialogs().last("error"), caso.mensaje);
        EXPECT_EQ(codigos(), QList<int>{1});
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), 1);
        // A bar still hidden shows the search did not start even briefly.
        EXPECT_TRUE(barra()->isHidden());
    }
}

TEST_P(BusquedaEnLaVentana, AShortYearTypedIntoTheMaskIsRefused)
{
    const struct {
        const char* edit;
        QString mensaje;
    } casos[] = {{"desde", QStringLiteral("Fecha desde incorrecta")}, {"hasta", QStringLiteral("Fecha hasta incorrecta")}};
    for (const auto& caso : casos) {
        // A valid search first gives each case a known state, with the other date box holding a
        // full four-digit year.
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        scriptedDialogs().clear();
        auto* fecha = ventana.findChild<QLineEdit*>(QLatin1String(caso.edit));
        // Clearing and putting the cursor at 0 makes the six typed digits fill the mask from its
        // start, so "011226" becomes "01/12/26".
        fecha->clear();
        fecha->setCursorPosition(0);
        QTest::keyClicks(fecha, QStringLiteral("011226"));
        // trimmed drops the mask's trailing blanks; this proves the mask took a two-digit year
        // before the search button is pressed.
        ASSERT_EQ(fecha->text().trimmed(), QStringLiteral("01/12/26"));

        // Clicking BitBtn2 goes through the same date checks as the other tests' busco calls.
        ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();

        EXPECT_EQ(scriptedDialogs().last("error"), caso.mensaje);
    }
}

// Rows are made before their names are looked up: a name that cannot be read
// leaves its column empty, never a list that differs from the collection.
TEST_P(BusquedaEnLaVentana, AListWhoseNamesCannotBeReadStillShowsEveryDocument)
{
    suite->factura(1, "2024-03-05");
    suite->factura(2, "2024-03-06");
    // With D0000010 dropped, looking up names fails after both rows exist, and the error names
    // that table.
    suite->ejecuto({"drop table " + suite->aduana + ".D0000010"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("D0000010"), Qt::CaseInsensitive))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
    ASSERT_EQ(lista(ventana)->topLevelItemCount(), 2);
    EXPECT_EQ(lista(ventana)->topLevelItem(0)->text(1), QStringLiteral("F1"));
    EXPECT_EQ(lista(ventana)->topLevelItem(1)->text(1), QStringLiteral("F2"));
    // The failed lookup does not untick a row: the second document stays checked.
    EXPECT_EQ(lista(ventana)->topLevelItem(1)->checkState(0), Qt::Checked);
}

TEST_P(BusquedaEnLaVentana, CommandsWaitAndTheBarAdvancesWhileTheSearchRuns)
{
    // Four invoices make each step 100 / 4 = 25, giving 25, 50, 75 and 100.
    for (int codigo = 1; codigo <= 4; ++codigo)
        suite->factura(codigo, "2024-03-05");
    // With notes unticked, only the four invoices count toward the bar.
    marco(QStringLiteral("notas"), false);
    QList<int> avances;
    // Records every value the bar takes, in order, so a skipped or repeated step shows up.
    QObject::connect(barra(), &QProgressBar::valueChanged, [&](int valor) { avances << valor; });
    bool comandos_libres = true;
    bool barra_visible = false;
    // Runs inside the search, when it lets window messages through.
    QTimer::singleShot(0, [&] {
        // A zero-delay timer fires only when the event loop runs, so this lambda sees the window
        // mid-search; any one enabled command or the list makes the flag true.
        comandos_libres = ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->isEnabled()
                          || ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->isEnabled()
                          || ventana.findChild<QAbstractButton*>(QStringLiteral("btnConfiguracion"))->isEnabled()
                          || lista(ventana)->isEnabled();
        barra_visible = !barra()->isHidden();
    });

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_FALSE(comandos_libres);
    EXPECT_TRUE(barra_visible);
    EXPECT_EQ(avances, (QList<int>{25, 50, 75, 100}));
    // After the search the bar is hidden again and the button and list are enabled once more.
    EXPECT_TRUE(barra()->isHidden());
    EXPECT_TRUE(ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->isEnabled());
    EXPECT_TRUE(lista(ventana)->isEnabled());
}

TEST_P(BusquedaEnLaVentana, AFailedStatementKeepsWhatWasLoadedListed)
{
    suite->factura(1, "2024-03-05");
    suite->factura(2, "2024-03-06");
    suite->nota(3, "2024-03-07");
    // With C0000023 dropped, the two invoices still load, the note does not, and the error names
    // the table.
    suite->ejecuto({"drop table " + suite->fact + ".C0000023"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("C0000023"), Qt::CaseInsensitive))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 2);
    EXPECT_TRUE(barra()->isHidden());
    EXPECT_TRUE(ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->isEnabled());
}

// Return in "Hasta" searches. The list then has the focus, on its first row
// with nothing selected yet; a search that finds nothing leaves "Desde" to change.
TEST_P(BusquedaEnLaVentana, ReturnInHastaSearchesAndTheFocusGoesToTheList)
{
    suite->factura(1, "2024-03-05");
    suite->factura(2, "2024-03-06");
    // The window must be shown and active for QApplication::focusWidget to report the real focus.
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    auto* hasta = ventana.findChild<QLineEdit*>(QStringLiteral("hasta"));
    const struct {
        QString desde, hasta;
        int filas;
        QWidget* enfocado;
    } casos[] = {
        {QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"), 2, lista(ventana)},
        {QStringLiteral("01/03/2023"), QStringLiteral("31/03/2023"), 0, ventana.findChild<QLineEdit*>(QStringLiteral("desde"))},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.desde.toStdString());
        // setText fills both boxes whole, skipping keystrokes, so only the Return below starts a
        // search.
        ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(caso.desde);
        hasta->setText(caso.hasta);
        hasta->setFocus();
        QTest::keyClick(hasta, Qt::Key_Return);
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), caso.filas);
        // Neither case may raise an error box; an empty result is not an error.
        EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
        EXPECT_EQ(QApplication::focusWidget(), caso.enfocado);
        // In the empty case topLevelItem(0) is null, so currentItem must be null as well.
        EXPECT_EQ(lista(ventana)->currentItem(), lista(ventana)->topLevelItem(0));
        EXPECT_TRUE(lista(ventana)->selectedItems().isEmpty());
    }
}

// Names are listed as the database holds them; a NUL in one is its document's
// error, listed unticked, and no error box stops the search.
TEST_P(BusquedaEnLaVentana, EveryNameIsListedAsHeldAndANulIsItsDocumentsError)
{
    // A byte order mark, accented capitals and an emoji outside the Basic Multilingual Plane,
    // which QString holds as a surrogate pair.
    const QString nombre = QStringLiteral("\uFEFFRAÚL ØSTERGAARD \U0001F600");
    suite->ejecuto({"insert into " + suite->depo + ".DUA00004 (codigo, nombre, cod_ext_lumo) values ('2', '" + nombre
                    + "', '4.2'), ('3', 'RAÚL ØSTERGAA', '4.3')"});
    // Invoice 1 carries nombre as its customer name, so column 2 of row 0 must read back exactly
    // that string.
    suite->factura(1, "2024-03-05", nombre);
    suite->factura(2, "2024-03-06");
    // Puts a NUL byte between "CON" and "CODIGO" in invoice 2's customer field.
    suite->ejecuto({"update " + suite->fact + ".C1000014 set cliente=concat('CON', char(0 using utf8mb4), 'CODIGO') where codigo=2"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_EQ(scriptedDialogs().count("error"), 0) << scriptedDialogs().last("error").toStdString();
    ASSERT_EQ(lista(ventana)->topLevelItemCount(), 2);
    EXPECT_EQ(lista(ventana)->topLevelItem(0)->text(2), nombre);
    // Only the document whose name holds the NUL is unticked; the other stays checked.
    EXPECT_EQ(lista(ventana)->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(lista(ventana)->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // The error text writes the NUL as a backslash and a zero, so the message stays readable.
    EXPECT_EQ(ventana.modelo->documentos.get_item(1)->errores.get_item(0)->nombre,
              QStringLiteral("El nombre del cliente tiene un caracter nulo: CON\\0CODIGO"));
}
