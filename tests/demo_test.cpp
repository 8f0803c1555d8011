// The demo databases, loaded as the run command loads them, searched and
// exported through the main window.
#include "Funciones.h"
#include "SuiteLumo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
int filas_marcadas(QTreeWidget* docs)
{
    int marcadas = 0;
    for (int i = 0; i < docs->topLevelItemCount(); ++i)
        marcadas += docs->topLevelItem(i)->checkState(0) == Qt::Checked;
    return marcadas;
}
}  // namespace

TEST(Demo, LoadsSearchesAndExports)
{
    SuiteLumo suite(QStringLiteral("varnel_demo"));
    for (const QString& archivo :
         {QStringLiteral("facturacion_tablas.sql"), QStringLiteral("facturacion.sql"), QStringLiteral("fechas.sql")})
        execOn(QStringLiteral("varnel"), statementsOfFile(QStringLiteral("demo/") + archivo));
    for (const QString& archivo : {QStringLiteral("deposito_tablas.sql"), QStringLiteral("deposito.sql")})
        execOn(suite.depo.toUpper(), statementsOfFile(QStringLiteral("demo/") + archivo));

    QTemporaryDir carpeta;
    graba_string(QStringLiteral("DIRECTORIO"), carpeta.path() + QLatin1Char('/'));
    graba_entero(QStringLiteral("ID_EXPORTACION"), 1);

    scriptedDialogs().clear();
    TForm1 ventana;
    ASSERT_TRUE(ventana.FormCreate(suite.argumentos())) << scriptedDialogs().last("error").toStdString();
    EXPECT_EQ(lista(ventana)->topLevelItemCount(), 0);

    // The default range is the current month up to today, where the demo dates its documents.
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    QTreeWidget* docs = lista(ventana);
    ASSERT_EQ(docs->topLevelItemCount(), 67) << scriptedDialogs().last("error").toStdString();
    const int listos = filas_marcadas(docs);
    EXPECT_GT(listos, 0);
    EXPECT_LT(listos, 67) << "the demo holds documents with missing codes";

    ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
    EXPECT_EQ(scriptedDialogs().last("information"), QStringLiteral("Archivo Generado"))
        << scriptedDialogs().last("error").toStdString();
    QFile exportado(carpeta.filePath(QStringLiteral("LUMO00000001.txt")));
    ASSERT_TRUE(exportado.open(QIODevice::ReadOnly));
    int cabeceras = 0;
    for (const QByteArray& registro : exportado.readAll().split('\n'))
        cabeceras += registro.size() == 1263 + 1;  // the record and its CR
    EXPECT_EQ(cabeceras, listos);

    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    EXPECT_EQ(docs->topLevelItemCount(), 67 - listos);
    EXPECT_EQ(filas_marcadas(docs), 0);

    // The demo started again months later: dated afresh, its documents fall in
    // the default range again and the exported ones stay exported.
    for (const char* tabla : {"C1000014", "C0000022"})
        execOn(QStringLiteral("varnel"),
               {QStringLiteral("update %1 set fecha = fecha - interval 3 month where codigo >= 0").arg(QLatin1String(tabla))});
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    EXPECT_EQ(docs->topLevelItemCount(), 0);
    execOn(QStringLiteral("varnel"), statementsOfFile(QStringLiteral("demo/fechas.sql")));
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
    EXPECT_EQ(docs->topLevelItemCount(), 67 - listos);
}
