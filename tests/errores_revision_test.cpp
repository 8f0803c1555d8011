/*
 * Tests the main document list's code-error window (Tfrmerrores) from start to end. The fixture
 * seeds depot customers, concepts and January documents, runs a search and expects seven rows.
 * Each test selects a row and opens "VerErrores1" or "ModificarCodigo1" through uso_menu. It then
 * types codes with escribo_codigos or checks uncodable rows with no_toma_codigo, and closes with
 * BitBtn1 or BitBtn2. Afterwards it checks the stored codes, the errors each document keeps and
 * how its row is drawn. Answers for input boxes are queued on scriptedDialogs before each
 * "Editar", and the boxes it records are counted afterwards.
 */
#include "Funciones.h"
#include "ModalWindows.h"
#include "Unit3.h"
#include "SuiteLumo.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Rows of the search below, in list order.
enum Fila {
    // Each value is used both as a top-level index of the tree and as an index into
    // modelo->documentos, so reordering the seeded documents means reordering these.
    kAcme10,     // ACME SA: customer without code
    kAcme11,     // ACME SA: customer without code
    kAcmeMinus,  // Acme SA: same customer row in the database, another name in memory
    kBeta13,     // type without external code; concept FLETE without code
    kBeta14,     // concept 57, which does not exist
    kBeta15,     // no errors
    kNota20,     // note whose two lines both have concept FLETE
};

// Uses the window ventana and the database helper suite of VentanaSuite; every test starts from
// the seven January rows below.
class RevisionErrores : public VentanaSuite {
protected:
    void SetUp() override
    {
        // Wrapped so that a failure in the base SetUp stops here, before anything is inserted
        // through a suite that is not ready.
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        // Prefix of the facturacion schema, e.g. "<fact>.C1000014", used by every table name
        // below.
        const QString f = suite->fact + QLatin1Char('.');
        // Customer 1 'ACME SA' has a NULL cod_ext_lumo and customer 2 'BETA' has 'B1'. Concept 100
        // FLETE has a NULL codext and 200 DESCUENTO has '5.2'. Documents 10 to 15 follow the Fila
        // order: 13 uses type 903 and concept 100 twice, and 14 uses concept 57, which is absent
        // from C0000010. Document 12 spells its name 'Acme SA', so it does not match customer 1's
        // 'ACME SA'.
        suite->ejecuto({
            "insert into " + suite->depo + ".DUA00004 (codigo, nombre, cod_ext_lumo, tipo) values "
                                           "('1', 'ACME SA', NULL, 2), ('2', 'BETA', 'B1', 2)",
            "insert into " + f + "C0000010 values (100, 'FLETE', NULL), (200, 'DESCUENTO', '5.2')",
            "insert into " + f + "C1000014 values "
                                 "(10, 901, '10', 'ACME SA', '2024-01-10', 858, 0, '', 0, 0), "
                                 "(11, 901, '11', 'ACME SA', '2024-01-11', 858, 0, '', 0, 0), "
                                 "(12, 901, '12', 'Acme SA', '2024-01-12', 858, 0, '', 0, 0), "
                                 "(13, 903, '13', 'BETA', '2024-01-13', 858, 0, '', 0, 0), "
                                 "(14, 901, '14', 'BETA', '2024-01-14', 858, 0, '', 0, 0), "
                                 "(15, 901, '15', 'BETA', '2024-01-15', 858, 0, '', 0, 0)",
            "insert into " + f + "C0000015 values (10, 1, 200, 1, 'a'), (11, 1, 200, 1, 'a'), (12, 1, 200, 1, 'a'), "
                                 "(13, 1, 100, 1, 'a'), (13, 2, 100, 2, 'b'), (14, 1, 57, 1, 'a'), (15, 1, 200, 1, 'a')",
            "insert into " + f + "C0000022 values (20, 902, '20', 'BETA', '2024-01-20', 858, 0, 0)",
            "insert into " + f + "C0000023 values (20, 1, 13, 1, 1, 'a'), (20, 2, 13, 2, 2, 'b')",
        });
        // Six C1000014 documents plus note 20 in C0000022 give the seven rows asserted next.
        busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
        ASSERT_EQ(docs()->topLevelItemCount(), 7);
        // Emptied after the search so that each test's counts and last() calls see only its own
        // boxes.
        scriptedDialogs().clear();
    }

    QTreeWidget* docs() { return lista(ventana); }

    // Makes the row current; fila is a Fila value, i.e. a top-level index.
    void selecciono(int fila) { docs()->setCurrentItem(docs()->topLevelItem(fila)); }

    // Runs a popup item of the main list; answers the window it opens.
    QString uso_menu(const char* accion, const std::function<void(QDialog&)>& respuesta)
    {
        // The action is found by object name on the main window. con_modal runs the trigger and
        // hands the window it opens to respuesta. The tests compare its result with "Tfrmerrores",
        // and with an empty string when nothing opens.
        QAction* item = ventana.findChild<QAction*>(QLatin1String(accion));
        return con_modal([item] { item->trigger(); }, respuesta);
    }

    // Each error reads "tipo:nombre", in the model's order. The tests show 0 for a document type,
    // 1 for a customer and 2 for a concept, e.g. "1:ACME SA" for row kAcme10.
    QStringList errores(int fila)
    {
        QStringList textos;
        const TErrores& lista = ventana.modelo->documentos.get_item(fila)->errores;
        for (int i = 0; i < lista.Count(); ++i)
            textos << QString::number(lista.get_item(i)->tipo) + QLatin1Char(':') + lista.get_item(i)->nombre;
        return textos;
    }

    // Lets the window paint column 2 of the row into a fresh option, then compares its background
    // brush with 0xC0C0C0.
    bool gris(int fila)
    {
        QStyleOptionViewItem opcion;
        ventana.docsCustomDrawItem(opcion, docs()->model()->index(fila, 2));
        return opcion.backgroundBrush.color() == QColor(0xC0C0C0);
    }

    // The ADocumentTypeCode test shows the opposite case for a row with an error: unchecked,
    // sangria 1 and painted 0xC0C0C0.
    bool marcada_sin_errores(int fila)
    {
        QTreeWidgetItem* item = docs()->topLevelItem(fila);
        return item->checkState(0) == Qt::Checked && TForm1::sangria(item) == 0 && !gris(fila);
    }

    // The brackets make trailing blanks visible: "[B1          ]" differs from "[B1]". A NULL code
    // makes concat NULL in MariaDB, and the tests expect an empty string for it.
    QString codigo_cliente(const QString& codigo)
    {
        return suite->valor("select concat('[', cod_ext_lumo, ']') from " + suite->depo
                            + ".DUA00004 where codigo='" + codigo + "'");
    }

    // Same bracketing for a concept's codext; concept 100 starts NULL, so it reads empty.
    QString codigo_concepto(int codigo)
    {
        return suite->valor("select concat('[', codext, ']') from " + suite->fact + ".C0000010 where codigo="
                            + QString::number(codigo));
    }

};

QTreeWidget* filas(QDialog& ventana)
{
    return ventana.findChild<QTreeWidget*>(QStringLiteral("lista"));
}

// Types codes as the user does: selects each row and answers "Editar"'s input box.
void escribo_codigos(QDialog& ventana, const QStringList& codigos)
{
    // Editar1Click is called directly on the window, so no popup menu is needed.
    auto& errores = static_cast<Tfrmerrores&>(ventana);
    for (int fila = 0; fila < codigos.size(); ++fila) {
        // An empty entry leaves that row untouched. For example, {QString(), "5.9"} codes only the
        // second row.
        if (codigos[fila].isEmpty())
            continue;
        filas(ventana)->setCurrentItem(filas(ventana)->topLevelItem(fila));
        // Queued before the click, so the input box Editar1Click raises takes this answer.
        scriptedDialogs().answers.enqueue(codigos[fila]);
        errores.Editar1Click();
    }
}

// Expected as the tooltip, the accessible description and the information box of a document-type
// row.
const QString kCodigoDelTipo =
    QStringLiteral("El codigo de un tipo de documento no se ingresa aqui: se ingresa en Configuracion, Documentos, "
                   "Modificar");

const QString kDatoDelDocumento =
    QStringLiteral("Un dato del documento no se corrige con un codigo: se corrige en Facturacion");

// A row that takes no code here (a document type's, a document's own data)
// says where it is mended, to the eye and to a screen reader, and "Editar"
// says it again instead of asking for a code to throw away.
void no_toma_codigo(QDialog& ventana, int fila, const QString& tipo = QStringLiteral("Tipo de Documento"),
                    const QString& motivo = kCodigoDelTipo)
{
    QTreeWidget* lista = filas(ventana);
    QTreeWidgetItem* item = lista->topLevelItem(fila);
    EXPECT_EQ(item->text(0), tipo);
    EXPECT_EQ(item->toolTip(2), motivo);
    // Reads the cell through the accessibility table interface, so a screen reader is given the
    // same text as the tooltip.
    QAccessibleTableInterface* tabla = QAccessible::queryAccessibleInterface(lista)->tableInterface();
    ASSERT_NE(tabla, nullptr);
    EXPECT_EQ(tabla->cellAt(fila, 2)->text(QAccessible::Description), motivo);

    lista->setCurrentItem(item);
    // The input count taken before and after Editar1Click must match: no input box is asked for,
    // only the information box with motivo, and column 2 stays blank.
    const int pedidos = scriptedDialogs().count(QStringLiteral("input"));
    static_cast<Tfrmerrores&>(ventana).Editar1Click();
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("input")), pedidos);
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("information")), motivo);
    EXPECT_EQ(item->text(2), QString());
}

void acepto(QDialog& ventana)
{
    // BitBtn1 carries "Aceptar", as the first test checks; 158 clicks BitBtn2, "Cancelar".
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
}

void cancelo(QDialog& ventana)
{
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
}
}  // namespace

// Customer 1 gets a code, which clears documents 10 and 11 (both 'ACME SA') but not 12, spelled
// 'Acme SA'.
TEST_F(RevisionErrores, ACustomerCodeIsStoredAndFixesEveryDocumentOfExactlyThatName)
{
    selecciono(kAcme10);
    const QString abierta = uso_menu("VerErrores1", [](QDialog& ventana) {
        EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Errores de Codigos"));
        EXPECT_EQ(ventana.size(), QSize(655, 209));
        QTreeWidget* lista = filas(ventana);
        EXPECT_EQ(lista->headerItem()->text(0), QStringLiteral("Tipo"));
        EXPECT_EQ(lista->headerItem()->text(1), QStringLiteral("Texto"));
        EXPECT_EQ(lista->headerItem()->text(2), QStringLiteral("Codigo Lumo"));
        // Expected widths of columns 0, 1 and 2, in that order.
        const int anchos[] = {150, 387, 100};
        for (int columna = 0; columna < 3; ++columna)
            EXPECT_EQ(lista->columnWidth(columna), anchos[columna]);
        auto* menu = ventana.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->objectName(), QStringLiteral("Editar1"));
        EXPECT_EQ(leyenda(*menu->actions()[0]), QStringLiteral("Editar"));
        EXPECT_EQ(leyenda(*ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))), QStringLiteral("Aceptar"));
        EXPECT_EQ(leyenda(*ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))), QStringLiteral("Cancelar"));
        ASSERT_EQ(lista->topLevelItemCount(), 1);
        EXPECT_EQ(lista->topLevelItem(0)->text(0), QStringLiteral("Codigo del Cliente"));
        EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("ACME SA"));
        EXPECT_EQ(lista->topLevelItem(0)->text(2), QString());

        // "Editar" asks nothing without a row to work on, and a cancelled box changes nothing.
        lista->setCurrentItem(nullptr);
        // With no current row, Editar asks nothing, so the input count stays 0.
        static_cast<Tfrmerrores&>(ventana).Editar1Click();
        EXPECT_EQ(scriptedDialogs().count(QStringLiteral("input")), 0);
        lista->setCurrentItem(lista->topLevelItem(0));
        // No answer is queued for this box, and column 2 stays blank.
        static_cast<Tfrmerrores&>(ventana).Editar1Click();
        EXPECT_EQ(lista->topLevelItem(0)->text(2), QString());

        escribo_codigos(ventana, {QStringLiteral("4.1.07")});
        // The caption and single prompt line of the box Editar opens.
        EXPECT_EQ(scriptedDialogs().shown.last().caption, QStringLiteral("Ingrese Codigo Lumo"));
        EXPECT_EQ(scriptedDialogs().shown.last().lines, QStringList{QStringLiteral("Codigo: ")});
        EXPECT_EQ(lista->topLevelItem(0)->text(2), QStringLiteral("4.1.07"));
        // A double-click edits too; cancelled, the box gives back the row's code as it was.
        const int pedidos = scriptedDialogs().count(QStringLiteral("input"));
        // A double-click on column 1 opens one more input box; nothing is queued for it, so
        // "4.1.07" stays.
        emit lista->itemDoubleClicked(lista->topLevelItem(0), 1);
        EXPECT_EQ(scriptedDialogs().count(QStringLiteral("input")), pedidos + 1);
        EXPECT_EQ(lista->topLevelItem(0)->text(2), QStringLiteral("4.1.07"));
        acepto(ventana);
    });
    // The "VerErrores1" command opened the Tfrmerrores window.
    EXPECT_EQ(abierta, QStringLiteral("Tfrmerrores"));

    // "Aceptar" stored the code on customer 1 in DUA00004.
    EXPECT_EQ(codigo_cliente("1"), QStringLiteral("[4.1.07]"));
    EXPECT_TRUE(errores(kAcme10).isEmpty());
    EXPECT_TRUE(errores(kAcme11).isEmpty());
    EXPECT_TRUE(marcada_sin_errores(kAcme10));
    EXPECT_TRUE(marcada_sin_errores(kAcme11));
    // Row 12's 'Acme SA' is not the same name, so its customer error stays and the row is not
    // marked.
    EXPECT_EQ(errores(kAcmeMinus), QStringList{QStringLiteral("1:Acme SA")});
    EXPECT_FALSE(marcada_sin_errores(kAcmeMinus));
    // No error box was shown along the way.
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0);
}

// Concept 100 FLETE gets a code from the note's two rows; the type row of document 13 takes none.
TEST_F(RevisionErrores, AConceptCodeFixesItOnEveryDocumentAndATypeCodeIsNotStoredHere)
{
    // The note lists its concept twice: the first code is stored, the second
    // row's error is gone by then and its code ignored.
    selecciono(kNota20);
    uso_menu("VerErrores1", [](QDialog& ventana) {
        ASSERT_EQ(filas(ventana)->topLevelItemCount(), 2);
        for (int fila = 0; fila < 2; ++fila) {
            EXPECT_EQ(filas(ventana)->topLevelItem(fila)->text(0), QStringLiteral("Codigo del Concepto"));
            EXPECT_EQ(filas(ventana)->topLevelItem(fila)->text(1), QStringLiteral("FLETE"));
        }
        // Only C1 ends in concept 100; C2, typed for the second row, is not stored.
        escribo_codigos(ventana, {QStringLiteral("C1"), QStringLiteral("C2")});
        acepto(ventana);
    });
    EXPECT_EQ(codigo_concepto(100), QStringLiteral("[C1]"));
    EXPECT_TRUE(errores(kNota20).isEmpty());
    EXPECT_TRUE(marcada_sin_errores(kNota20));
    // A type error is kind 0, and it stays after concept 100 is coded.
    const QString error_tipo = QStringLiteral("0:No se definio codigo contable del Documento SIN CODIGO");
    EXPECT_EQ(errores(kBeta13), QStringList{error_tipo});

    selecciono(kBeta13);
    uso_menu("VerErrores1", [](QDialog& ventana) {
        ASSERT_EQ(filas(ventana)->topLevelItemCount(), 1);
        // The only row of document 13 left is its type error, which accepts no code.
        no_toma_codigo(ventana, 0);
        acepto(ventana);
    });
    EXPECT_EQ(errores(kBeta13), QStringList{error_tipo});
    EXPECT_FALSE(marcada_sin_errores(kBeta13));
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0);
}

// Each case types a code that cannot be stored, then expects the error kept and the reason shown
// in an error box.
TEST_F(RevisionErrores, AnUpdateThatFailsKeepsItsError)
{
    struct Caso {
        Fila fila;
        QString codigo;
        QString error;
        QString aviso;
    };
    // The first case is longer than the 12 characters of the depot column; the second gives a code
    // to concept 57, which has no row.
    const Caso casos[] = {
        // Longer than the column: the database rejects it.
        {kAcme10, QStringLiteral("1234567890123"), QStringLiteral("1:ACME SA"),
         QStringLiteral("el codigo 1234567890123 tiene 13 caracteres y la base de Deposito admite hasta 12")},
        // No concept bears the name, so no concept receives the code.
        {kBeta14, QStringLiteral("Z9"), QStringLiteral("2:no se encontro: 57"),
         QStringLiteral("el concepto no se encontro: 57 no existe en la base de Facturacion. Desde aqui no se le "
                        "puede dar codigo: hay que ingresar ese concepto en Facturacion, o corregir la linea del "
                        "documento que lo usa, y volver a buscar")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.error.toStdString());
        selecciono(caso.fila);
        // Captured by reference so the window sees this loop pass's caso.
        uso_menu("VerErrores1", [&](QDialog& ventana) {
            escribo_codigos(ventana, {caso.codigo});
            acepto(ventana);
        });
        EXPECT_EQ(errores(caso.fila), QStringList{caso.error});
        EXPECT_FALSE(marcada_sin_errores(caso.fila));
        // The reason for each refusal is the text of the last error box.
        EXPECT_EQ(scriptedDialogs().last(QStringLiteral("error")), caso.aviso);
    }
    // Neither code was stored: customer 1 still reads empty, and no concept got 'Z9'.
    EXPECT_EQ(codigo_cliente("1"), QString());
    EXPECT_EQ(suite->valor("select count(*) from " + suite->fact + ".C0000010 where codext='Z9'"), QStringLiteral("0"));
    // Document 11 shares customer 1 with the refused row, so it keeps "1:ACME SA" as well.
    EXPECT_EQ(errores(kAcme11), QStringList{QStringLiteral("1:ACME SA")});
}

// The tick set by hand must also survive the cancel.
TEST_F(RevisionErrores, CancelStoresNothingAndLeavesTheListAlone)
{
    docs()->topLevelItem(kAcme10)->setCheckState(0, Qt::Checked);
    selecciono(kAcme10);
    uso_menu("VerErrores1", [](QDialog& ventana) {
        // The code is typed into the window and then dropped by "Cancelar".
        escribo_codigos(ventana, {QStringLiteral("4.1.07")});
        cancelo(ventana);
    });
    EXPECT_EQ(codigo_cliente("1"), QString());
    EXPECT_EQ(errores(kAcme10), QStringList{QStringLiteral("1:ACME SA")});
    EXPECT_EQ(docs()->topLevelItem(kAcme10)->checkState(0), Qt::Checked);
}

TEST_F(RevisionErrores, ADoubleClickOpensTheReviewOnlyForADocumentWithErrors)
{
    // Returns what con_modal reports: the opened window's class name, or empty when nothing
    // opened.
    const auto doble_click = [this](Fila fila) {
        selecciono(fila);
        return con_modal([&] { emit docs()->itemDoubleClicked(docs()->topLevelItem(fila), 0); },
                         [](QDialog& ventana) { cancelo(ventana); });
    };
    // kBeta15 has no errors, so the double-click opens nothing; kBeta13 has a type error and opens
    // Tfrmerrores.
    EXPECT_EQ(doble_click(kBeta15), QString());
    EXPECT_EQ(doble_click(kBeta13), QStringLiteral("Tfrmerrores"));
}

TEST_F(RevisionErrores, WithoutASelectedRowNeitherCommandOpensAnything)
{
    docs()->clearSelection();
    docs()->setCurrentItem(nullptr);
    // Calling this lambda fails the test, since neither command may open a window without a
    // current row.
    const auto abre = [](QDialog&) { ADD_FAILURE() << "a window opened"; };
    EXPECT_EQ(uso_menu("VerErrores1", abre), QString());
    EXPECT_EQ(uso_menu("ModificarCodigo1", abre), QString());
}

// The column-2 text is 12 characters: "B1" plus ten blanks, or twelve blanks when the code is
// NULL.
TEST_F(RevisionErrores, ModificarCodigoShowsTheCustomerCodeAndStoresWhatTheRowHolds)
{
    struct Caso {
        Fila fila;
        QString cliente;
        QString mostrado;
        QString escrito;
        QString guardado;
    };
    const Caso casos[] = {
        // Confirmed untouched, the blank-filled form shown is stored.
        {kBeta15, QStringLiteral("2"), QStringLiteral("B1          "), QString(), QStringLiteral("[B1          ]")},
        {kAcme10, QStringLiteral("1"), QString(12, QLatin1Char(' ')), QStringLiteral("N7"), QStringLiteral("[N7]")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.cliente.toStdString());
        selecciono(caso.fila);
        const TForm1* ventana_principal = &this->ventana;
        uso_menu("ModificarCodigo1", [&](QDialog& ventana) {
            ASSERT_EQ(filas(ventana)->topLevelItemCount(), 1);
            EXPECT_EQ(filas(ventana)->topLevelItem(0)->text(0), QStringLiteral("Codigo del Cliente"));
            // Column 1 shows the document's cliente as held in the model.
            EXPECT_EQ(filas(ventana)->topLevelItem(0)->text(1), ventana_principal->modelo->documentos.get_item(caso.fila)->cliente);
            EXPECT_EQ(filas(ventana)->topLevelItem(0)->text(2), caso.mostrado);
            escribo_codigos(ventana, {caso.escrito});
            acepto(ventana);
        });
        EXPECT_EQ(codigo_cliente(caso.cliente), caso.guardado);
    }
    // No error is dropped: the document keeps it until the next search.
    EXPECT_EQ(errores(kAcme10), QStringList{QStringLiteral("1:ACME SA")});
    // Storing a code through ModificarCodigo does not clear the mark either.
    EXPECT_FALSE(marcada_sin_errores(kAcme10));
}

// As in the demo: a customer without a row in DUA00004, and a concept whose
// name another concept bears too; the other codes store nothing the export could write.
TEST_F(RevisionErrores, AnErrorStaysUntilTheCodeTheExportReadsIsStoredAndTheUserIsToldWhy)
{
    // February data: concept 101, also named FLETE, has '5.1', making two FLETE concepts. Document
    // 1's customer 'Cliente Contado' has no DUA00004 row, and document 2 is ACME SA using concept
    // 100.
    const QString f = suite->fact + QLatin1Char('.');
    suite->ejecuto({
        "insert into " + f + "C0000010 values (101, 'FLETE', '5.1')",
        "insert into " + f + "C1000014 values "
                             "(1, 901, '1', 'Cliente Contado', '2024-02-10', 858, 0, '', 0, 0), "
                             "(2, 901, '2', 'ACME SA', '2024-02-11', 858, 0, '', 0, 0)",
        "insert into " + f + "C0000015 values (1, 1, 200, 1, 'a'), (2, 1, 100, 1, 'a')",
    });
    // The export writes into this temporary directory, set through graba_string as "DIRECTORIO".
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
    busco(ventana, QStringLiteral("01/02/2024"), QStringLiteral("29/02/2024"));
    ASSERT_EQ(docs()->topLevelItemCount(), 2);
    const QStringList errores_contado = {QStringLiteral("1:Cliente Contado")};
    const QStringList errores_acme = {QStringLiteral("1:ACME SA"), QStringLiteral("2:FLETE")};
    ASSERT_EQ(errores(0), errores_contado);
    ASSERT_EQ(errores(1), errores_acme);
    const QString sin_cliente = QStringLiteral(
        "el cliente Cliente Contado no existe en la base de Deposito. Desde aqui no se le puede dar codigo: hay que "
        "ingresar ese cliente en Deposito, o corregir el cliente del documento en Facturacion, y volver a buscar");
    // Row 0 refuses any code because its customer is missing. Row 1 refuses three blanks and 13
    // characters (the limit is 12), and then "5.9" for FLETE, because two concepts bear that name.
    const struct {
        int fila;
        QStringList codigos;
        QString aviso;
    } casos[] = {
        {0, {QStringLiteral("4.1")}, sin_cliente},
        {1, {QStringLiteral("   ")}, QStringLiteral("el codigo ingresado para ACME SA esta en blanco")},
        {1, {QStringLiteral("1234567890123")},
         QStringLiteral("el codigo 1234567890123 tiene 13 caracteres y la base de Deposito admite hasta 12")},
        {1, {QString(), QStringLiteral("5.9")},
         QStringLiteral("hay 2 conceptos con el nombre FLETE en la base de Facturacion: "
                        "no se sabe a cual corresponde el codigo. Desde aqui no se le puede dar codigo: "
                        "hay que dar en Facturacion a cada uno un nombre distinto, o su codigo, y volver a buscar")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.aviso.toStdString());
        selecciono(caso.fila);
        uso_menu("VerErrores1", [&](QDialog& revision) {
            escribo_codigos(revision, caso.codigos);
            acepto(revision);
        });
        EXPECT_EQ(scriptedDialogs().last(QStringLiteral("error")), caso.aviso);
        // Every refusal leaves both documents' errors as they were listed at the start.
        EXPECT_EQ(errores(caso.fila), caso.fila == 0 ? errores_contado : errores_acme);
        EXPECT_FALSE(marcada_sin_errores(caso.fila));
    }
    // "Modificar Codigo" says so too.
    selecciono(0);
    uso_menu("ModificarCodigo1", [](QDialog& ventana) {
        escribo_codigos(ventana, {QStringLiteral("4.1")});
        acepto(ventana);
    });
    // The same reason is shown for row 0 when its code comes through "Modificar Codigo".
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("error")), sin_cliente);
    EXPECT_EQ(codigo_cliente("1"), QString());
    EXPECT_EQ(codigo_concepto(100), QString());
    // Concept 101 keeps the '5.1' it was seeded with; no refused code overwrote it.
    EXPECT_EQ(codigo_concepto(101), QStringLiteral("[5.1]"));

    // Ticked by hand, neither document is written with a blank code.
    for (int fila = 0; fila < 2; ++fila)
        docs()->topLevelItem(fila)->setCheckState(0, Qt::Checked);
    // The export runs with both rows ticked, yet no file is written, no information box appears,
    // and no id_exportacion is set.
    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_TRUE(QDir(carpeta.path()).isEmpty());
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("information")), 0);
    EXPECT_EQ(suite->valor("select sum(id_exportacion) from " + f + "C1000014"), QStringLiteral("0"));
}

// A type code of blanks is no code: the export would refuse the document, so
// the search lists it with its error and the others go on to the file.
TEST_F(RevisionErrores, ADocumentTypeCodeOfBlanksIsListedAsAnErrorAndTheOthersExport)
{
    // Type 904 has a cod_ext of three blanks. Document 31 uses it, while 30 and 32 use type 901.
    const QString f = suite->fact + QLatin1Char('.');
    suite->ejecuto({
        "insert into " + f + "IMPR0005 (codigo, nombre, tipo, cod_ext) values (904, 'TIPO BLANCO', 'F', '   ')",
        "insert into " + f + "C1000014 values "
                             "(30, 901, '30', 'BETA', '2024-03-10', 858, 0, '', 0, 0), "
                             "(31, 904, '31', 'BETA', '2024-03-11', 858, 0, '', 0, 0), "
                             "(32, 901, '32', 'BETA', '2024-03-12', 858, 0, '', 0, 0)",
        "insert into " + f + "C0000015 values (30, 1, 200, 1, 'a'), (31, 1, 200, 1, 'a'), (32, 1, 200, 1, 'a')",
    });
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
    // Rows 0, 1 and 2 are documents 30, 31 and 32.
    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ASSERT_EQ(docs()->topLevelItemCount(), 3);
    const QStringList error_tipo = {QStringLiteral("0:No se definio codigo contable del Documento TIPO BLANCO")};
    // Document 31 is listed with the type error; its row is unchecked, has sangria 1 and is
    // painted 0xC0C0C0.
    EXPECT_EQ(errores(1), error_tipo);
    EXPECT_EQ(docs()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(TForm1::sangria(docs()->topLevelItem(1)), 1);
    EXPECT_TRUE(gris(1));
    EXPECT_TRUE(marcada_sin_errores(0));
    EXPECT_TRUE(marcada_sin_errores(2));

    // The review shows the error and says where a type's code is set.
    selecciono(1);
    uso_menu("VerErrores1", [](QDialog& ventana) {
        ASSERT_EQ(filas(ventana)->topLevelItemCount(), 1);
        EXPECT_EQ(filas(ventana)->topLevelItem(0)->text(0), QStringLiteral("Tipo de Documento"));
        EXPECT_EQ(filas(ventana)->topLevelItem(0)->text(1),
                  QStringLiteral("No se definio codigo contable del Documento TIPO BLANCO"));
        // The type row refuses a code and points to the configuration screen.
        no_toma_codigo(ventana, 0);
        acepto(ventana);
    });
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0);
    EXPECT_EQ(errores(1), error_tipo);
    EXPECT_EQ(docs()->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // Even ticked by hand it stays out, and nothing stops the others.
    docs()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Cleared so the checks below see only the export's boxes.
    scriptedDialogs().clear();
    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0) << scriptedDialogs().last(QStringLiteral("error")).toStdString();
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("information")), QStringLiteral("Archivo Generado"));
    const QStringList archivos = QDir(carpeta.path()).entryList(QDir::Files);
    ASSERT_EQ(archivos.size(), 1);
    QFile archivo(carpeta.filePath(archivos.first()));
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // Each line starting with 'C' holds the document number as six digits at offset 15, e.g.
    // "000030". Document 31 must be absent.
    QStringList numeros;
    for (const QByteArray& registro : archivo.readAll().split('\n'))
        if (registro.startsWith('C'))
            numeros << QString::fromLatin1(registro.mid(15, 6));
    EXPECT_EQ(numeros, (QStringList{QStringLiteral("000030"), QStringLiteral("000032")}));
    // id_exportacion is 1 for the written documents and 0 for document 31.
    EXPECT_EQ(suite->valor("select group_concat(concat(codigo, '=', id_exportacion) order by codigo) from " + f
                           + "C1000014 where codigo>=30"),
              QStringLiteral("30=1,31=0,32=1"));
    // After the export only document 31 remains in the list, with its error.
    ASSERT_EQ(docs()->topLevelItemCount(), 1);
    EXPECT_EQ(errores(0), error_tipo);
}

// Only the keyboard: the menu key on the row the user is on, reached without
// selecting it, then "Ver Errores" by its letter; inside, "Editar" works on
// the current row the same way. After "Aceptar" the user is on the same row.
TEST_F(RevisionErrores, TheKeyboardReviewsTheCurrentRowAndComesBackToIt)
{
    // The window must be shown and active for keyboard events and the popup to work.
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    docs()->setFocus();
    docs()->clearSelection();
    // NoUpdate makes kAcme11 current without selecting it, which is how the keyboard reaches a
    // row.
    docs()->setCurrentItem(docs()->topLevelItem(kAcme11), 0, QItemSelectionModel::NoUpdate);

    const QPoint centro = docs()->viewport()->rect().center();
    // A Keyboard-reason context menu event at the viewport's centre, as the menu key sends.
    QContextMenuEvent tecla_menu(QContextMenuEvent::Keyboard, centro, docs()->viewport()->mapToGlobal(centro));
    QApplication::sendEvent(docs()->viewport(), &tecla_menu);
    auto* pop = ventana.findChild<QMenu*>(QStringLiteral("pop"));
    ASSERT_TRUE(pop->isVisible());
    // The V key picks "Ver Errores" inside the popup named "pop".
    const QString abierta = con_modal([pop] { QTest::keyClick(pop, Qt::Key_V); }, [](QDialog& revision) {
        QTreeWidget* lista = filas(revision);
        ASSERT_EQ(lista->topLevelItemCount(), 1);
        lista->clearSelection();
        lista->setCurrentItem(lista->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        // Queued before the trigger so Editar's input box takes it.
        scriptedDialogs().answers.enqueue(QStringLiteral("4.1.07"));
        revision.findChild<QAction*>(QStringLiteral("Editar1"))->trigger();
        EXPECT_EQ(lista->topLevelItem(0)->text(2), QStringLiteral("4.1.07"));
        acepto(revision);
    });
    EXPECT_EQ(abierta, QStringLiteral("Tfrmerrores"));
    EXPECT_EQ(codigo_cliente("1"), QStringLiteral("[4.1.07]"));
    EXPECT_TRUE(marcada_sin_errores(kAcme11));
    // After "Aceptar", kAcme11 is current again and still nothing is selected.
    EXPECT_EQ(docs()->currentItem(), docs()->topLevelItem(kAcme11));
    EXPECT_TRUE(docs()->selectedItems().isEmpty());
}

// A selected row stays selected after either command has refilled the list.
TEST_F(RevisionErrores, AfterTheCodesAreStoredTheSelectedRowStaysSelected)
{
    // "Modificar Codigo" is accepted untouched; then "Z9" is refused for concept 57. Both refill
    // the list, and kBeta14 must still be current and selected.
    selecciono(kBeta14);
    uso_menu("ModificarCodigo1", [](QDialog& ventana) { acepto(ventana); });
    uso_menu("VerErrores1", [](QDialog& ventana) {
        escribo_codigos(ventana, {QStringLiteral("Z9")});
        acepto(ventana);
    });
    EXPECT_EQ(docs()->currentItem(), docs()->topLevelItem(kBeta14));
    EXPECT_EQ(docs()->selectedItems(), QList<QTreeWidgetItem*>{docs()->topLevelItem(kBeta14)});
}

// After the export the documents held back are what is left to do: the list has the focus.
TEST_F(RevisionErrores, AfterTheExportTheFocusIsOnTheDocumentsLeft)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    auto* generar = ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"));
    generar->setFocus();
    // Return on the focused button runs the export.
    QTest::keyClick(generar, Qt::Key_Return);
    EXPECT_EQ(scriptedDialogs().last(QStringLiteral("information")), QStringLiteral("Archivo Generado"))
        << scriptedDialogs().last(QStringLiteral("error")).toStdString();
    // Of the seven January rows only kBeta15 is free of errors, so 7 − 1 = 6 rows are left.
    EXPECT_EQ(docs()->topLevelItemCount(), 6);
    EXPECT_EQ(QApplication::focusWidget(), docs());
}

// A customer's name that holds a NUL cannot be looked up: its row says where
// the name is mended before a code can be typed for it.
TEST_F(RevisionErrores, ANameWithANulSaysWhereItIsMendedBeforeACodeIsTyped)
{
    // Document 15's customer becomes 'BE', a NUL character and 'TA'. This no longer matches BETA,
    // so the search lists a document-data error.
    suite->ejecuto({"update " + suite->fact
                    + ".C1000014 set cliente=concat('BE', char(0 using utf8mb4), 'TA') where codigo=15"});
    busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
    ASSERT_EQ(docs()->topLevelItemCount(), 7);

    selecciono(kBeta15);
    uso_menu("VerErrores1", [](QDialog& ventana) {
        ASSERT_EQ(filas(ventana)->topLevelItemCount(), 1);
        // The row is labelled "Dato del Documento" and directs the user to Facturacion.
        no_toma_codigo(ventana, 0, QStringLiteral("Dato del Documento"), kDatoDelDocumento);
        acepto(ventana);
    });
    EXPECT_EQ(scriptedDialogs().count(QStringLiteral("error")), 0);
    EXPECT_FALSE(marcada_sin_errores(kBeta15));
}
