// A box asked for with no service installed is written to standard error,
// never lost, and a question is answered as cancelled.
#include "Dialogs.h"
#include "ScriptedDialogs.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
// What standard error shows for a box asked for with no service installed.
std::string sin_servicio(const std::function<void()>& cuadro)
{
    // Removing the service makes each box fall back to standard error; restoring the scripted
    // service afterwards keeps later tests showing boxes through it.
    setDialogService(nullptr);
    testing::internal::CaptureStderr();
    cuadro();
    const std::string escrito = testing::internal::GetCapturedStderr();
    setDialogService(&scriptedDialogs());
    return escrito;
}

// Every standard error line starts with the application name, so expected texts are built as this
// name followed by the box's own text.
std::string programa()
{
    return QCoreApplication::applicationName().toStdString();
}
}  // namespace

TEST(DialogosSinServicio, EveryBoxIsWrittenToStandardError)
{
    // Each case pairs one kind of box with the exact text expected after the program name.
    const struct {
        std::function<void()> cuadro;
        std::string escrito;
    } casos[] = {
        {[] { dialogs().errorBox(QStringLiteral("No se pudo conectar")); }, ": error: No se pudo conectar\n"},
        {[] { dialogs().informationBox(QStringLiteral("Archivo Generado")); }, ": Archivo Generado\n"},
        {[] {
             // The lines are joined by newlines, so the empty QString becomes the blank line
             // between "Fallo" and "Otros Datos".
             dialogs().reportWindow(QStringLiteral("Error de sistema"),
                                    {QStringLiteral("Descripción: Fallo"), QString(), QStringLiteral("Otros Datos: x")});
         },
         ": Error de sistema\nDescripción: Fallo\n\nOtros Datos: x\n"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(sin_servicio(caso.cuadro), programa() + caso.escrito);
    // Nothing may reach the scripted service while it is uninstalled.
    EXPECT_TRUE(scriptedDialogs().shown.isEmpty());
}

TEST(DialogosSinServicio, QuestionsAreCancelledAndSaySo)
{
    QString codigo = QStringLiteral("A1");
    QString carpeta = QStringLiteral("/tmp");
    // It starts true so that a false result proves inputBox answered, not that it was skipped.
    bool respondida = true;
    EXPECT_EQ(sin_servicio([&] {
                  respondida = dialogs().inputBox(QStringLiteral("Ingrese Codigo Lumo"), QStringLiteral("Codigo:"), codigo);
              }),
              programa() + ": Ingrese Codigo Lumo: Codigo: (cancelled: no window)\n");
    EXPECT_FALSE(respondida);
    // A cancelled question leaves its in/out value as it was.
    EXPECT_EQ(codigo, QStringLiteral("A1"));
    EXPECT_EQ(sin_servicio([&] { respondida = dialogs().selectFolder(QStringLiteral("Seleccione directorio"), carpeta); }),
              programa() + ": Seleccione directorio (cancelled: no window)\n");
    EXPECT_FALSE(respondida);
    EXPECT_EQ(carpeta, QStringLiteral("/tmp"));
}
