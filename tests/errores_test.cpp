/*
 * Checks the error helpers. muestro_error_sistema records an "Error de sistema" box: the form, the
 * description, an "Error:" line only when an EDatabaseError is passed, a blank line and "Otros
 * Datos:". mensaje_error records one error box. QtDialogService::reportWindow shows such lines in
 * a resizable, editable text window.
 */
#include "DatabaseError.h"
#include "Funciones.h"
#include "ModalWindows.h"
#include "ScriptedDialogs.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(ErrorDeSistema, LinesWithAndWithoutAnErrorObject)
{
    // Cleared so the two boxes recorded below are shown[0] and shown[1].
    scriptedDialogs().clear();
    muestro_error_sistema("OrvQuery", "Falta el where en la consulta", nullptr, QString());
    const EDatabaseError error(QStringLiteral("Table 'x' doesn't exist"));
    muestro_error_sistema("Form1", "Fallo", &error, "select * from x");
    ASSERT_EQ(scriptedDialogs().shown.size(), 2);
    EXPECT_EQ(scriptedDialogs().shown[0].caption, QStringLiteral("Error de sistema"));
    // Without an error object there are four lines and no "Error:" line; with one, there are five.
    EXPECT_EQ(scriptedDialogs().shown[0].lines,
              (QStringList{"Formulario: OrvQuery", "Descripción: Falta el where en la consulta", "", "Otros Datos: "}));
    EXPECT_EQ(scriptedDialogs().shown[1].lines,
              (QStringList{"Formulario: Form1", "Descripción: Fallo", "Error: Table 'x' doesn't exist", "",
                           "Otros Datos: select * from x"}));
}

TEST(MensajeError, ShowsOneErrorBox)
{
    scriptedDialogs().clear();
    mensaje_error(QStringLiteral("No se pudo conectar"));
    ASSERT_EQ(scriptedDialogs().count("error"), 1);
    EXPECT_EQ(scriptedDialogs().last("error"), QStringLiteral("No se pudo conectar"));
}

TEST(ErrorDeSistema, QtWindowIsASizeableReportWithItsLines)
{
    QtDialogService qt;
    // lineas_error_sistema builds the same lines the box shows, with nullptr as the error.
    const QStringList lineas = lineas_error_sistema("OrvQuery", "Fallo", nullptr, "select 1");
    bool vista = false;
    // con_modal hands the opened window to the second lambda; vista proves it ran.
    con_modal([&] { qt.reportWindow(QStringLiteral("Error de sistema"), lineas); },
              [&](QDialog& ventana) {
                  vista = true;
                  EXPECT_EQ(ventana.windowTitle(), QStringLiteral("Error de sistema"));
                  EXPECT_EQ(ventana.size(), QSize(612, 335));
                  EXPECT_TRUE(ventana.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
                  EXPECT_TRUE(ventana.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
                  auto* texto = ventana.findChild<QPlainTextEdit*>();
                  ASSERT_NE(texto, nullptr);
                  EXPECT_FALSE(texto->isReadOnly());
                  // Splitting the text on '\n' must give back exactly the lines passed in.
                  EXPECT_EQ(texto->toPlainText().split(QLatin1Char('\n')), lineas);
                  EXPECT_EQ(texto->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                  EXPECT_EQ(texto->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                  // Closing ends the modal window so reportWindow returns.
                  ventana.close();
              });
    EXPECT_TRUE(vista);
}
