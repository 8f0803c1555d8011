#pragma once
// The suite's databases for the window tests: three MariaDB databases of the
// test's own, reached by the aliases the main window connects to, with the
// suite tables the search and the export read.
#include "Unit1.h"

#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

// Failures show texts as texts.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

struct SuiteLumo {
    QString fact;
    QString depo;
    QString aduana;

    // Creates the databases and the aliases "varnel", "<PREFIJO>_DEPO" and "aduana_depo".
    explicit SuiteLumo(const QString& prefijo);

    // Drops and creates the three databases, empty.
    void creo_bases() const;

    QStringList argumentos() const { return {QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=") + depo}; }

    // Empty suite tables, and the document types 901 (code "FA"), 902 ("NC") and 903 (no code).
    void vacio_tablas() const;

    void ejecuto(const QStringList& sentencias) const { execOn(kMariaDbAlias, sentencias); }
    QString valor(const QString& consulta) const { return scalarOn(kMariaDbAlias, consulta); }
};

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
