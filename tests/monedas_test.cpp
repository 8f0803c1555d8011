// The currency module and its cache on real SQLite files and on the private MariaDB server.
#include "ob_monedas.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "MonedasPrueba.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

namespace {
using Filas = QList<QStringList>;

// The seed rows in the order they are inserted.
Filas monedasIniciales()
{
    Filas filas;
    for (const auto& [codigo, moneda] : kSemillaMonedas)
        filas << QStringList{QString::number(codigo), moneda, "", "0", "0", "0", ""};
    return filas;
}

class MonedasTest : public MonedasPrueba {
protected:
    MonedasTest() : MonedasPrueba("varnel_mone") {}

    // Statements the module sends while f runs.
    template <typename F>
    quint64 sentenciasDe(F f)
    {
        // The global statement counter is read before and after, so the difference counts every
        // statement sent while f runs.
        const quint64 antes = TOrvQuery::sentencias_enviadas();
        f();
        return TOrvQuery::sentencias_enviadas() - antes;
    }
};

TEST_P(MonedasTest, EmptyDatabaseGetsTheTableItsUniqueIndexAndTheSeedRowsInOrder)
{
    __monedas modulo(&db);

    // Both servers scan a table without key in insertion order.
    EXPECT_EQ(filas("select codigo, moneda, signo, cod_brou, mone_fact, cod_latu, codigo_dgi from D0000010"),
              monedasIniciales());
    // All 25 seed rows are written with '' for the sign and the dgi code.
    EXPECT_EQ(filas("select count(*) from D0000010 where signo = '' and codigo_dgi = ''"), (Filas{{"25"}}));

    // The unique index is checked in each engine's own catalog.
    const QString indice = GetParam() == Motor::SQLite
        ? "select count(*) from sqlite_master where type = 'index' and name = 'D0000010PX'"
        : "select count(*) from information_schema.statistics"
          " where table_schema = database() and index_name = 'D0000010PX' and non_unique = 0";
    EXPECT_EQ(filas(indice), (Filas{{"1"}}));
    // A second row with code 840 is refused by the unique index D0000010PX.
    EXPECT_THROW(execWith(*consulta, {"INSERT INTO D0000010 VALUES(840,'OTRA','',0,0,0,'')"}), EDatabaseError);
}

TEST_P(MonedasTest, ExistingTableEvenEmptyIsOnlyProbed)
{
    // The table exists before the module is built, even with fewer columns and no rows.
    execWith(*consulta, {"create table D0000010 (codigo integer, moneda varchar(240))"});

    // Building the module sends a single statement and inserts no seed rows into the existing
    // table.
    EXPECT_EQ(sentenciasDe([&] { __monedas modulo(&db); }), 1u);
    EXPECT_EQ(filas("select codigo from D0000010"), Filas{});
}

TEST_P(MonedasTest, NameByCodeQueriesOncePerCurrencyAndMissesEveryTime)
{
    __monedas modulo(&db);
    QString nombre;

    // The first lookup of 840 queries the database and the second is answered from the cache.
    EXPECT_EQ(sentenciasDe([&] { nombre = modulo.doy_nombre(840); }), 1u);
    EXPECT_EQ(nombre, "DOLARES AMERICANOS");
    EXPECT_EQ(sentenciasDe([&] { nombre = modulo.doy_nombre(840); }), 0u);
    EXPECT_EQ(nombre, "DOLARES AMERICANOS");

    // A code that is not found is not cached, so every lookup of 999 queries again, and the cache
    // ends with the single entry for 840.
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(sentenciasDe([&] { nombre = modulo.doy_nombre(999); }), 1u);
        EXPECT_EQ(nombre, "");
    }
    EXPECT_EQ(modulo.registros.Count(), 1);
}

TEST_P(MonedasTest, CodeByNameCachesTheNameAsWrittenWithTheSign)
{
    __monedas modulo(&db);
    execWith(*consulta, {"update D0000010 set signo = 'E' where codigo = 902"});
    int codigo = -1;

    // A lookup by name caches the sign along with the code, so the cache entry holds 'E'.
    EXPECT_EQ(sentenciasDe([&] { codigo = modulo.doy_codigo("EURO"); }), 1u);
    EXPECT_EQ(codigo, 902);
    EXPECT_EQ(sentenciasDe([&] { codigo = modulo.doy_codigo("EURO"); }), 0u);
    EXPECT_EQ(codigo, 902);
    ASSERT_EQ(modulo.registros.Count(), 1);
    EXPECT_EQ(modulo.registros.get_item(0).signo, "E");

    // Unknown names, including one with quotes, query each time and return 0.
    for (const QString& desconocida : {QStringLiteral("NO EXISTE"), QStringLiteral("D'ORO' or '1'='1")}) {
        EXPECT_EQ(sentenciasDe([&] { codigo = modulo.doy_codigo(desconocida); }), 1u);
        EXPECT_EQ(codigo, 0) << desconocida.toStdString();
    }
}

TEST_P(MonedasTest, LowerCaseNameMissesTheCacheAndTheDatabaseCollationDecides)
{
    __monedas modulo(&db);
    modulo.doy_nombre(840);

    // MariaDB compares without regard to case, SQLite byte by byte.
    const bool servidorIgnoraMayusculas = GetParam() == Motor::MariaDB;
    int codigo = -1;
    // On MariaDB the lower-case lookup finds 840 and caches the name as written, so a second entry
    // for 840 lies after the upper-case one; on SQLite nothing is found and nothing is added.
    EXPECT_EQ(sentenciasDe([&] { codigo = modulo.doy_codigo("dolares americanos"); }), 1u);
    EXPECT_EQ(codigo, servidorIgnoraMayusculas ? 840 : 0);

    QString nombre;
    // The name comes from the cache with no statement; on MariaDB the later lower-case entry
    // answers, as the MonedasCache test below shows for the last match.
    EXPECT_EQ(sentenciasDe([&] { nombre = modulo.doy_nombre(840); }), 0u);
    EXPECT_EQ(nombre, servidorIgnoraMayusculas ? "dolares americanos" : "DOLARES AMERICANOS");
}

TEST_P(MonedasTest, InicializarEmptiesTheCacheAndTheCurrentCurrency)
{
    __monedas modulo(&db);
    modulo.doy_nombre(840);
    modulo.codigo = 858;
    modulo.moneda = "PESO URUGUAYO";
    modulo.signo = "$";

    modulo.inicializar();

    EXPECT_EQ(modulo.registros.Count(), 0);
    EXPECT_EQ(modulo.codigo, 0);
    EXPECT_EQ(modulo.moneda, "");
    EXPECT_EQ(modulo.signo, "");
    // With the cache emptied, 840 has to be queried again.
    EXPECT_EQ(sentenciasDe([&] { modulo.doy_nombre(840); }), 1u);
}

INSTANTIATE_TEST_SUITE_P(Motores, MonedasTest, ::testing::Values(Motor::SQLite, Motor::MariaDB),
                         motorName);

TEST(MonedasCache, LastMatchingItemAnswersAndNamesCompareExactly)
{
    TMonedas_Reg cache;
    // Code 1 appears twice and name "A" appears twice, so each lookup has two candidates to choose
    // between.
    const std::pair<const char*, int> items[] = {{"A", 1}, {"B", 1}, {"A", 2}};
    for (const auto& [nombre, codigo] : items) {
        TMoneda_Reg& item = cache.add();
        EXPECT_EQ(item.nombre, "");
        EXPECT_EQ(item.codigo, 0);
        item.nombre = nombre;
        item.codigo = codigo;
    }

    // Code 1 answers with "B", the later of its two entries, and "A" answers with 2; a missing
    // code gives "", and a missing name gives 0.
    EXPECT_EQ(cache.doy_nombre(1), "B");
    EXPECT_EQ(cache.doy_nombre(9), "");
    EXPECT_EQ(cache.doy_codigo("A"), 2);
    // Names compare exactly, so a change of case or a trailing blank misses.
    EXPECT_EQ(cache.doy_codigo("a"), 0);
    EXPECT_EQ(cache.doy_codigo("A "), 0);
    // get_item indexes entries in the order they were added.
    EXPECT_EQ(cache.get_item(1).nombre, "B");
}
}  // namespace
