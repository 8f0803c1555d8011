/*
 * Sets up the MariaDB databases and tables that the search and export tests run against, plus
 * helpers that drive the main window. SuiteLumo drops and recreates three databases named from a
 * prefix and registers aliases for them. vacio_tablas then drops and recreates the suite tables
 * and the test document types. ejecuto and valor run statements, or read one value, through the
 * MariaDB alias. busco and lista find the window's widgets by object name.
 */
#pragma once
// The suite's databases for the search and export tests: three MariaDB
// databases of the test file's own, reached by the aliases the main window
// connects to, with the suite tables the search and the export read.
#include "Unit1.h"

#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Failures show texts as texts.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

// Holds the three database names, "<prefijo>_fact", "<prefijo>_depo" and "<prefijo>_aduana", which
// qualify every table in the statements below.
struct SuiteLumo {
    QString fact;
    QString depo;
    QString aduana;

    // Creates the databases afresh and the aliases "varnel", "<prefijo>_DEPO" and "aduana_depo".
    explicit SuiteLumo(const QString& prefijo)
        : fact(prefijo + QStringLiteral("_fact")), depo(prefijo + QStringLiteral("_depo")),
          aduana(prefijo + QStringLiteral("_aduana"))
    {
        // Dropping before creating leaves each database empty, even if an earlier run left one
        // behind.
        for (const QString& base : {fact, depo, aduana})
            execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + base,
                                   QStringLiteral("create database ") + base});
        addMariaDbDataSource(QStringLiteral("varnel"), fact);
        // The depot alias is the upper-cased database name: prefix "t" gives alias "T_DEPO" for
        // database "t_depo".
        addMariaDbDataSource(depo.toUpper(), depo);
        addMariaDbDataSource(QStringLiteral("aduana_depo"), aduana);
    }

    // Builds arguments as the program receives them: a program name, then the depot database
    // passed with /ALIAS_DEPO=.
    QStringList argumentos() const { return {QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=") + depo}; }

    // Empty suite tables, and the document types 901 (code "FA"), 902 ("NC") and 903 (no code).
    void vacio_tablas() const
    {
        // Tables are qualified with their database so every statement can run on the single
        // MariaDB alias.
        const QString f = fact + QLatin1Char('.');
        const QString d = depo + QLatin1Char('.');
        QStringList sentencias;
        // Each table is dropped first, so the run starts from empty tables with exactly the
        // columns below.
        for (const QString& tabla : {f + "C1000014", f + "C0000015", f + "C0000022", f + "C0000023",
                                     f + "C0000010", f + "explumomon", f + "explumotdoc", d + "DUA00004"})
            sentencias << QStringLiteral("drop table if exists ") + tabla;
        sentencias << QStringLiteral("create table ") + f + QStringLiteral(
            "C1000014 (codigo integer, tipo integer, numero varchar(20), cliente varchar(80), fecha datetime, "
            "moneda integer, plazo integer, transporte varchar(200), anulada integer, id_exportacion integer)");
        sentencias << QStringLiteral("create table ") + f + QStringLiteral(
            "C0000015 (factura integer, renglon integer, concepto integer, importe double, descripcion varchar(100))");
        sentencias << QStringLiteral("create table ") + f + QStringLiteral(
            "C0000022 (codigo integer, tipo integer, numero varchar(20), cliente varchar(80), fecha datetime, "
            "moneda integer, anulada integer, id_exportacion integer)");
        sentencias << QStringLiteral("create table ") + f + QStringLiteral(
            "C0000023 (contado integer, item integer, factura integer, ren_factura integer, valor double, "
            "descripcion varchar(100))");
        sentencias << QStringLiteral("create table ") + f
                          + QStringLiteral("C0000010 (codigo integer, nombre varchar(60), codext varchar(12))");
        sentencias << QStringLiteral("create table ") + f + QStringLiteral("explumomon (codigo integer, cod_ext varchar(10))");
        sentencias << QStringLiteral("create table ") + f + QStringLiteral("explumotdoc (codigo integer, cod_ext varchar(3))");
        sentencias << QStringLiteral("create table ") + d + QStringLiteral(
            "DUA00004 (codigo varchar(12), nombre varchar(80), cod_ext_lumo varchar(12), ciudad varchar(40), "
            "direccion varchar(60), tipo integer)");
        // All the drops and creates run in one call, before IMPR0005 is touched.
        execOn(kMariaDbAlias, sentencias);

        // IMPR0005 is changed in place, not recreated. cod_ext is added only if missing, and only
        // the rows with codigo 900 and up are replaced, so the other rows stay.
        execOn(kMariaDbAlias,
               {QStringLiteral("alter table ") + f + QStringLiteral("IMPR0005 add column if not exists cod_ext varchar(3)"),
                QStringLiteral("delete from ") + f + QStringLiteral("IMPR0005 where codigo>=900"),
                QStringLiteral("insert into ") + f + QStringLiteral("IMPR0005 (codigo, nombre, tipo, cod_ext) values "
                                                                   "(901, 'FACTURA PRUEBA', 'F', 'FA'), "
                                                                   "(902, 'NOTA PRUEBA', 'N', 'NC'), "
                                                                   "(903, 'SIN CODIGO', 'F', NULL)")});
    }

    // Both helpers run on the MariaDB alias, so their statements must qualify tables with the
    // database names.
    void ejecuto(const QStringList& sentencias) const { execOn(kMariaDbAlias, sentencias); }
    QString valor(const QString& consulta) const { return scalarOn(kMariaDbAlias, consulta); }
};

// Sets the range and the ticked kinds, then presses "Buscar".
inline void busco(TForm1& ventana, const QString& desde, const QString& hasta)
{
    // The widgets must exist under these object names in the window.
    ventana.findChild<QLineEdit*>(QStringLiteral("desde"))->setText(desde);
    ventana.findChild<QLineEdit*>(QStringLiteral("hasta"))->setText(hasta);
    ventana.findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
}

inline QTreeWidget* lista(TForm1& ventana)
{
    // Returns the result list found by the object name "docs"; findChild gives null if there is
    // none.
    return ventana.findChild<QTreeWidget*>(QStringLiteral("docs"));
}
