#include "SuiteLumo.h"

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

void VentanaSuite::SetUpTestSuite()
{
    suite = std::make_unique<SuiteLumo>(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_suite()->name()).toLower());
}

void VentanaSuite::SetUp()
{
    scriptedDialogs().clear();
    ASSERT_TRUE(ventana.FormCreate(suite->argumentos())) << scriptedDialogs().last("error").toStdString();
    suite->vacio_tablas();
    scriptedDialogs().clear();
}
