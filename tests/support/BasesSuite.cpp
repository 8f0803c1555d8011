#include "BasesSuite.h"

SuiteLumo::SuiteLumo(const QString& prefijo)
    : fact(prefijo + QStringLiteral("_fact")), depo(prefijo + QStringLiteral("_depo")),
      aduana(prefijo + QStringLiteral("_aduana"))
{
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
    execOn(depo.toUpper(), statementsOfFile(QStringLiteral("demo/deposito_tablas.sql")));

    const QString f = fact + QLatin1Char('.');
    execOn(kMariaDbAlias,
           {QStringLiteral("alter table ") + f + QStringLiteral("IMPR0005 add column if not exists cod_ext varchar(3)"),
            QStringLiteral("delete from ") + f + QStringLiteral("IMPR0005 where codigo>=900"),
            QStringLiteral("insert into ") + f + QStringLiteral("IMPR0005 (codigo, nombre, tipo, cod_ext) values "
                                                               "(901, 'FACTURA PRUEBA', 'F', 'FA'), "
                                                               "(902, 'NOTA PRUEBA', 'N', 'NC'), "
                                                               "(903, 'SIN CODIGO', 'F', NULL)")});
}

void SuiteLumo::factura(int codigo, const QString& fecha, const QString& cliente, int tipo, const QString& anulada,
                        const QString& exportada) const
{
    ejecuto({QStringLiteral("insert into %1.C1000014 values (%2, %3, 'F%2', '%4', '%5', 858, 7, 'TR%2', %6, %7)")
                 .arg(fact)
                 .arg(codigo)
                 .arg(tipo)
                 .arg(cliente, fecha, anulada, exportada)});
}

void SuiteLumo::nota(int codigo, const QString& fecha, const QString& anulada, const QString& exportada) const
{
    ejecuto({QStringLiteral("insert into %1.C0000022 values (%2, 902, 'N%2', 'CON CODIGO', '%3', 840, %4, %5)")
                 .arg(fact)
                 .arg(codigo)
                 .arg(fecha, anulada, exportada)});
}
