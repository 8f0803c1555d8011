// Currency signs, outside codes, updates and the lists the currency module fills,
// on real SQLite files and on the private MariaDB server.
#include "ob_monedas.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "MonedasPrueba.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Filas = QList<QStringList>;

// The seed currencies as (name, code), in name order.
QList<std::pair<QString, int>> semillaPorNombre()
{
    // kSemillaMonedas holds (code, name); the pairs are flipped so that std::sort orders them by
    // name first, with the code only as a tiebreak.
    QList<std::pair<QString, int>> monedas;
    for (const auto& [codigo, nombre] : kSemillaMonedas)
        monedas.append({QString::fromLatin1(nombre), codigo});
    std::sort(monedas.begin(), monedas.end());
    return monedas;
}

struct ItemCombo {
    QString texto;
    int codigo;
    // The defaulted equality lets whole item vectors be compared with EXPECT_EQ, and PrintTo,
    // found by gtest in this namespace, prints each item as code:text on failure.
    bool operator==(const ItemCombo&) const = default;
};

void PrintTo(const ItemCombo& item, std::ostream* os)
{
    *os << item.codigo << ":" << item.texto.toStdString();
}

std::vector<ItemCombo> itemsDe(const QComboBox& combo)
{
    std::vector<ItemCombo> items;
    for (int i = 0; i < combo.count(); ++i) {
        // The item data must be stored as an Int, not merely something that converts to one.
        EXPECT_EQ(combo.itemData(i).typeId(), QMetaType::Int);
        items.push_back({combo.itemText(i), combo.itemData(i).toInt()});
    }
    return items;
}

class MonedasCodigosTest : public MonedasPrueba {
protected:
    MonedasCodigosTest() : MonedasPrueba("varnel_monc") {}

    void SetUp() override
    {
        MonedasPrueba::SetUp();
        // The module is built only after the base SetUp has prepared db; as monedas_test shows,
        // building it on an empty database creates D0000010 with its 25 seed rows.
        modulo = std::make_unique<__monedas>(&db);
    }

    // The two columns the suite adds to the table and the module never creates.
    void agregoColumnasExternas()
    {
        // The columns are added through the test's own query, not by the module.
        ejecuto({"alter table D0000010 add cod_dna varchar(10)", "alter table D0000010 add CodExterno varchar(10)"});
    }

    void ejecuto(const QStringList& sentencias) { execWith(*consulta, sentencias); }

    std::unique_ptr<__monedas> modulo;
};

TEST_P(MonedasCodigosTest, SignsAndOutsideCodesByNameAndByCode)
{
    agregoColumnasExternas();
    // Only 840 and 858 get values; every other row keeps its seed sign '' and zero codes.
    ejecuto({"update D0000010 set signo='U$S', cod_brou=2225, cod_latu=2, codigo_dgi='USD', cod_dna='DOL',"
             " CodExterno='US' where codigo=840",
             "update D0000010 set signo='$', cod_latu=1, CodExterno='UY' where codigo=858"});
    __monedas& m = *modulo;

    struct Caso {
        const char* nombre;
        std::function<QString()> consulta;
        QString esperado;
    };
    const auto numero = [](int valor) { return QString::number(valor); };
    // Missing keys come back as "" or 0. The names and external codes with quotes must also miss,
    // which shows a quote in them is matched as text and not as SQL. 902 returns "" because its
    // seed sign is empty.
    const Caso casos[] = {
        {"sign by name", [&] { return m.doy_signo("DOLARES AMERICANOS"); }, "U$S"},
        {"sign of a missing name", [&] { return m.doy_signo("NO EXISTE"); }, ""},
        {"sign of a name with a quote", [&] { return m.doy_signo("D'ORO' or '1'='1"); }, ""},
        {"sign by code", [&] { return m.doy_signo_codigo(858); }, "$"},
        {"empty seed sign", [&] { return m.doy_signo_codigo(902); }, ""},
        {"sign of a missing code", [&] { return m.doy_signo_codigo(999); }, ""},
        {"latu by name", [&] { return numero(m.doy_codigo_latu("DOLARES AMERICANOS")); }, "2"},
        {"latu of a missing name", [&] { return numero(m.doy_codigo_latu("NO EXISTE")); }, "0"},
        {"latu by code", [&] { return numero(m.doy_codigo_latu_por_cod(858)); }, "1"},
        {"latu of a missing code", [&] { return numero(m.doy_codigo_latu_por_cod(999)); }, "0"},
        {"name by latu", [&] { return m.doy_nombre_latu(2); }, "DOLARES AMERICANOS"},
        {"name of a missing latu", [&] { return m.doy_nombre_latu(7); }, ""},
        {"brou by name", [&] { return numero(m.doy_codigo_brou("DOLARES AMERICANOS")); }, "2225"},
        {"brou of a missing name", [&] { return numero(m.doy_codigo_brou("NO EXISTE")); }, "0"},
        {"dna by code", [&] { return m.doy_codigo_dna(840); }, "DOL"},
        {"null dna", [&] { return m.doy_codigo_dna(858); }, ""},
        {"dgi by code", [&] { return m.doy_codigo_dgi(840); }, "USD"},
        {"dgi of a missing code", [&] { return m.doy_codigo_dgi(999); }, ""},
        {"external by code", [&] { return m.doy_codigo_externo(858); }, "UY"},
        {"null external", [&] { return m.doy_codigo_externo(902); }, ""},
        {"code by external", [&] { return numero(m.doy_codigo_segun_externo("US")); }, "840"},
        {"code of a missing external", [&] { return numero(m.doy_codigo_segun_externo("ZZ")); }, "0"},
        {"code by external, second form", [&] { return numero(m.doy_codigo_porexterno("UY")); }, "858"},
        {"code of an injected external", [&] { return numero(m.doy_codigo_porexterno("' or ''='")); }, "0"},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(caso.consulta(), caso.esperado) << caso.nombre;
    // None of these lookups adds an entry to the name and code cache.
    EXPECT_EQ(modulo->registros.Count(), 0) << "these lookups leave the cache alone";
}

TEST_P(MonedasCodigosTest, ExternalCodeIsStoredOnItsCurrencyAlone)
{
    agregoColumnasExternas();

    // 999 has no row, so that call changes nothing; the select below shows 858 is the only row
    // with a value.
    modulo->set_codigo_externo(858, "U'Y");
    modulo->set_codigo_externo(999, "XX");

    EXPECT_EQ(modulo->doy_codigo_externo(858), "U'Y");
    EXPECT_EQ(modulo->doy_codigo_segun_externo("U'Y"), 858);
    EXPECT_EQ(filas("select codigo, CodExterno from D0000010 where CodExterno is not null"),
              (Filas{{"858", "U'Y"}}));

    // Clearing stores an empty text that a lookup by "" finds again, so the result is 858 and not
    // 0.
    modulo->set_codigo_externo(858, "");
    EXPECT_EQ(modulo->doy_codigo_externo(858), "");
    EXPECT_EQ(modulo->doy_codigo_porexterno(""), 858);
}

TEST_P(MonedasCodigosTest, OperationsOnTheSuiteColumnsFailWhenTheTableLacksThem)
{
    // Without agregoColumnasExternas these five operations reach columns the table lacks, so each
    // one throws EDatabaseError.
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"doy_codigo_dna", [&] { modulo->doy_codigo_dna(840); }},
        {"doy_codigo_externo", [&] { modulo->doy_codigo_externo(840); }},
        {"doy_codigo_segun_externo", [&] { modulo->doy_codigo_segun_externo("US"); }},
        {"doy_codigo_porexterno", [&] { modulo->doy_codigo_porexterno("US"); }},
        {"set_codigo_externo", [&] { modulo->set_codigo_externo(840, "US"); }},
    };
    for (const auto& [nombre, operacion] : casos)
        EXPECT_THROW(operacion(), EDatabaseError) << nombre;

    // The module's other lookups still work on the bare table.
    EXPECT_THROW(filas("select CodExterno from D0000010"), EDatabaseError) << "the module adds no column";
    EXPECT_EQ(modulo->doy_signo_codigo(840), "");
    EXPECT_EQ(modulo->doy_nombre(840), "DOLARES AMERICANOS");
}

TEST_P(MonedasCodigosTest, InvoicingFlagDecidesTheInvoicingComboAndTheTicks)
{
    QComboBox combo;
    combo.addItems({"viejo"});
    // Loading first clears the combo, so "viejo" goes away, and no seed row is flagged for
    // invoicing.
    modulo->cargo_monedas_fact(combo);
    EXPECT_EQ(combo.count(), 0);

    // 999 has no row and is ignored. Setting 902's flag to 2 directly keeps it out of the combo,
    // so the combo takes only the value seteoMonedaFact writes and not any nonzero flag.
    modulo->seteoMonedaFact(858, true);
    modulo->seteoMonedaFact(999, true);
    ejecuto({"update D0000010 set mone_fact = 2 where codigo = 902"});

    modulo->cargo_monedas_fact(combo);
    EXPECT_EQ(itemsDe(combo), (std::vector<ItemCombo>{{"PESO URUGUAYO", 858}}));
    // Unlike cargo_combo, this combo leaves even a lone currency unselected.
    EXPECT_EQ(combo.currentIndex(), -1);

    QTreeWidget lista;
    modulo->cargoListaMonedasCheck(lista);
    // The check list holds all 25 currencies, each with its code as an Int under Qt::UserRole;
    // only 858 is ticked, and 902 with its flag of 2 is not.
    ASSERT_EQ(lista.topLevelItemCount(), 25);
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lista.topLevelItem(i);
        const QVariant codigo = item->data(0, Qt::UserRole);
        ASSERT_EQ(codigo.typeId(), QMetaType::Int);
        EXPECT_EQ(item->checkState(0), codigo.toInt() == 858 ? Qt::Checked : Qt::Unchecked) << codigo.toInt();
        if (codigo.toInt() == 858) {
            EXPECT_EQ(item->text(0), "PESO URUGUAYO");
        }
    }

    modulo->seteoMonedaFact(858, false);
    modulo->cargo_monedas_fact(combo);
    EXPECT_EQ(combo.count(), 0);
    // With 858 cleared, 24 of the 25 rows have flag 0; 902 still holds the 2 set above.
    EXPECT_EQ(filas("select count(*) from D0000010 where mone_fact = 0"), (Filas{{"24"}}));
}

TEST_P(MonedasCodigosTest, CurrencyComboIsInNameOrderAndSelectsOnlyALoneCurrency)
{
    QComboBox combo;
    combo.addItems({"viejo", "otro"});

    // The two old entries are dropped and every seed currency is listed in name order, with none
    // selected while there are several.
    modulo->cargo_combo(combo);
    std::vector<ItemCombo> esperados;
    for (const auto& [nombre, codigo] : semillaPorNombre())
        esperados.push_back({nombre, codigo});
    EXPECT_EQ(itemsDe(combo), esperados);
    EXPECT_EQ(combo.currentIndex(), -1);

    // With 902 as the only row left, the combo selects it at index 0.
    ejecuto({"delete from D0000010 where codigo <> 902"});
    modulo->cargo_combo(combo);
    EXPECT_EQ(itemsDe(combo), (std::vector<ItemCombo>{{"EURO", 902}}));
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_P(MonedasCodigosTest, LatuComboListsTheCurrenciesWithALatuCode)
{
    QComboBox combo;
    modulo->cargo_combo_latu(combo);
    // Every seed latu code is 0, so nothing is listed.
    EXPECT_EQ(combo.count(), 0);

    // 840 gets a positive code and 32 a negative one; only 840 appears afterwards, so only latu
    // codes above zero are listed.
    ejecuto({"update D0000010 set cod_latu = 5 where codigo = 840",
             "update D0000010 set cod_latu = -1 where codigo = 32"});
    modulo->cargo_combo_latu(combo);
    EXPECT_EQ(itemsDe(combo), (std::vector<ItemCombo>{{"DOLARES AMERICANOS", 840}}));
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_P(MonedasCodigosTest, CodeAndDescriptionListAppendsEveryCallInNameOrder)
{
    QTreeWidget lista;
    lista.setColumnCount(2);

    // The list is not cleared between calls, so the second call appends a second copy and item i
    // matches seed currency i modulo 25.
    modulo->listoCodigoDescripcion(lista);
    modulo->listoCodigoDescripcion(lista);

    const auto monedas = semillaPorNombre();
    ASSERT_EQ(lista.topLevelItemCount(), 2 * monedas.size());
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const auto& [nombre, codigo] = monedas[i % monedas.size()];
        EXPECT_EQ(lista.topLevelItem(i)->text(0), QString::number(codigo));
        EXPECT_EQ(lista.topLevelItem(i)->text(1), nombre);
    }
}

TEST_P(MonedasCodigosTest, ArbitrageGridHoldsEveryNameButTheDollarInColumnZero)
{
    QTableWidget grilla(30, 3);
    // The grid starts with 30 rows and an item in column 1, which the load must keep.
    grilla.setItem(0, 1, new QTableWidgetItem("tasa"));
    grilla.setItem(0, 0, new QTableWidgetItem("viejo"));

    // The grid is cut to 24 rows, one per currency other than 840, and column 0 is overwritten in
    // name order while column 1 is left alone.
    modulo->cargo_stringGrig_arbitrajes(grilla);

    QStringList esperados;
    for (const auto& moneda : semillaPorNombre())
        if (moneda.second != 840)
            esperados << moneda.first;
    ASSERT_EQ(grilla.rowCount(), 24);
    for (int fila = 0; fila < 24; ++fila) {
        ASSERT_NE(grilla.item(fila, 0), nullptr) << fila;
        EXPECT_EQ(grilla.item(fila, 0)->text(), esperados[fila]);
    }
    ASSERT_NE(grilla.item(0, 1), nullptr);
    EXPECT_EQ(grilla.item(0, 1)->text(), "tasa");
}

// Every MonedasCodigosTest runs once on SQLite and once on MariaDB, each run named by motorName.
INSTANTIATE_TEST_SUITE_P(Motores, MonedasCodigosTest, ::testing::Values(Motor::SQLite, Motor::MariaDB),
                         motorName);

TEST(MonedasEuro, DivideOnlyForTheEuro)
{
    // Of these codes only 902 divides; 978, 0 and 840 do not.
    const std::pair<int, bool> casos[] = {{902, true}, {978, false}, {0, false}, {840, false}};
    for (const auto& [codigo, divide] : casos)
        EXPECT_EQ(__monedas::Divide(codigo), divide) << codigo;
}
}  // namespace
