#include "OrvQuery.h"
#include "SuiteLumo.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {
class Busqueda : public VentanaSuite {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VentanaSuite::SetUp());
        suite->ejecuto({
            "insert into " + suite->depo + ".DUA00004 (codigo, nombre, cod_ext_lumo) values "
                                           "('1', 'CON CODIGO', '4.1'), ('2', 'SIN CODIGO', '   ')",
            "insert into " + f() + "C0000010 values (100, 'FLETE', '5.1'), (77, 'SEGURO', NULL), (78, 'PEAJE', '')",
        });
        scriptedDialogs().clear();
    }

    static QString f() { return suite->fact + QLatin1Char('.'); }

    void factura(int codigo, const QString& fecha, const QString& cliente = QStringLiteral("CON CODIGO"), int tipo = 901,
                 const QString& anulada = QStringLiteral("0"), const QString& exportada = QStringLiteral("0"))
    {
        suite->ejecuto({QStringLiteral("insert into %1C1000014 values (%2, %3, 'F%2', '%4', '%5', 858, 7, 'TR%2', %6, %7)")
                            .arg(f())
                            .arg(codigo)
                            .arg(tipo)
                            .arg(cliente, fecha, anulada, exportada)});
    }

    void nota(int codigo, const QString& fecha, const QString& anulada = QStringLiteral("0"),
              const QString& exportada = QStringLiteral("NULL"))
    {
        suite->ejecuto({QStringLiteral("insert into %1C0000022 values (%2, 902, 'N%2', 'CON CODIGO', '%3', 840, %4, %5)")
                            .arg(f())
                            .arg(codigo)
                            .arg(fecha, anulada, exportada)});
    }

    QList<int> codigos() const
    {
        QList<int> lista;
        for (int i = 0; i < ventana.documentos.Count(); ++i)
            lista << ventana.documentos.get_item(i)->codigo;
        return lista;
    }

    // "id tipo nombre" of every error of document i.
    QStringList errores(int i) const
    {
        QStringList lista;
        const TErrores& errores = ventana.documentos.get_item(i)->errores;
        for (int e = 0; e < errores.Count(); ++e)
            lista << QStringLiteral("%1 %2 %3").arg(errores.get_item(e)->id).arg(errores.get_item(e)->tipo).arg(errores.get_item(e)->nombre);
        return lista;
    }

    void marco(const QString& nombre, bool tildado) { ventana.findChild<QCheckBox*>(nombre)->setChecked(tildado); }

    QProgressBar* barra() { return ventana.findChild<QProgressBar*>(QStringLiteral("barra")); }

};

}  // namespace

TEST_F(Busqueda, SelectsTheUnexportedLiveDocumentsOfTheRangeInvoicesFirst)
{
    factura(5, "2024-03-01");                                       // first day
    factura(3, "2024-03-31");                                       // last day
    factura(4, "2024-02-29 23:59:59");                              // the day before
    factura(6, "2024-04-01");                                       // the day after
    factura(7, "2024-03-31 23:59:00");                              // late on the last day
    factura(8, "2024-03-10", "CON CODIGO", 901, "NULL", "NULL");    // neither annulled nor exported
    factura(9, "2024-03-10", "CON CODIGO", 901, "0", "-2");         // a negative mark is no mark
    factura(10, "2024-03-10", "CON CODIGO", 901, "1", "0");         // annulled
    factura(11, "2024-03-10", "CON CODIGO", 901, "0", "1");         // exported
    factura(0, "2024-03-10");
    factura(-4, "2024-03-10");
    nota(2, "2024-03-31");
    nota(1, "2024-03-01");
    nota(12, "2024-03-10", "2");
    nota(13, "2024-03-10", "0", "3");
    nota(-1, "2024-03-10");

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_EQ(codigos(), (QList<int>{3, 5, 7, 8, 9, 1, 2}));
    EXPECT_EQ(scriptedDialogs().shown.size(), 0) << scriptedDialogs().last("error").toStdString();
    ASSERT_EQ(lista(ventana)->topLevelItemCount(), 7);
    EXPECT_EQ(lista(ventana)->topLevelItem(5)->text(1), QStringLiteral("N1"));

    const TDocumento* documento = ventana.documentos.get_item(0);
    EXPECT_EQ(documento->tipo_doc, 1);
    EXPECT_EQ(documento->tipo, 901);
    EXPECT_EQ(documento->numero, QStringLiteral("F3"));
    EXPECT_EQ(documento->cliente, QStringLiteral("CON CODIGO"));
    EXPECT_EQ(documento->fecha, EncodeDate(2024, 3, 31));
    EXPECT_EQ(documento->moneda, 858);
    EXPECT_EQ(documento->plazo, 7);
    EXPECT_EQ(documento->transporte, QStringLiteral("TR3"));
    const TDocumento* nota_1 = ventana.documentos.get_item(5);
    EXPECT_EQ(nota_1->tipo_doc, 2);
    EXPECT_EQ(nota_1->moneda, 840);
    EXPECT_EQ(nota_1->plazo, 0);
    EXPECT_EQ(nota_1->transporte, QString());

    // The last day a date can name still ends the range.
    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/12/9999"));
    EXPECT_EQ(codigos(), (QList<int>{3, 5, 6, 7, 8, 9, 1, 2}));

    // Each kind only when its box is ticked; with neither the list empties.
    const struct {
        bool facturas, notas;
        QList<int> esperados;
    } casos[] = {{true, false, {3, 5, 7, 8, 9}}, {false, true, {1, 2}}, {false, false, {}}};
    for (const auto& caso : casos) {
        marco(QStringLiteral("facturas"), caso.facturas);
        marco(QStringLiteral("notas"), caso.notas);
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        EXPECT_EQ(codigos(), caso.esperados);
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), caso.esperados.size());
    }
}

TEST_F(Busqueda, EachKindIsSelectedWithTheSameSevenLines)
{
    const TDateTime desde = EncodeDate(2024, 3, 1);
    const TDateTime dia_siguiente = EncodeDate(2024, 4, 1);
    const struct {
        bool facturas, notas;
        QString tabla;
    } casos[] = {{true, false, QStringLiteral("C1000014")}, {false, true, QStringLiteral("C0000022")}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabla.toStdString());
        marco(QStringLiteral("facturas"), caso.facturas);
        marco(QStringLiteral("notas"), caso.notas);
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        EXPECT_EQ(ventana.cons->SQL().lines(),
                  (QStringList{QStringLiteral("select * from ") + caso.tabla + QStringLiteral(" where "),
                               QStringLiteral("(id_exportacion<=0 or id_exportacion is NULL)"),
                               QStringLiteral("and fecha>=") + ventana.cons->fecha_sql(desde),
                               QStringLiteral("and fecha<") + ventana.cons->fecha_sql(dia_siguiente),
                               QStringLiteral("and (anulada=0 or anulada is NULL)"), QStringLiteral("and codigo>0"),
                               QStringLiteral("order by codigo")}));
    }
}

TEST_F(Busqueda, LoadsTheLinesInTheirOrder)
{
    factura(1, "2024-03-05");
    nota(2, "2024-03-05");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 2, 100, -2.25, 'SEGUNDA'), (1, 1, 100, 10.5, 'PRIMERA'), "
                               "(50, 1, 100, 1, 'OTRA FACTURA'), (50, 3, 78, 1, 'OTRA FACTURA')",
        "insert into " + f() + "C0000023 values (2, 2, 50, 1, 3.75, 'DEL RENGLON 1'), (2, 1, 50, 3, -1, 'DEL RENGLON 3')",
    });

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    ASSERT_EQ(ventana.documentos.Count(), 2);
    const TLineasDocumento& lineas = ventana.documentos.get_item(0)->lineas;
    ASSERT_EQ(lineas.Count(), 2);
    EXPECT_EQ(lineas.get_item(0)->descripcion, QStringLiteral("PRIMERA"));
    EXPECT_EQ(lineas.get_item(0)->importe, 10.5);
    EXPECT_EQ(lineas.get_item(1)->importe, -2.25);
    EXPECT_EQ(lineas.get_item(1)->concepto, 100);
    // A note line takes the concept of the invoice line it names.
    const TLineasDocumento& de_nota = ventana.documentos.get_item(1)->lineas;
    ASSERT_EQ(de_nota.Count(), 2);
    EXPECT_EQ(de_nota.get_item(0)->concepto, 78);
    EXPECT_EQ(de_nota.get_item(0)->importe, -1);
    EXPECT_EQ(de_nota.get_item(0)->descripcion, QStringLiteral("DEL RENGLON 3"));
    EXPECT_EQ(de_nota.get_item(1)->concepto, 100);
    EXPECT_EQ(de_nota.get_item(1)->importe, 3.75);
}

TEST_F(Busqueda, ErrorsAreNumberedAcrossDocumentsAndFromOneInEachSearch)
{
    factura(1, "2024-03-05", "SIN CODIGO", 903);
    factura(2, "2024-03-06", "NADIE", 999);
    factura(3, "2024-03-07");
    nota(4, "2024-03-08");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 1, 77, 1, 'A'), (1, 2, 100, 1, 'B'), (1, 3, 78, 1, 'C'), "
                               "(1, 4, 77, 1, 'D'), (2, 1, 55, 1, 'E')",
    });

    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        ASSERT_EQ(ventana.documentos.Count(), 4);
        EXPECT_EQ(errores(0), (QStringList{QStringLiteral("1 1 SIN CODIGO"),
                                           QStringLiteral("2 0 No se definio codigo contable del Documento SIN CODIGO"),
                                           QStringLiteral("3 2 SEGURO"), QStringLiteral("4 2 PEAJE")}));
        EXPECT_EQ(errores(1), (QStringList{QStringLiteral("5 1 NADIE"),
                                           QStringLiteral("6 0 No se definio codigo contable del Documento "),
                                           QStringLiteral("7 2 no se encontro: 55")}));
        EXPECT_EQ(errores(2), QStringList());
        EXPECT_EQ(errores(3), QStringList());
        EXPECT_EQ(ventana.nro_id, 7);
        // Rows of documents with errors are unticked and indented.
        EXPECT_EQ(lista(ventana)->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(TForm1::sangria(lista(ventana)->topLevelItem(1)), 1);
        EXPECT_EQ(lista(ventana)->topLevelItem(2)->checkState(0), Qt::Checked);
    }
}

TEST_F(Busqueda, ATypeCodeOfBlanksIsACodeAndAnEmptyOneIsNot)
{
    factura(1, "2024-03-05", "CON CODIGO", 904);
    factura(2, "2024-03-05", "CON CODIGO", 905);
    suite->ejecuto({"insert into " + f() + "IMPR0005 (codigo, nombre, tipo, cod_ext) values "
                                           "(904, 'BLANCOS', 'F', '  '), (905, 'VACIO', 'F', '')"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_EQ(errores(0), QStringList());
    EXPECT_EQ(errores(1), QStringList{QStringLiteral("1 0 No se definio codigo contable del Documento VACIO")});
}

TEST_F(Busqueda, AnInvoiceNamesAnUncodedConceptOnceANoteOnEveryLine)
{
    factura(1, "2024-03-05");
    nota(2, "2024-03-05");
    suite->ejecuto({
        "insert into " + f() + "C0000015 values (1, 1, 77, 1, 'A'), (1, 2, 77, 2, 'B'), (1, 3, 77, 3, 'C')",
        "insert into " + f() + "C0000023 values (2, 1, 1, 1, 1, 'A'), (2, 2, 1, 2, 1, 'B'), (2, 3, 1, 3, 1, 'C')",
    });

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_EQ(errores(0), QStringList{QStringLiteral("1 2 SEGURO")});
    EXPECT_EQ(errores(1), (QStringList{QStringLiteral("2 2 SEGURO"), QStringLiteral("3 2 SEGURO"),
                                       QStringLiteral("4 2 SEGURO")}));
}

TEST_F(Busqueda, ANoteLineNamingAMissingInvoiceLineHasConceptZero)
{
    nota(2, "2024-03-05");
    suite->ejecuto({"insert into " + f() + "C0000023 values (2, 1, 999, 1, 4, 'HUERFANA')"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    ASSERT_EQ(ventana.documentos.Count(), 1);
    EXPECT_EQ(ventana.documentos.get_item(0)->lineas.get_item(0)->concepto, 0);
    EXPECT_EQ(errores(0), QStringList{QStringLiteral("1 2 no se encontro: 0")});
}

TEST_F(Busqueda, AnInvalidDateChangesNothing)
{
    factura(1, "2024-03-05");
    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ASSERT_EQ(ventana.documentos.Count(), 1);
    factura(2, "2024-03-06");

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
        scriptedDialogs().clear();
        busco(ventana, caso.desde, caso.hasta);
        EXPECT_EQ(scriptedDialogs().last("error"), caso.mensaje);
        EXPECT_EQ(codigos(), QList<int>{1});
        EXPECT_EQ(lista(ventana)->topLevelItemCount(), 1);
        EXPECT_TRUE(barra()->isHidden());
    }
}

TEST_F(Busqueda, AShortYearTypedIntoTheMaskIsRefused)
{
    const struct {
        const char* edit;
        QString mensaje;
    } casos[] = {{"desde", QStringLiteral("Fecha desde incorrecta")}, {"hasta", QStringLiteral("Fecha hasta incorrecta")}};
    for (const auto& caso : casos) {
        busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
        scriptedDialogs().clear();
        auto* fecha = ventana.findChild<QLineEdit*>(QLatin1String(caso.edit));
        fecha->clear();
        fecha->setCursorPosition(0);
        QTest::keyClicks(fecha, QStringLiteral("011226"));
        ASSERT_EQ(fecha->text().trimmed(), QStringLiteral("01/12/26"));

        ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();

        EXPECT_EQ(scriptedDialogs().last("error"), caso.mensaje);
    }
}

// Rows are made before their names are looked up: a name that cannot be read
// leaves its column empty, never a list that differs from the collection.
TEST_F(Busqueda, AListWhoseNamesCannotBeReadStillShowsEveryDocument)
{
    factura(1, "2024-03-05");
    factura(2, "2024-03-06");
    suite->ejecuto({"drop table " + suite->aduana + ".D0000010"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("D0000010"), Qt::CaseInsensitive))
        << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
    ASSERT_EQ(lista(ventana)->topLevelItemCount(), 2);
    EXPECT_EQ(lista(ventana)->topLevelItem(0)->text(1), QStringLiteral("F1"));
    EXPECT_EQ(lista(ventana)->topLevelItem(1)->text(1), QStringLiteral("F2"));
    EXPECT_EQ(lista(ventana)->topLevelItem(1)->checkState(0), Qt::Checked);
}

TEST_F(Busqueda, CommandsWaitAndTheBarAdvancesWhileTheSearchRuns)
{
    for (int codigo = 1; codigo <= 4; ++codigo)
        factura(codigo, "2024-03-05");
    marco(QStringLiteral("notas"), false);
    QList<int> avances;
    QObject::connect(barra(), &QProgressBar::valueChanged, [&](int valor) { avances << valor; });
    bool comandos_libres = true;
    bool barra_visible = false;
    // Runs inside the search, when it lets window messages through.
    QTimer::singleShot(0, [&] {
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
    EXPECT_TRUE(barra()->isHidden());
    EXPECT_TRUE(ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->isEnabled());
    EXPECT_TRUE(lista(ventana)->isEnabled());
}

TEST_F(Busqueda, AFailedStatementKeepsWhatWasLoadedListed)
{
    factura(1, "2024-03-05");
    factura(2, "2024-03-06");
    nota(3, "2024-03-07");
    suite->ejecuto({"drop table " + f() + "C0000023"});

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_TRUE(scriptedDialogs().last("error").contains(QStringLiteral("C0000023"), Qt::CaseInsensitive))
        << scriptedDialogs().last("error").toStdString();
    // The note whose lines could not be read is not kept half-loaded.
    EXPECT_EQ(codigos(), (QList<int>{1, 2}));
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 2);
    EXPECT_TRUE(barra()->isHidden());
    EXPECT_TRUE(ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->isEnabled());
}

// The server ends the window's connections between two searches, as a restart
// does: the next search connects again, with the same data source and user, and lists.
TEST_F(Busqueda, ASearchAfterTheConnectionsWereLostConnectsAgain)
{
    factura(1, "2024-03-05");
    nota(3, "2024-03-07");
    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    ASSERT_EQ(codigos(), (QList<int>{1, 3}));
    for (DBConn* conexion : {db_fact, db_depo}) {
        TOrvQuery propia(conexion);
        propia.preparo({QStringLiteral("select connection_id()")});
        propia.setActive(true);
        suite->ejecuto({QStringLiteral("KILL ") + propia.Fields().first().AsString()});
    }
    scriptedDialogs().clear();

    busco(ventana, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));

    EXPECT_TRUE(scriptedDialogs().shown.isEmpty()) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(codigos(), (QList<int>{1, 3}));
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 2);
}
