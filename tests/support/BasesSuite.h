#pragma once
// The suite's databases for the tests of the search, the export and the main
// window: three MariaDB databases of the test's own, reached by the aliases
// the program connects to, with the suite tables the search and the export read.
#include "TestDatabases.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

// How the suite's tables declare their text columns: as the project loads
// them (varchar), or long, as many sites have them (TEXT, MEDIUMTEXT,
// LONGTEXT, and varchar wider than 1,024 characters).
enum class Textos { Varchar, Largos };
std::string nombreTextos(const ::testing::TestParamInfo<Textos>& info);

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
    // The text columns of the suite tables made long, keeping their rows.
    void alargo_textos() const;

    // An invoice in currency 858, term 7, transport "TR<codigo>", numbered "F<codigo>".
    void factura(int codigo, const QString& fecha, const QString& cliente = QStringLiteral("CON CODIGO"), int tipo = 901,
                 const QString& anulada = QStringLiteral("0"), const QString& exportada = QStringLiteral("0")) const;
    // A note of type 902 and currency 840 for "CON CODIGO", numbered "N<codigo>".
    void nota(int codigo, const QString& fecha, const QString& anulada = QStringLiteral("0"),
              const QString& exportada = QStringLiteral("NULL")) const;

    void ejecuto(const QStringList& sentencias) const { execOn(kMariaDbAlias, sentencias); }
    QString valor(const QString& consulta) const { return scalarOn(kMariaDbAlias, consulta); }
};
