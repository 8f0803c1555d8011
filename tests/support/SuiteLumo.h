#pragma once
// The main window on the suite's databases.
#include "Unit1.h"

#include "BasesSuite.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

// A main window on suite databases named after the test suite and made once for
// it; every test starts with the window open on empty suite tables.
class VentanaSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { suite.reset(); }
    void SetUp() override;

    static inline std::unique_ptr<SuiteLumo> suite;
    TForm1 ventana;
};

// Sets the range and the ticked kinds, then presses "Buscar".
inline void busco(TForm1& ventana, const QString& desde, const QString& hasta)
{
    ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(desde);
    ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(hasta);
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
}

inline QTreeWidget* lista(TForm1& ventana)
{
    return ventana.findChild<QTreeWidget*>(QStringLiteral("docs"));
}

// A control's caption as the user reads it: the mnemonic's marker is not shown.
inline QString leyenda(const QObject& control)
{
    return control.property("text").toString().remove(QLatin1Char('&'));
}
