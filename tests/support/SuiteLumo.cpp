/*
 * Builds each suite's databases once, named after the lowercased suite name, and opens the window
 * freshly for every test.
 */
#include "SuiteLumo.h"

void VentanaSuite::SetUpTestSuite()
{
    suite = std::make_unique<SuiteLumo>(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_suite()->name()).toLower());
}

void VentanaSuite::SetUp()
{
    // Dialogs are cleared first so a failure shows only FormCreate's error, and again afterwards
    // so tests start with nothing recorded.
    scriptedDialogs().clear();
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos())) << scriptedDialogs().last("error").toStdString();
    suite->vacio_tablas();
    scriptedDialogs().clear();
}
