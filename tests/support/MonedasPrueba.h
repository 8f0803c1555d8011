#pragma once
// What the currency tests share: the seed currencies the module must create,
// written out here apart from the module's own list, and a connection of the
// test's own on each back end.
#include "DBobj.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

inline constexpr std::pair<int, const char*> kSemillaMonedas[] = {
    {32, "PESOS ARGENTINOS"},     {36, "DOLARES AUSTRALIANOS"}, {76, "REAL BRASILERO"},
    {124, "DOLARES CANADIENSES"}, {152, "PESO CHILENO"},         {156, "YUANES RENMIBI"},
    {208, "CORONAS DANESAS"},     {392, "YENS JAPONESES"},       {484, "PESO MEXICANO"},
    {554, "DOLARES NEOZELANDES"}, {578, "CORONAS NORUEGAS"},     {600, "GUARANI"},
    {710, "RAND SUDAFRICANO"},    {752, "CORONAS SUECAS"},       {756, "FRANCOS SUIZOS"},
    {826, "LIBRAS ESTERLINAS"},   {840, "DOLARES AMERICANOS"},   {858, "PESO URUGUAYO"},
    {862, "BOLIVAR"},             {902, "EURO"},                 {170, "PESO COLOMBIANO"},
    {604, "NUEVO SOL PERUANO"},   {792, "LIRA TURCA"},           {356, "RUPIA INDIA"},
    {643, "RUBLO RUSO"},
};

// A fresh database named base on the back end of the test's parameter.
class MonedasPrueba : public ::testing::TestWithParam<Motor> {
protected:
    explicit MonedasPrueba(const char* base) : base_(base) {}

    void SetUp() override
    {
        TDBParameters parametros;
        parametros.Alias = newDataSource(GetParam(), QString::fromLatin1(base_));
        ASSERT_TRUE(db.Connect(parametros));
        consulta = std::make_unique<TOrvQuery>(&db);
    }

    QList<QStringList> filas(const QString& sql) { return rowsWith(*consulta, sql); }

    DBConn db;
    std::unique_ptr<TOrvQuery> consulta;

private:
    const char* base_;
};
