/*
 * Drives the configuration window and the document-types windows through their widgets, and checks
 * what they show and what they store. Ajustes bundles the four stored settings so that one
 * comparison checks them all. grabo writes known values before a window loads them, and
 * ajustes_grabados reads them back after a button is pressed. Controls are found by object name,
 * so the names used here must match the window's. The fixture tests open each window modally
 * through con_modal, answer it from a callback, and read document codes straight from the test
 * database.
 */
#include "Funciones.h"
#include "ModalWindows.h"
#include "Unit2.h"
#include "formDocumentos.h"
#include "SuiteLumo.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {
// The four settings the configuration window loads and stores. The defaulted operator== compares
// them member by member, so one expectation checks all four.
struct Ajustes {
    QString directorio;
    int id_exportacion = 0;
    QString alias_fact;
    QString alias_depo;
    bool operator==(const Ajustes&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup in the same namespace, so a failed
// comparison prints the four values. Each text is printed in brackets so that leading and trailing
// spaces show, as in ' depo '.
void PrintTo(const Ajustes& a, std::ostream* os)
{
    *os << '[' << a.directorio.toStdString() << "] " << a.id_exportacion << " [" << a.alias_fact.toStdString()
        << "] [" << a.alias_depo.toStdString() << ']';
}

// Reads the four settings under the same keys that grabo writes. A test can then compare what a
// window stored with an expected Ajustes.
Ajustes ajustes_grabados()
{
    Ajustes a;
    a.directorio = lee_string(QStringLiteral("DIRECTORIO"));
    lee_entero(QStringLiteral("ID_EXPORTACION"), a.id_exportacion);
    a.alias_fact = lee_string(QStringLiteral("ALIAS_FACT"));
    a.alias_depo = lee_string(QStringLiteral("ALIAS_DEPO"));
    return a;
}

// Writes all four settings under the keys the window loads from. Tests call it before cargo_form
// or before opening the window, so the loaded values are known.
void grabo(const Ajustes& a)
{
    graba_string(QStringLiteral("DIRECTORIO"), a.directorio);
    graba_entero(QStringLiteral("ID_EXPORTACION"), a.id_exportacion);
    graba_string(QStringLiteral("ALIAS_FACT"), a.alias_fact);
    graba_string(QStringLiteral("ALIAS_DEPO"), a.alias_depo);
}

// Finds a line edit among all descendants by object name and returns null when none has that name.
// Callers use the result without checking, so each name passed must exist in the window.
QLineEdit* edit(QWidget& ventana, const char* nombre)
{
    return ventana.findChild<QLineEdit*>(QLatin1String(nombre));
}

// Clicks the named button as a user would, so the window's own handler runs before the call
// returns.
void pulso(QWidget& ventana, const char* boton)
{
    ventana.findChild<QAbstractButton*>(QLatin1String(boton))->click();
}

// The edits as the window shows them: folder, number, aliases.
QStringList mostrado(QWidget& ventana)
{
    // The number is compared as the edit's text, so its padding is part of what is checked.
    return {edit(ventana, "directorio")->text(), edit(ventana, "id_exportacion")->text(),
            edit(ventana, "alias_fact")->text(), edit(ventana, "alias_depo")->text()};
}

TEST(Configuracion, ControlsCarryTheirCaptionsAndWidths)
{
    Tfrmconfig ventana;
    EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Configuracion"));
    EXPECT_EQ(ventana.size(), QSize(472, 142));

    // SpeedButton2 is the folder-picker button used in a later test, and it is expected to have an
    // empty caption.
    const QList<std::pair<const char*, QString>> textos = {
        {"Label1", QStringLiteral("Directorio de salida:")}, {"Label2", QStringLiteral("Id de Exportacion:")},
        {"Label3", QStringLiteral("Alias Facturacion:")},    {"Label4", QStringLiteral("Alias Deposito:")},
        {"SpeedButton2", QString()},                         {"SpeedButton1", QStringLiteral("Documentos")},
        {"BitBtn1", QStringLiteral("Aceptar")},              {"BitBtn2", QStringLiteral("Cancelar")},
    };
    for (const auto& [nombre, texto] : textos) {
        auto* control = ventana.findChild<QWidget*>(QLatin1String(nombre));
        // Each control is checked for null first, so a renamed control fails with its name instead
        // of being passed on to leyenda.
        ASSERT_NE(control, nullptr) << nombre;
        EXPECT_EQ(leyenda(*control), texto) << nombre;
    }
    const QList<std::pair<const char*, int>> anchos = {
        {"directorio", 317}, {"id_exportacion", 81}, {"alias_fact", 113}, {"alias_depo", 113}};
    for (const auto& [nombre, ancho] : anchos)
        EXPECT_EQ(edit(ventana, nombre)->width(), ancho) << nombre;
}

TEST(Configuracion, LoadsTheStoredSettings)
{
    Tfrmconfig ventana;

    // The stored 7 is expected back as '    7', padded to five characters, so the expected text
    // keeps the four spaces.
    grabo({QStringLiteral("/srv/salida/"), 7, QStringLiteral("FACT"), QStringLiteral("DEPO")});
    ventana.cargo_form();
    EXPECT_EQ(mostrado(ventana), (QStringList{"/srv/salida/", "    7", "FACT", "DEPO"}));

    // A number of more than five digits shows whole.
    graba_entero(QStringLiteral("ID_EXPORTACION"), 1234567);
    ventana.cargo_form();
    // 1234567 has seven digits, more than the five the padding fills, and no digit may be cut.
    EXPECT_EQ(edit(ventana, "id_exportacion")->text(), QStringLiteral("1234567"));
}

TEST(Configuracion, AceptarStoresTheFourSettings)
{
    struct Caso {
        QString directorio, id_exportacion;
        Ajustes grabado;
    };
    // The cases spell out the rules the window keeps when it stores. A folder gets a trailing '/'
    // unless it already has one or is empty, and the aliases keep their spaces. The number keeps
    // its leading digits and drops the rest. Traced: '/srv/salida' becomes '/srv/salida/', '    7'
    // gives 7, '12AB' gives 12 and 'ABC' gives 0. '2147483649' is past the largest int and is
    // stored as 2147483647.
    const Caso casos[] = {
        {"/srv/salida", "    7", {"/srv/salida/", 7, "fact 1", " depo "}},
        {"/srv/salida/", "12AB", {"/srv/salida/", 12, "fact 1", " depo "}},
        {"/", "ABC", {"/", 0, "fact 1", " depo "}},
        // An empty folder stays empty: the file then goes to the current folder.
        {"", "", {"", 0, "fact 1", " depo "}},
        {"salida", "2147483649", {"salida/", 2147483647, "fact 1", " depo "}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.directorio.toStdString() + " " + caso.id_exportacion.toStdString());
        // Different values are stored before each case, so a setting the window failed to write
        // would still read as '/antes/', 3, 'A' or 'B' and fail the comparison.
        grabo({"/antes/", 3, "A", "B"});
        // A fresh window for each case, so no edit text or dialog result is left over from the
        // previous case.
        Tfrmconfig ventana;
        ventana.cargo_form();
        edit(ventana, "directorio")->setText(caso.directorio);
        edit(ventana, "id_exportacion")->setText(caso.id_exportacion);
        edit(ventana, "alias_fact")->setText(QStringLiteral("fact 1"));
        edit(ventana, "alias_depo")->setText(QStringLiteral(" depo "));
        pulso(ventana, "BitBtn1");
        EXPECT_EQ(ajustes_grabados(), caso.grabado);
        // Aceptar both stores the settings and ends the dialog as accepted.
        EXPECT_EQ(ventana.result(), QDialog::Accepted);
    }
}

TEST(Configuracion, TheFolderPickerReplacesTheFolderOnlyWhenConfirmed)
{
    // Clears the queued answers and the record of shown dialogs, so the count below sees only this
    // test's two pickers.
    scriptedDialogs().clear();
    Tfrmconfig ventana;
    edit(ventana, "directorio")->setText(QStringLiteral("/escrita"));

    // No answer is queued for this first picker, and the folder typed before is expected to
    // remain.
    pulso(ventana, "SpeedButton2");
    EXPECT_EQ(edit(ventana, "directorio")->text(), QStringLiteral("/escrita"));

    // The queued text answers the next picker, and the edit is expected to take it as the chosen
    // folder.
    scriptedDialogs().answers.enqueue(QStringLiteral("/srv/elegida"));
    pulso(ventana, "SpeedButton2");
    EXPECT_EQ(edit(ventana, "directorio")->text(), QStringLiteral("/srv/elegida"));

    // It starts from no folder, whatever the edit holds.
    ASSERT_EQ(scriptedDialogs().count(QStringLiteral("folder")), 2);
    EXPECT_EQ(scriptedDialogs().shown.last().caption, QStringLiteral("Seleccione directorio importación de ingresos"));
    EXPECT_EQ(scriptedDialogs().shown.last().lines, QStringList{QString()});

    // Storing after a pick still adds the trailing '/' to the chosen folder.
    pulso(ventana, "BitBtn1");
    EXPECT_EQ(lee_string(QStringLiteral("DIRECTORIO")), QStringLiteral("/srv/elegida/"));
}

// The main window's "Configuracion" and the document-types windows work on
// databases of this test's own.
class VentanasConfiguracion : public VentanaSuite {
protected:
    // Opens "Documentos" from the configuration window and answers the list.
    QString abro_documentos(const std::function<void(TfrmDocumentos&)>& respuesta)
    {
        // This configuration window is never shown. Clicking SpeedButton1 opens Documentos
        // modally, and the callback receives it cast to TfrmDocumentos.
        Tfrmconfig config;
        return con_modal([&] { pulso(config, "SpeedButton1"); },
                         [&](QDialog& ventana) { respuesta(static_cast<TfrmDocumentos&>(ventana)); });
    }

    QString codigo_externo(int tipo)
    {
        // cod_ext is wrapped in brackets in SQL, so an empty code reads as '[]'. Under MariaDB's
        // concat, a NULL code gives NULL instead, which keeps empty and NULL apart.
        return suite->valor("select concat('[', cod_ext, ']') from " + suite->fact + ".IMPR0005 where codigo="
                            + QString::number(tipo));
    }

};

QTreeWidget* tipos(QWidget& ventana)
{
    // The types list is the tree named 'lista'; the result is null in a window without one.
    return ventana.findChild<QTreeWidget*>(QStringLiteral("lista"));
}

QTreeWidgetItem* fila_de(QWidget& ventana, const QString& nombre)
{
    // Without Qt::MatchRecursive, findItems searches only top-level rows, and only the name column
    // is matched exactly. The first match is returned, or null if there is none.
    const QList<QTreeWidgetItem*> filas = tipos(ventana)->findItems(nombre, Qt::MatchExactly, 0);
    return filas.isEmpty() ? nullptr : filas.first();
}

TEST_F(VentanasConfiguracion, ConfiguracionOpensLoadedAndCancelStoresNothing)
{
    grabo({"/srv/salida/", 7, "FACT", "DEPO"});
    // Opens the configuration window through the main window's button, as a user does, and hands
    // the modal dialog to the given callback.
    const auto abro = [this](const std::function<void(QDialog&)>& respuesta) {
        return con_modal([this] { ventana.findChild<QAbstractButton*>(QStringLiteral("btnConfiguracion"))->click(); },
                         respuesta);
    };
    const QString abierta = abro([](QDialog& config) {
        EXPECT_EQ(mostrado(config), (QStringList{"/srv/salida/", "    7", "FACT", "DEPO"}));
        edit(config, "directorio")->setText(QStringLiteral("/otra"));
        edit(config, "id_exportacion")->setText(QStringLiteral("9"));
        // Cancelar after editing two fields must leave every stored setting as grabo wrote it.
        pulso(config, "BitBtn2");
    });
    EXPECT_EQ(abierta, QStringLiteral("Tfrmconfig"));
    EXPECT_EQ(ajustes_grabados(), (Ajustes{"/srv/salida/", 7, "FACT", "DEPO"}));

    // The second opening must load the stored values again, not the edits that were cancelled
    // above.
    abro([](QDialog& config) {
        EXPECT_EQ(edit(config, "directorio")->text(), QStringLiteral("/srv/salida/"));
        edit(config, "alias_fact")->setText(QStringLiteral("OTRA"));
        pulso(config, "BitBtn1");
    });
    EXPECT_EQ(ajustes_grabados(), (Ajustes{"/srv/salida/", 7, "OTRA", "DEPO"}));
}

TEST_F(VentanasConfiguracion, SettingsThatCannotBeReadAreReportedAndTheWindowNotShown)
{
    // DIRECTORIO is stored as a number, so reading it as text fails. The window is then expected
    // not to open, and exactly one error dialog is expected.
    graba_entero(QStringLiteral("DIRECTORIO"), 5);
    const QString abierta =
        con_modal([this] { ventana.findChild<QAbstractButton*>(QStringLiteral("btnConfiguracion"))->click(); },
                  [](QDialog&) { ADD_FAILURE() << "the window opened"; });
    // The test expects con_modal to give an empty name when no window opened.
    EXPECT_EQ(abierta, QString());
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
    // Puts DIRECTORIO back as text, so later tests that read it do not fail the same way.
    graba_string(QStringLiteral("DIRECTORIO"), QString());
}

TEST_F(VentanasConfiguracion, DocumentosListsTheTypesAndStoresAnExternalCode)
{
    const QString abierta = abro_documentos([this](TfrmDocumentos& documentos) {
        EXPECT_EQ(documentos.windowTitle(), QStringLiteral("Documentos"));
        EXPECT_EQ(documentos.size(), QSize(317, 209));
        QTreeWidget* lista = tipos(documentos);
        ASSERT_EQ(lista->topLevelItemCount(), 7);
        EXPECT_EQ(lista->headerItem()->text(0), QStringLiteral("Nombre"));
        EXPECT_EQ(lista->headerItem()->text(1), QStringLiteral("Codigo Externo"));
        EXPECT_EQ(lista->columnWidth(0), 200);
        EXPECT_EQ(lista->columnWidth(1), 100);
        auto* pop = documentos.findChild<QMenu*>(QStringLiteral("pop"));
        ASSERT_NE(pop, nullptr);
        ASSERT_EQ(pop->actions().size(), 1);
        EXPECT_EQ(leyenda(*pop->actions()[0]), QStringLiteral("Modificar"));
        // The first row is checked by name, so the list's order is checked too, not only its
        // contents.
        EXPECT_EQ(lista->topLevelItem(0)->text(0), QStringLiteral("FACTURA CREDITO"));
        QTreeWidgetItem* prueba = fila_de(documentos, QStringLiteral("FACTURA PRUEBA"));
        ASSERT_NE(prueba, nullptr);
        EXPECT_EQ(prueba->text(1), QStringLiteral("FA"));

        QAction* modificar = documentos.findChild<QAction*>(QStringLiteral("Modificar1"));
        // Makes the named row current, then triggers Modificar and returns what con_modal reports
        // about the window it opened.
        const auto modifico = [&](const QString& nombre, const std::function<void(QDialog&)>& respuesta) {
            lista->setCurrentItem(fila_de(documentos, nombre));
            return con_modal([&] { modificar->trigger(); }, respuesta);
        };

        // "Cancelar" stores nothing.
        modifico(QStringLiteral("FACTURA PRUEBA"), [](QDialog& documento) {
            edit(documento, "txtCodExterno")->setText(QStringLiteral("XX"));
            pulso(documento, "BitBtn2");
        });
        // The test reads FACTURA PRUEBA's code under codigo 901, and after Cancelar it must still
        // be FA.
        EXPECT_EQ(codigo_externo(901), QStringLiteral("[FA]"));

        const QString editada = modifico(QStringLiteral("SIN CODIGO"), [](QDialog& documento) {
            EXPECT_EQ(documento.windowTitle(), QStringLiteral("Documento"));
            EXPECT_EQ(documento.size(), QSize(316, 108));
            EXPECT_EQ(edit(documento, "txtNombre")->text(), QStringLiteral("SIN CODIGO"));
            EXPECT_TRUE(edit(documento, "txtNombre")->isReadOnly());
            // The code is what the window is for; the name only shows which type.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit(documento, "txtCodExterno"); }));
            const QList<std::pair<const char*, QString>> textos = {
                {"Label1", QStringLiteral("Documento: ")}, {"Label2", QStringLiteral("Codigo Externo:")},
                {"BitBtn1", QStringLiteral("Aceptar")},    {"BitBtn2", QStringLiteral("Cancelar")}};
            for (const auto& [nombre, texto] : textos)
                EXPECT_EQ(leyenda(*documento.findChild<QWidget*>(QLatin1String(nombre))), texto)
                    << nombre;
            for (const char* nombre : {"txtNombre", "txtCodExterno"})
                EXPECT_EQ(edit(documento, nombre)->width(), 210) << nombre;
            // SIN CODIGO starts with no code, so its edit starts empty.
            EXPECT_EQ(edit(documento, "txtCodExterno")->text(), QString());
            edit(documento, "txtCodExterno")->setText(QStringLiteral("SC"));
            pulso(documento, "BitBtn1");
        });
        EXPECT_EQ(editada, QStringLiteral("TfrmDocumento"));
        // The database and the row in the open list must both show SC, so the list is refreshed
        // after Aceptar without reopening the window.
        EXPECT_EQ(codigo_externo(903), QStringLiteral("[SC]"));
        ASSERT_NE(fila_de(documentos, QStringLiteral("SIN CODIGO")), nullptr);
        EXPECT_EQ(fila_de(documentos, QStringLiteral("SIN CODIGO"))->text(1), QStringLiteral("SC"));

        // Blanking the code stores an empty text.
        modifico(QStringLiteral("FACTURA PRUEBA"), [](QDialog& documento) {
            edit(documento, "txtCodExterno")->clear();
            pulso(documento, "BitBtn1");
        });
        // '[]' rather than a NULL result shows the code was stored as empty text, not as NULL.
        EXPECT_EQ(codigo_externo(901), QStringLiteral("[]"));

        // Clearing the selection alone would leave a current item, so the current item is cleared
        // too. Modificar must then open nothing.
        lista->clearSelection();
        lista->setCurrentItem(nullptr);
        EXPECT_EQ(con_modal([&] { modificar->trigger(); }, [](QDialog&) { ADD_FAILURE() << "a window opened"; }),
                  QString());
        // Closing the Documentos window ends its modal loop, so the outer call can return.
        documentos.close();
    });
    EXPECT_EQ(abierta, QStringLiteral("TfrmDocumentos"));
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0);
}

TEST_F(VentanasConfiguracion, ACodeTheDatabaseRejectsIsReportedAndTheListKept)
{
    abro_documentos([this](TfrmDocumentos& documentos) {
        tipos(documentos)->setCurrentItem(fila_de(documentos, QStringLiteral("FACTURA PRUEBA")));
        // Calls Modificar1Click directly instead of triggering the action.
        con_modal([&] { documentos.Modificar1Click(); },
                  [](QDialog& documento) {
                      // The database is expected to reject ABCD. The window must then report one
                      // error and keep FA both in the row and in the table.
                      edit(documento, "txtCodExterno")->setText(QStringLiteral("ABCD"));
                      pulso(documento, "BitBtn1");
                  });
        EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 1);
        EXPECT_EQ(fila_de(documentos, QStringLiteral("FACTURA PRUEBA"))->text(1), QStringLiteral("FA"));
    });
    EXPECT_EQ(codigo_externo(901), QStringLiteral("[FA]"));
}

// Before any search has added the column, the types can be given their codes here.
TEST_F(VentanasConfiguracion, WithoutTheExternalCodeColumnTheWindowAddsIt)
{
    // Drops cod_ext, so the Documentos window has to add it again when it opens.
    suite->ejecuto({"alter table " + suite->fact + ".IMPR0005 drop column cod_ext"});
    const QString abierta = abro_documentos([](TfrmDocumentos& documentos) {
        EXPECT_EQ(fila_de(documentos, QStringLiteral("FACTURA PRUEBA"))->text(1), QString());
    });
    EXPECT_EQ(abierta, QStringLiteral("TfrmDocumentos"));
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last("error").toStdString();
    // The window is expected to add the column as varchar(3).
    EXPECT_EQ(suite->valor("select column_type from information_schema.columns where table_schema='" + suite->fact
                           + "' and table_name='IMPR0005' and column_name='cod_ext'"),
              QStringLiteral("varchar(3)"));
}
}  // namespace

namespace {
// Return on the focused "Documentos" opens the types, and leaves the settings
// window open, unsaved; there "Modificar" works on the row the user is on,
// reached without selecting it.
TEST_F(VentanasConfiguracion, TheKeyboardOpensTheTypesAndModifiesTheCurrentOne)
{
    grabo({"/srv/salida/", 7, "FACT", "DEPO"});
    Tfrmconfig config;
    config.cargo_form();
    // The window must be shown and active for keyboard focus to reach the button, so that Return
    // goes to SpeedButton1.
    config.show();
    config.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&config));
    // An edit that is never stored; the final comparison shows that closing the types window saved
    // nothing.
    edit(config, "alias_fact")->setText(QStringLiteral("SIN GUARDAR"));
    auto* documentos = config.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
    documentos->setFocus();
    QString editada;
    const QString abierta = con_modal([documentos] { QTest::keyClick(documentos, Qt::Key_Return); },
                                      [&](QDialog& ventana) {
                                          QTreeWidget* lista = tipos(ventana);
                                          lista->clearSelection();
                                          // NoUpdate moves the current row without selecting it,
                                          // so Modificar has to go by the current item, not by the
                                          // selection.
                                          lista->setCurrentItem(fila_de(ventana, QStringLiteral("SIN CODIGO")), 0,
                                                                QItemSelectionModel::NoUpdate);
                                          editada = con_modal(
                                              [&] { ventana.findChild<QAction*>(QStringLiteral("Modificar1"))->trigger(); },
                                              [](QDialog& documento) {
                                                  EXPECT_EQ(edit(documento, "txtNombre")->text(), QStringLiteral("SIN CODIGO"));
                                                  // reject closes each dialog without storing
                                                  // anything, inner one first, so each con_modal
                                                  // returns in turn.
                                                  documento.reject();
                                              });
                                          ventana.reject();
                                      });
    EXPECT_EQ(abierta, QStringLiteral("TfrmDocumentos"));
    EXPECT_EQ(editada, QStringLiteral("TfrmDocumento"));
    // The settings window stays open after the types window closes.
    EXPECT_TRUE(config.isVisible());
    EXPECT_EQ(ajustes_grabados(), (Ajustes{"/srv/salida/", 7, "FACT", "DEPO"}));
}
}  // namespace
