/*
 * Sets up the suite databases for the tests. The constructor recreates the three databases and
 * registers their aliases. vacio_tablas creates the tables from the demo's SQL files and adds the
 * test document types. Further helpers widen the text columns and insert invoices and notes. The
 * SQL files run through the aliases, so the constructor must come first, and the later helpers
 * work on the tables vacio_tablas made.
 */
#include "BasesSuite.h"

SuiteLumo::SuiteLumo(const QString& prefijo)
    : fact(prefijo + QStringLiteral("_fact")), depo(prefijo + QStringLiteral("_depo")),
      aduana(prefijo + QStringLiteral("_aduana"))
{
    // The databases must exist before the aliases are added over them.
    creo_bases();
    addMariaDbDataSource(QStringLiteral("varnel"), fact);
    addMariaDbDataSource(depo.toUpper(), depo);
    addMariaDbDataSource(QStringLiteral("aduana_depo"), aduana);
}

void SuiteLumo::creo_bases() const
{
    for (const QString& base : {fact, depo, aduana})
        execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + base, QStringLiteral("create database ") + base});
}

void SuiteLumo::vacio_tablas() const
{
    // The same tables as the demo and the benchmark.
    execOn(QStringLiteral("varnel"), statementsOfFile(QStringLiteral("demo/facturacion_tablas.sql")));
    // The depot file runs through the upper-cased depot alias, the one the constructor registered.
    execOn(depo.toUpper(), statementsOfFile(QStringLiteral("demo/deposito_tablas.sql")));

    // IMPR0005 is changed in place: cod_ext is added only if missing, and only the rows from 900
    // up are replaced.
    const QString f = fact + QLatin1Char('.');
    execOn(kMariaDbAlias,
           {QStringLiteral("alter table ") + f + QStringLiteral("IMPR0005 add column if not exists cod_ext varchar(3)"),
            QStringLiteral("delete from ") + f + QStringLiteral("IMPR0005 where codigo>=900"),
            QStringLiteral("insert into ") + f + QStringLiteral("IMPR0005 (codigo, nombre, tipo, cod_ext) values "
                                                               "(901, 'FACTURA PRUEBA', 'F', 'FA'), "
                                                               "(902, 'NOTA PRUEBA', 'N', 'NC'), "
                                                               "(903, 'SIN CODIGO', 'F', NULL)")});
}

// Names the Textos test cases: "Varchar" for Textos::Varchar, and "TextosLargos" for any other
// value.
std::string nombreTextos(const ::testing::TestParamInfo<Textos>& info)
{
    return info.param == Textos::Varchar ? "Varchar" : "TextosLargos";
}

// Widens the suite's text columns to text types and long varchars, so tests can also run over
// large text columns.
void SuiteLumo::alargo_textos() const
{
    const QString f = fact + QLatin1Char('.');
    const QString d = depo + QLatin1Char('.');
    // A long column takes no key without a length.
    ejecuto({"alter table " + d + "DUA00004 drop key nombre",
             "alter table " + d + "DUA00004 modify codigo text, modify nombre longtext, modify cod_ext_lumo text, "
                                  "modify ciudad mediumtext, modify direccion varchar(2000)",
             "alter table " + f + "C1000014 modify numero varchar(2000), modify cliente longtext, modify transporte text",
             "alter table " + f + "C0000022 modify numero text, modify cliente longtext",
             "alter table " + f + "C0000015 modify descripcion mediumtext",
             "alter table " + f + "C0000023 modify descripcion text",
             "alter table " + f + "C0000010 modify nombre text, modify codext longtext",
             "alter table " + f + "explumomon modify cod_ext text",
             "alter table " + f + "explumotdoc modify cod_ext text",
             "alter table " + f + "IMPR0005 modify nombre text, modify cod_ext text"});
}

// Inserts one invoice row. numero is "F" plus the code and transporte is "TR" plus the code, so
// codigo 5 gives 'F5' and 'TR5'. moneda 858 and plazo 7 are fixed. cliente and fecha go quoted,
// but anulada and exportada go unquoted, so they must be SQL values such as 0 or NULL.
void SuiteLumo::factura(int codigo, const QString& fecha, const QString& cliente, int tipo, const QString& anulada,
                        const QString& exportada) const
{
    ejecuto({QStringLiteral("insert into %1.C1000014 values (%2, %3, 'F%2', '%4', '%5', 858, 7, 'TR%2', %6, %7)")
                 .arg(fact)
                 .arg(codigo)
                 .arg(tipo)
                 .arg(cliente, fecha, anulada, exportada)});
}

// Inserts one note of type 902 with cliente 'CON CODIGO', moneda 840 and numero "N" plus the code.
// fecha goes quoted, and anulada and exportada go unquoted as SQL values.
void SuiteLumo::nota(int codigo, const QString& fecha, const QString& anulada, const QString& exportada) const
{
    ejecuto({QStringLiteral("insert into %1.C0000022 values (%2, 902, 'N%2', 'CON CODIGO', '%3', 840, %4, %5)")
                 .arg(fact)
                 .arg(codigo)
                 .arg(fecha, anulada, exportada)});
}
