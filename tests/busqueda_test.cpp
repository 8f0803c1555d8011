/*
 * Runs the document model's search against databases built by a shared suite, then reads the
 * model's results: document codes in order, each document's errors as "id type name", its lines,
 * and in one test the SQL the query kept. Each test empties the tables, lengthens the text columns
 * for the Largos instance, and seeds two customers and three concepts. It then adds invoices,
 * notes and lines, and calls busco on a date range, March 2024 by default. The suite is static and
 * lives across tests. The model and the scripted dialogs are renewed in SetUp, so any dialog
 * checked comes from the current test.
 */
#include "modelo_lumo.h"

#include "BasesSuite.h"
#include "DBobj.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {
// The model's search on databases of this test's own, reached by the program's
// aliases, with the suite's text columns as loaded and long.
class Busqueda : public ::testing::TestWithParam<Textos> {
protected:
    // Built once and dropped after the last test. Its databases outlive single tests, so SetUp
    // must empty the tables itself.
    static void SetUpTestSuite() { suite = std::make_unique<SuiteLumo>(QStringLiteral("busqueda")); }
    static void TearDownTestSuite() { suite.reset(); }

    void SetUp() override
    {
        scriptedDialogs().clear();
        // The model gets three connections by alias. The deposit one is looked up by the suite's
        // depo name upper-cased.
        modelo = std::make_unique<TModeloLumo>(&testConnection(QStringLiteral("varnel")),
                                               &testConnection(suite->depo.toUpper()),
                                               &testConnection(QStringLiteral("aduana_depo")));
        suite->vacio_tablas();
        if (GetParam() == Textos::Largos)
            suite->alargo_textos();
        // The seeded rows drive the error tests. Customer 'CON CODIGO' has a code while 'SIN
        // CODIGO' has only blanks. Concept 100 has a code, 77 has NULL and 78 has an empty one.
        suite->ejecuto({
            "insert into " + suite->depo + ".DUA00004 (codigo, nombre, cod_ext_lumo) values "
                                           "('1', 'CON CODIGO', '4.1'), ('2', 'SIN CODIGO', '   ')",
            "insert into " + f() + "C0000010 values (100, 'FLETE', '5.1'), (77, 'SEGURO', NULL), (78, 'PEAJE', '')",
        });
    }

    // Qualifies a table name with the billing database, as in "<fact>.C0000015".
    static QString f() { return suite->fact + QLatin1Char('.'); }

    // March 2024 unless told.
    void busco(bool facturas = true, bool notas = true) { busco(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), facturas, notas); }
    // Asks the model for its command codes with SoloCodigo and passes them, with an empty last
    // argument, to the search.
    void busco(TDateTime desde, TDateTime hasta, bool facturas = true, bool notas = true)
    {
        TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
        modelo->busco(desde, hasta, facturas, notas, codigos, {});
    }

    // Codes in the order the model holds them, which the tests treat as the search's order.
    QList<int> codigos() const
    {
        QList<int> lista;
        for (int i = 0; i < modelo->documentos.Count(); ++i)
            lista << modelo->documentos.get_item(i)->codigo;
        return lista;
    }

    // "id tipo nombre" of every error of document i.
    QStringList errores(int i) const
    {
        QStringList lista;
        const TErrores& errores = modelo->documentos.get_item(i)->errores;
        for (int e = 0; e < errores.Count(); ++e)
            lista << QStringLiteral("%1 %2 %3").arg(errores.get_item(e)->id).arg(errores.get_item(e)->tipo).arg(errores.get_item(e)->nombre);
        return lista;
    }

    // One suite shared by every test and both parameter values.
    static inline std::unique_ptr<SuiteLumo> suite;
    std::unique_ptr<TModeloLumo> modelo;
};

// Every test runs once with the text columns as loaded and once with them long. nombreTextos names
// the two instances.
INSTANTIATE_TEST_SUITE_P(, Busqueda, ::testing::Values(Textos::Varchar, Textos::Largos), nombreTextos);
}  // namespace

// The range takes the whole last day, so 23:59 on March 31 is in. February 29 at 23:59:59 and
// April 1 are out. A NULL or negative annulled or exported mark counts as none, and any positive
// mark drops the document. Codes 0 and below are dropped too. Invoices come first, by code, and
// notes follow.
TEST_P(Busqueda, SelectsTheUnexportedLiveDocumentsOfTheRangeInvoicesFirst)
{
    suite->factura(5, "2024-03-01");                                       // first day
    suite->factura(3, "2024-03-31");                                       // last day
    suite->factura(4, "2024-02-29 23:59:59");                              // the day before
    suite->factura(6, "2024-04-01");                                       // the day after
    suite->factura(7, "2024-03-31 23:59:00");                              // late on the last day
    suite->factura(8, "2024-03-10", "CON CODIGO", 901, "NULL", "NULL");    // neither annulled nor exported
    suite->factura(9, "2024-03-10", "CON CODIGO", 901, "0", "-2");         // a negative mark is no mark
    suite->factura(10, "2024-03-10", "CON CODIGO", 901, "1", "0");         // annulled
    suite->factura(11, "2024-03-10", "CON CODIGO", 901, "0", "1");         // exported
    suite->factura(0, "2024-03-10");
    suite->factura(-4, "2024-03-10");
    suite->nota(2, "2024-03-31");
    suite->nota(1, "2024-03-01");
    suite->nota(12, "2024-03-10", "2");
    suite->nota(13, "2024-03-10", "0", "3");
    suite->nota(-1, "2024-03-10");

    busco();

    EXPECT_EQ(codigos(), (QList<int>{3, 5, 7, 8, 9, 1, 2}));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0) << scriptedDialogs().last("error").toStdString();

    // Invoice 3 sorts first. Its fields are the defaults the suite fills in for an invoice, and
    // note 1's are those for a note.
    const TDocumento* documento = modelo->documentos.get_item(0);
    EXPECT_EQ(documento->tipo_doc, 1);
    EXPECT_EQ(documento->tipo, 901);
    EXPECT_EQ(documento->numero, QStringLiteral("F3"));
    EXPECT_EQ(documento->cliente, QStringLiteral("CON CODIGO"));
    EXPECT_EQ(documento->fecha, EncodeDate(2024, 3, 31));
    EXPECT_EQ(documento->moneda, 858);
    EXPECT_EQ(documento->plazo, 7);
    EXPECT_EQ(documento->transporte, QStringLiteral("TR3"));
    const TDocumento* nota_1 = modelo->documentos.get_item(5);
    EXPECT_EQ(nota_1->tipo_doc, 2);
    EXPECT_EQ(nota_1->moneda, 840);
    EXPECT_EQ(nota_1->plazo, 0);
    EXPECT_EQ(nota_1->transporte, QString());

    // The last day a date can name still ends the range.
    busco(EncodeDate(2024, 3, 1), EncodeDate(9999, 12, 31));
    // With the later end, invoice 6 (April 1) comes in between 5 and 7.
    EXPECT_EQ(codigos(), (QList<int>{3, 5, 6, 7, 8, 9, 1, 2}));

    // Each kind only when asked for; with neither the collection empties.
    const struct {
        bool facturas, notas;
        QList<int> esperados;
    } casos[] = {{true, false, {3, 5, 7, 8, 9}}, {false, true, {1, 2}}, {false, false, {}}};
    for (const auto& caso : casos) {
        busco(caso.facturas, caso.notas);
        EXPECT_EQ(codigos(), caso.esperados);
    }
}

TEST_P(Busqueda, EachKindIsSelectedWithTheSameSevenLines)
{
    const TDateTime desde = EncodeDate(2024, 3, 1);
    const TDateTime dia_siguiente = EncodeDate(2024, 4, 1);
    const struct {
        bool facturas, notas;
        QString tabla;
    } casos[] = {{true, false, QStringLiteral("C1000014")}, {false, true, QStringLiteral("C0000022")}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabla.toStdString());
        busco(caso.facturas, caso.notas);
        // cons is the query the search leaves behind, so it shows the last statement: each case
        // asks for one kind only. The upper bound is "fecha <" the day after, which is why times
        // late on the last day count. "<=0" is what lets a negative mark pass as unexported.
        EXPECT_EQ(modelo->cons->SQL().lines(),
                  (QStringList{QStringLiteral("select * from ") + caso.tabla + QStringLiteral(" where "),
                               QStringLiteral("(id_exportacion<=0 or id_exportacion is NULL)"),
                               QStringLiteral("and fecha>=") + modelo->cons->fecha_sql(desde),
                               QStringLiteral("and fecha<") + modelo->cons->fecha_sql(dia_siguiente),
                               QStringLiteral("and (anulada=0 or anulada is NULL)"), QStringLiteral("and codigo>0"),
                               QStringLiteral("order by codigo")}));
    }
}

// Lines were inserted out of order and with rows of document 50, which is not selected. Only
// document 1's lines come back, ordered by line number.
TEST_P(Busqueda, LoadsTheLinesInTheirOrder)
{
    suite->factura(1, "2024-03-05");
    suite->nota(2, "2024-03-05");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 2, 100, -2.25, 'SEGUNDA'), (1, 1, 100, 10.5, 'PRIMERA'), "
                               "(50, 1, 100, 1, 'OTRA FACTURA'), (50, 3, 78, 1, 'OTRA FACTURA')",
        "insert into " + f() + "C0000023 values (2, 2, 50, 1, 3.75, 'DEL RENGLON 1'), (2, 1, 50, 3, -1, 'DEL RENGLON 3')",
    });

    busco();

    ASSERT_EQ(modelo->documentos.Count(), 2);
    const TLineasDocumento& lineas = modelo->documentos.get_item(0)->lineas;
    ASSERT_EQ(lineas.Count(), 2);
    EXPECT_EQ(lineas.get_item(0)->descripcion, QStringLiteral("PRIMERA"));
    EXPECT_EQ(lineas.get_item(0)->importe, 10.5);
    EXPECT_EQ(lineas.get_item(1)->importe, -2.25);
    EXPECT_EQ(lineas.get_item(1)->concepto, 100);
    // A note line takes the concept of the invoice line it names.
    const TLineasDocumento& de_nota = modelo->documentos.get_item(1)->lineas;
    ASSERT_EQ(de_nota.Count(), 2);
    EXPECT_EQ(de_nota.get_item(0)->concepto, 78);
    EXPECT_EQ(de_nota.get_item(0)->importe, -1);
    EXPECT_EQ(de_nota.get_item(0)->descripcion, QStringLiteral("DEL RENGLON 3"));
    EXPECT_EQ(de_nota.get_item(1)->concepto, 100);
    EXPECT_EQ(de_nota.get_item(1)->importe, 3.75);
}

// Lines are read by the range of the documents' codes, or by the codes
// themselves when they lie far apart: either way a document takes its own
// lines only, never those of a document in between that was not selected.
TEST_P(Busqueda, EachDocumentTakesItsOwnLinesWhereverItsCodeLies)
{
    // With 4 the selected codes 1 and 4 surround the unselected 2 and 3. With 500000 they lie far
    // apart. In both cases F2, F3 and N2 must not appear.
    for (const int lejos : {4, 500000}) {
        SCOPED_TRACE(lejos);
        suite->vacio_tablas();
        suite->factura(1, "2024-03-05");
        suite->factura(2, "2024-03-05", "CON CODIGO", 901, "0", "1");  // exported
        suite->factura(3, "2024-02-05");                               // out of the range
        suite->factura(lejos, "2024-03-05");
        suite->nota(1, "2024-03-05");
        suite->nota(2, "2024-03-05", "0", "1");
        suite->nota(lejos, "2024-03-05");
        suite->ejecuto({
            "insert into " + f() + "C0000015 values (1, 1, 100, 1, 'F1'), (2, 1, 100, 2, 'F2'), (3, 1, 100, 3, 'F3'), "
                                   "(" + QString::number(lejos) + ", 1, 78, 4, 'FL'), (" + QString::number(lejos) + ", 2, 100, 5, 'FL2')",
            "insert into " + f() + "C0000023 values (1, 1, 1, 1, 6, 'N1'), (2, 1, 1, 1, 7, 'N2'), "
                                   "(" + QString::number(lejos) + ", 1, " + QString::number(lejos) + ", 1, 8, 'NL')",
        });

        busco();

        ASSERT_EQ(codigos(), (QList<int>{1, lejos, 1, lejos}));
        QStringList lineas;
        for (int i = 0; i < modelo->documentos.Count(); ++i) {
            const TLineasDocumento& de_documento = modelo->documentos.get_item(i)->lineas;
            QStringList textos;
            for (int l = 0; l < de_documento.Count(); ++l)
                textos << QStringLiteral("%1 %2").arg(de_documento.get_item(l)->descripcion).arg(de_documento.get_item(l)->concepto);
            lineas << textos.join(QLatin1Char(','));
        }
        EXPECT_EQ(lineas, (QStringList{"F1 100", "FL 78,FL2 100", "N1 100", "NL 78"}));
    }
}

// Ids run on across documents: invoice 1 takes 1 to 4 and invoice 2 takes 5 to 7. The second
// search numbers them from 1 again, leaving nro_id at 7. Concept 77 on lines A and D is listed
// once. Unknown type 999 gives an empty document name, and unknown concept 55 a "no se encontro"
// error.
TEST_P(Busqueda, ErrorsAreNumberedAcrossDocumentsAndFromOneInEachSearch)
{
    suite->factura(1, "2024-03-05", "SIN CODIGO", 903);
    suite->factura(2, "2024-03-06", "NADIE", 999);
    suite->factura(3, "2024-03-07");
    suite->nota(4, "2024-03-08");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 1, 77, 1, 'A'), (1, 2, 100, 1, 'B'), (1, 3, 78, 1, 'C'), "
                               "(1, 4, 77, 1, 'D'), (2, 1, 55, 1, 'E')",
    });

    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        busco();
        ASSERT_EQ(modelo->documentos.Count(), 4);
        EXPECT_EQ(errores(0), (QStringList{QStringLiteral("1 1 SIN CODIGO"),
                                           QStringLiteral("2 0 No se definio codigo contable del Documento SIN CODIGO"),
                                           QStringLiteral("3 2 SEGURO"), QStringLiteral("4 2 PEAJE")}));
        EXPECT_EQ(errores(1), (QStringList{QStringLiteral("5 1 NADIE"),
                                           QStringLiteral("6 0 No se definio codigo contable del Documento "),
                                           QStringLiteral("7 2 no se encontro: 55")}));
        EXPECT_EQ(errores(2), QStringList());
        EXPECT_EQ(errores(3), QStringList());
        EXPECT_EQ(modelo->nro_id, 7);
    }
}

// The export writes no document without its type's code: blanks are no code.
TEST_P(Busqueda, ATypeCodeOfBlanksIsMissingLikeAnEmptyOrNullOne)
{
    // 904 has blanks for a code, 905 an empty one, and 903 stands for a type with no code. Only
    // 901 passes cleanly.
    suite->factura(1, "2024-03-05", "CON CODIGO", 904);
    suite->factura(2, "2024-03-05", "CON CODIGO", 905);
    suite->factura(3, "2024-03-05", "CON CODIGO", 903);
    suite->factura(4, "2024-03-05", "CON CODIGO", 901);
    suite->ejecuto({"insert into " + f() + "IMPR0005 (codigo, nombre, tipo, cod_ext) values "
                                           "(904, 'BLANCOS', 'F', '  '), (905, 'VACIO', 'F', '')"});

    busco();

    EXPECT_EQ(errores(0), QStringList{QStringLiteral("1 0 No se definio codigo contable del Documento BLANCOS")});
    EXPECT_EQ(errores(1), QStringList{QStringLiteral("2 0 No se definio codigo contable del Documento VACIO")});
    EXPECT_EQ(errores(2), QStringList{QStringLiteral("3 0 No se definio codigo contable del Documento SIN CODIGO")});
    EXPECT_EQ(errores(3), QStringList());
}

TEST_P(Busqueda, AnInvoiceNamesAnUncodedConceptOnceANoteOnEveryLine)
{
    suite->factura(1, "2024-03-05");
    suite->nota(2, "2024-03-05");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 1, 77, 1, 'A'), (1, 2, 77, 2, 'B'), (1, 3, 77, 3, 'C')",
        "insert into " + f() + "C0000023 values (2, 1, 1, 1, 1, 'A'), (2, 2, 1, 2, 1, 'B'), (2, 3, 1, 3, 1, 'C')",
    });

    busco();

    // The invoice lists concept 77 once for three lines. The note, whose three lines all name
    // invoice lines with 77, lists it on every line: ids 2, 3 and 4.
    EXPECT_EQ(errores(0), QStringList{QStringLiteral("1 2 SEGURO")});
    EXPECT_EQ(errores(1), (QStringList{QStringLiteral("2 2 SEGURO"), QStringLiteral("3 2 SEGURO"),
                                       QStringLiteral("4 2 SEGURO")}));
}

TEST_P(Busqueda, ANoteLineNamingAMissingInvoiceLineHasConceptZero)
{
    suite->nota(2, "2024-03-05");
    // The line names invoice 999, which does not exist, so its concept is 0. Concept 0 is then
    // reported as not found.
    suite->ejecuto({"insert into " + f() + "C0000023 values (2, 1, 999, 1, 4, 'HUERFANA')"});

    busco();

    ASSERT_EQ(modelo->documentos.Count(), 1);
    EXPECT_EQ(modelo->documentos.get_item(0)->lineas.get_item(0)->concepto, 0);
    EXPECT_EQ(errores(0), QStringList{QStringLiteral("1 2 no se encontro: 0")});
}

TEST_P(Busqueda, AFailedStatementKeepsTheDocumentsLoadedWhole)
{
    suite->factura(1, "2024-03-05");
    suite->factura(2, "2024-03-06");
    suite->nota(3, "2024-03-07");
    // Removing the notes' line table makes the note-line read fail after the documents themselves
    // were read.
    suite->ejecuto({"drop table " + f() + "C0000023"});

    try {
        busco();
        ADD_FAILURE() << "the search did not fail";
    } catch (const std::exception& error) {
        EXPECT_TRUE(texto_error(error).contains(QStringLiteral("C0000023"), Qt::CaseInsensitive))
            << texto_error(error).toStdString();
    }
    // The note whose lines could not be read is not kept half-loaded.
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
}

// The server ends the model's connections between two searches, as a restart
// does: the next search connects again, with the same data source and user.
TEST_P(Busqueda, ASearchAfterTheConnectionsWereLostConnectsAgain)
{
    suite->factura(1, "2024-03-05");
    suite->nota(3, "2024-03-07");
    busco();
    ASSERT_EQ(codigos(), (QList<int>{1, 3}));
    // Each connection's own id is found through a query on it, and KILL is then sent through the
    // suite. The aduana_depo connection is left alone.
    for (DBConn* conexion : {&testConnection(QStringLiteral("varnel")), &testConnection(suite->depo.toUpper())}) {
        TOrvQuery propia(conexion);
        propia.preparo({QStringLiteral("select connection_id()")});
        propia.setActive(true);
        suite->ejecuto({QStringLiteral("KILL ") + propia.Fields().first().AsString()});
    }
    // Cleared so the check below sees only dialogs from the second search.
    scriptedDialogs().clear();

    busco();

    EXPECT_TRUE(scriptedDialogs().shown.isEmpty()) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(codigos(), (QList<int>{1, 3}));
}

// Every character the database holds reaches the document as it is: letters
// whose code ends in D8-DB (Latin, Hebrew, Cyrillic), a leading U+FEFF, a
// character outside the BMP after them. A name read short or changed would be
// another customer's: each of those has a code of its own here.
TEST_P(Busqueda, NamesAndTextsArriveAsTheDatabaseHoldsThem)
{
    const QStringList nombres{QStringLiteral("RAÚL ØSTERGAARD"), QStringLiteral("JØRGENSEN"),
                              QStringLiteral("\uFEFFDELTA"), QStringLiteral("ÙÛ\U0001F600 NORTE"),
                              QStringLiteral("ךכ טי ӘӚ\U0001D11E"), QStringLiteral("Ú\U0001F69A")};
    QStringList filas;
    for (const QString& nombre : nombres)
        filas << "('" + nombre + "', '4.1')";
    // Each shortened form of a name is inserted with an empty code. A name read short would
    // therefore match one of them and show up as a missing-code error. Concept 101, with a code,
    // serves the line below.
    suite->ejecuto({"insert into " + suite->depo + ".DUA00004 (nombre, cod_ext_lumo) values " + filas.join(',')
                        + ", ('RAÚL ØSTERGAA', ''), ('JØRGENSE', ''), ('DELTA', ''), ('ÙÛ', '')",
                    "insert into " + f() + "C0000010 values (101, 'ÚØ\U0001F600', '5.2')"});
    for (int i = 0; i < nombres.size(); ++i)
        suite->factura(i + 1, "2024-03-05", nombres[i]);
    const QString transporte = QStringLiteral("\uFEFFEnvío ÚNICO Ø\U0001F69A");
    suite->ejecuto({"update " + f() + "C1000014 set transporte='" + transporte + "' where codigo=1",
                    "insert into " + f() + "C0000015 values (1, 1, 101, 1, 'ÛÙ\U0001D11E ÚØ')"});

    busco();

    EXPECT_EQ(scriptedDialogs().shown.size(), 0) << scriptedDialogs().last("error").toStdString();
    ASSERT_EQ(modelo->documentos.Count(), nombres.size());
    for (int i = 0; i < nombres.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(modelo->documentos.get_item(i)->cliente, nombres[i]);
        EXPECT_EQ(errores(i), QStringList());
    }
    EXPECT_EQ(modelo->documentos.get_item(0)->transporte, transporte);
    ASSERT_EQ(modelo->documentos.get_item(0)->lineas.Count(), 1);
    EXPECT_EQ(modelo->documentos.get_item(0)->lineas.get_item(0)->descripcion, QStringLiteral("ÛÙ\U0001D11E ÚØ"));
}

// A NUL cannot be sent in a name to look up: the document whose customer has
// one is listed with that error, and the others are searched as always.
TEST_P(Busqueda, ANulInACustomersNameIsThatDocumentsErrorOnly)
{
    // ACME has a code, so document 2's only error comes from the NUL. Document 3 takes id 2
    // because the ids run on across documents.
    suite->ejecuto({"insert into " + suite->depo + ".DUA00004 (nombre, cod_ext_lumo) values ('ACME', '9.9')"});
    suite->factura(1, "2024-03-05");
    suite->factura(2, "2024-03-05");
    suite->factura(3, "2024-03-05", "SIN CODIGO");
    suite->nota(4, "2024-03-05");
    suite->ejecuto({"update " + f() + "C1000014 set cliente=concat('ACME', char(0 using utf8mb4), ' SUR') where codigo=2",
                    "update " + f() + "C0000022 set cliente=concat(char(0 using utf8mb4), 'ACME') where codigo=4"});

    busco();

    EXPECT_EQ(scriptedDialogs().shown.size(), 0) << scriptedDialogs().last("error").toStdString();
    ASSERT_EQ(codigos(), (QList<int>{1, 2, 3, 4}));
    // The customer name keeps its NUL as read. Only the error text writes it as \0.
    EXPECT_EQ(modelo->documentos.get_item(1)->cliente, QStringLiteral("ACME") + QChar(0) + QStringLiteral(" SUR"));
    EXPECT_EQ(errores(0), QStringList());
    EXPECT_EQ(errores(1), QStringList{QStringLiteral("1 3 El nombre del cliente tiene un caracter nulo: ACME\\0 SUR")});
    EXPECT_EQ(errores(2), QStringList{QStringLiteral("2 1 SIN CODIGO")});
    EXPECT_EQ(errores(3), QStringList{QStringLiteral("3 3 El nombre del cliente tiene un caracter nulo: \\0ACME")});
    // No code fixes it: the review says where it is fixed.
    const TError* error = modelo->documentos.get_item(1)->errores.get_item(0);
    // guardo_codigo refuses an error of this type and returns the text shown to the user instead.
    EXPECT_EQ(modelo->guardo_codigo(error->tipo, error->nombre, QStringLiteral("4.1")),
              QStringLiteral("ese dato del documento se corrige en Facturacion; un codigo no lo arregla"));
}
