// Printers, preprinted-form numbering and annulled numbers of the document-type
// module, on real SQLite files and on the private MariaDB server.
#include "dp_impresoras.h"
#include "DBobj.h"
#include "DatabaseError.h"
#include "Funciones.h"
#include "TestDatabases.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
using Filas = QList<QStringList>;

// The texts of the first columnas columns of every row.
Filas textos(const QTreeWidget& lista, int columnas)
{
    // Columns past an item's own count read back as empty strings, so every row can be compared at
    // a fixed width whatever the filler set.
    Filas filas;
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        QStringList fila;
        for (int c = 0; c < columnas; ++c)
            fila << lista.topLevelItem(i)->text(c);
        filas << fila;
    }
    return filas;
}

// An int in a role of column 0, as the fillers store it.
int entero(const QTreeWidgetItem* item, int rol)
{
    // The type check fails a filler that stores the code as text or as a 64-bit value, even though
    // toInt would still convert it.
    const QVariant valor = item->data(0, rol);
    EXPECT_EQ(valor.typeId(), QMetaType::Int);
    return valor.toInt();
}

// Each test connects to the data source newDataSource gives for its engine and builds the module
// on that connection; construction creates the module's tables with printer 1 and this computer's
// row, which every test below starts from.
class NumeracionTest : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        TDBParameters parametros;
        parametros.Alias = newDataSource(GetParam(), QStringLiteral("varnel_imnum"));
        ASSERT_TRUE(db.Connect(parametros));
        consulta = std::make_unique<TOrvQuery>(&db);
        modulo = std::make_unique<__impresoras>(&db);
    }

    // The suite's tables the module reads and writes but never creates.
    void creoTablasDeLaSuite()
    {
        // Only the annulled-number and register tests call this; without these tables the
        // annulled-number calls throw, as AnnulledNumbersNeedTheSuitesTable checks.
        ejecuto({"create table C0000068 (preimpreso integer)",
                 "create table C1000014 (codigo integer, tipo integer, numero varchar(20), cliente varchar(100),"
                 " fecha date)",
                 "create table C0000022 (codigo integer, tipo integer, numero varchar(20), cliente varchar(100),"
                 " fecha date)"});
    }

    Filas filas(const QString& sql) { return rowsWith(*consulta, sql); }
    void ejecuto(const QStringList& sentencias) { execWith(*consulta, sentencias); }

    DBConn db;
    std::unique_ptr<TOrvQuery> consulta;
    std::unique_ptr<__impresoras> modulo;
};

TEST_P(NumeracionTest, PrinterListMarksThisComputersDefaultAndCarriesTheCodes)
{
    // The second printer has no row for this computer, and the other computer's row must survive
    // the delete below, which targets this computer only.
    ejecuto({"insert into IMPR0001 (codigo,nombre) values (2,'LASER')",
             "insert into IMPR0004 (impresora,pc) values (2,'OTRA PC')"});
    QTreeWidget lista;
    // A stale item with no code role: if cargo_lista left it in the list, entero's type check
    // would fail on it.
    new QTreeWidgetItem(&lista, {"vieja"});

    // Printer code -> (name, image index), whatever order the database returns.
    const auto impresoras = [&] {
        modulo->cargo_lista(lista);
        std::map<int, std::pair<QString, int>> vistas;
        for (int i = 0; i < lista.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lista.topLevelItem(i);
            // Keyed by code so the database's row order does not matter; image index 1 marks the
            // printer this computer uses by default, 0 every other one.
            vistas[entero(item, Qt::UserRole)] = {item->text(0), entero(item, kRolImagen)};
        }
        // A duplicated code would collapse into one map entry, so the counts must match.
        EXPECT_EQ(int(vistas.size()), lista.topLevelItemCount());
        // The filler must turn updates back on once it has filled the list.
        EXPECT_TRUE(lista.updatesEnabled());
        return vistas;
    };
    using Vistas = std::map<int, std::pair<QString, int>>;

    EXPECT_EQ(modulo->doy_id_predeterminada_de_la_pc(), 1);
    EXPECT_EQ(impresoras(), (Vistas{{1, {"IMPRESORA PREDETERMINADA", 1}}, {2, {"LASER", 0}}}));

    // Only this computer's row changes; the apostrophe in the new name checks that the quote
    // reaches the database doubled.
    modulo->seteo_predeterminada(2);
    modulo->seteo_nombre(2, "LASER D'OFICINA");
    EXPECT_EQ(modulo->doy_id_predeterminada_de_la_pc(), 2);
    EXPECT_EQ(impresoras(), (Vistas{{1, {"IMPRESORA PREDETERMINADA", 0}}, {2, {"LASER D'OFICINA", 1}}}));

    // The empty name is stored as empty. With this computer's row deleted, setting the default
    // updates nothing, so no printer carries image 1 and the lookup answers 0.
    modulo->seteo_nombre(1, "");
    ejecuto({"delete from IMPR0004 where pc=" + consulta->StrQuoted(doy_nombre_pc())});
    modulo->seteo_predeterminada(1);
    EXPECT_EQ(modulo->doy_id_predeterminada_de_la_pc(), 0) << "setting the default adds no computer row";
    EXPECT_EQ(impresoras(), (Vistas{{1, {"", 0}}, {2, {"LASER D'OFICINA", 0}}}));
    // The other computer's row is left as it was.
    EXPECT_EQ(filas("select impresora, pc from IMPR0004"), (Filas{{"2", "OTRA PC"}}));
}

TEST_P(NumeracionTest, NumberingRowIsInsertedOnceThenUpdated)
{
    int numero = -1;
    int vias = -1;
    bool defecto = true;
    // With no numbering row the outputs become 0, 0 and false, replacing the -1, -1 and true
    // sentinels.
    modulo->cargo_numeros(1, 1, numero, vias, defecto);
    EXPECT_EQ(std::tuple(numero, vias, defecto), std::tuple(0, 0, false));

    struct Paso {
        int tipo, numero, vias;
        bool defecto;
        Filas filasDespues;
    };
    // The first save for type 1 inserts, the second updates that same row, type 3 adds a second
    // row and the last save updates type 1 again; defecto is stored as 1 or 0 and the copies go to
    // hojas_num.
    const Paso pasos[] = {
        {1, 1500, 2, true, {{"1", "1", "1500", "1", "2"}}},
        {1, 1600, 3, false, {{"1", "1", "1600", "0", "3"}}},
        {3, 200, 1, true, {{"1", "1", "1600", "0", "3"}, {"1", "3", "200", "1", "1"}}},
        {1, 1601, 3, true, {{"1", "1", "1601", "1", "3"}, {"1", "3", "200", "1", "1"}}},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.numero);
        modulo->salvo_numeros(1, paso.tipo, paso.numero, paso.vias, paso.defecto);
        modulo->cargo_numeros(1, paso.tipo, numero, vias, defecto);
        EXPECT_EQ(std::tuple(numero, vias, defecto), std::tuple(paso.numero, paso.vias, paso.defecto));
        EXPECT_EQ(filas("select impresora, tipo, numero, defecto, hojas_num from IMPR0002 order by tipo"),
                  paso.filasDespues);
    }

    // Any stored value other than 1 reads back as not default.
    ejecuto({"update IMPR0002 set defecto = 2 where tipo = 3"});
    modulo->cargo_numeros(1, 3, numero, vias, defecto);
    EXPECT_FALSE(defecto) << "only 1 marks the default";
}

TEST_P(NumeracionTest, DocumentListShowsEachTypeWithThePrintersNumbering)
{
    // Printer 1 gets rows for types 2 and 3; printer 2's row for type 1 must not reach printer 1's
    // list, and type 3's defecto of 2 shows as not default.
    modulo->salvo_numeros(1, 2, 45, 3, true);
    modulo->salvo_numeros(1, 3, 123456789, 12, false);
    modulo->salvo_numeros(2, 1, 999, 9, true);
    ejecuto({"update IMPR0002 set defecto = 2 where impresora = 1 and tipo = 3"});
    QTreeWidget lista;
    lista.setColumnCount(4);
    new QTreeWidgetItem(&lista, {"viejo"});

    modulo->cargo_documentos(lista, 1);

    // Every type is listed in code order, with 0 where the printer has no row; the number is
    // right-aligned to 8 characters and the copies to 2, a longer number such as 123456789 is kept
    // whole, and SI marks only a defecto of 1.
    EXPECT_EQ(textos(lista, 4), (Filas{{"FACTURA CREDITO", "       0", " 0", ""},
                                       {"FACTURA CONTADO", "      45", " 3", "SI"},
                                       {"NOTA DE CREDITO", "123456789", "12", ""},
                                       {"NOTA DE DEBITO", "       0", " 0", ""}}));
    for (int i = 0; i < lista.topLevelItemCount(); ++i)
        EXPECT_EQ(entero(lista.topLevelItem(i), Qt::UserRole), i + 1);
    EXPECT_TRUE(lista.updatesEnabled());

    // A printer code of 0 or below clears the list, including the four rows of the previous fill,
    // and adds nothing.
    for (int impresora : {0, -1}) {
        modulo->cargo_documentos(lista, impresora);
        EXPECT_EQ(lista.topLevelItemCount(), 0) << impresora;
    }
}

TEST_P(NumeracionTest, NextNumberAndCopiesFallBackToThePrintersDefaultRow)
{
    // Printer 1: type 1 not default (100, 2 copies), type 2 default (500, 3 copies); printer 3 has
    // only a non-default row for type 4.
    modulo->salvo_numeros(1, 1, 100, 2, false);
    modulo->salvo_numeros(1, 2, 500, 3, true);
    modulo->salvo_numeros(3, 4, 7, 1, false);

    struct Caso {
        int impresora, tipo;
        int numero, tipoEncontrado, vias;
    };
    const Caso casos[] = {
        {1, 1, 100, 1, 2},  // the type's own row
        {1, 3, 500, 2, 3},  // the printer's default row
        {2, 1, 0, 0, 0},    // a printer without rows
        {3, 1, 0, 0, 0},    // rows, but no default
        {3, 4, 7, 4, 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.impresora << "/" << caso.tipo);
        // Starts at -1 to show each case writes it, with 0 when no row is found.
        int tipoEncontrado = -1;
        EXPECT_EQ(modulo->doy_proximo_preimpreso_para_documento(caso.impresora, caso.tipo, tipoEncontrado),
                  caso.numero);
        EXPECT_EQ(tipoEncontrado, caso.tipoEncontrado);
        EXPECT_EQ(modulo->doy_cant_vias_para_documento(caso.impresora, caso.tipo), caso.vias);
    }

    // The reader never advances; the writer stores on the row the reader found.
    int tipoEncontrado = 0;
    // For printer 1 and type 3 the fallback finds type 2's default row, so both reads give 500.
    const int numero = modulo->doy_proximo_preimpreso_para_documento(1, 3, tipoEncontrado);
    EXPECT_EQ(modulo->doy_proximo_preimpreso_para_documento(1, 3, tipoEncontrado), numero);
    // Stores 501 on type 2's row, the one the read reported, so type 3 then reads 501 through the
    // same fallback.
    modulo->actualizo_preimpreso(1, tipoEncontrado, numero + 1);
    EXPECT_EQ(modulo->doy_proximo_preimpreso_para_documento(1, 3, tipoEncontrado), 501);
    // The type 1 row and printer 3's row are untouched.
    EXPECT_EQ(filas("select impresora, tipo, numero from IMPR0002 order by impresora, tipo"),
              (Filas{{"1", "1", "100"}, {"1", "2", "501"}, {"3", "4", "7"}}));
}

TEST_P(NumeracionTest, PreprintedNumberOfADocumentIsKeptPerTypeAndDocument)
{
    // A document with no stored number reads as ---.
    EXPECT_EQ(modulo->doy_preimpreso_por_documento(10, 1), "---");

    struct Caso {
        int tipo, documento, preimpreso;
        QString leido;
    };
    // A repeated (type, document) pair updates; 0 and negative numbers are stored but read as ---;
    // numbers are right-aligned to 8 characters, longer ones kept whole.
    const Caso casos[] = {
        {1, 10, 45, "      45"},
        {1, 10, 46, "      46"},  // the same document again: updated
        {3, 10, 0, "---"},
        {4, 10, -5, "---"},
        {2, 11, 123456789, "123456789"},
    };
    for (const Caso& caso : casos) {
        modulo->salvo_preimpresos_de_documento(caso.tipo, caso.documento, caso.preimpreso);
        EXPECT_EQ(modulo->doy_preimpreso_por_documento(caso.documento, caso.tipo), caso.leido) << caso.preimpreso;
    }
    // Saving other types for document 10 left type 1's 46 in place, and the key includes the type,
    // so type 2 of document 10 has nothing.
    EXPECT_EQ(modulo->doy_preimpreso_por_documento(10, 1), "      46");
    EXPECT_EQ(modulo->doy_preimpreso_por_documento(10, 2), "---");
    // Four rows: the repeated save updated its row, while the 0 and -5 saves each made one.
    EXPECT_EQ(filas("select count(*) from IMPR0003"), (Filas{{"4"}}));
}

TEST_P(NumeracionTest, NumberCanBeAnnulledOnlyWhenNeitherUsedNorAnnulled)
{
    creoTablasDeLaSuite();
    modulo->salvo_preimpresos_de_documento(3, 20, 45);

    // Annulling the same number twice stores two entries, as the listing below shows.
    modulo->anulo_preimpreso(77);
    modulo->anulo_preimpreso(77);
    modulo->anulo_preimpreso(12);

    struct Caso {
        int numero;
        bool puedeAnular, anulado;
    };
    // A used number and an annulled one are both refused; only 78, neither used nor annulled, can
    // be annulled.
    const Caso casos[] = {{45, false, false}, {77, false, true}, {78, true, false}, {12, false, true}};
    for (const Caso& caso : casos) {
        EXPECT_EQ(modulo->puede_anular_preimpreso(caso.numero), caso.puedeAnular) << caso.numero;
        EXPECT_EQ(modulo->preimpreso_anulado(caso.numero), caso.anulado) << caso.numero;
    }

    QTreeWidget lista;
    new QTreeWidgetItem(&lista, {"viejo"});
    // The stale item is cleared and the entries come in ascending order rather than the order they
    // were annulled, with the duplicate kept.
    modulo->CargoLvAnulados(lista);
    EXPECT_EQ(textos(lista, 1), (Filas{{"12"}, {"77"}, {"77"}}));
}

TEST_P(NumeracionTest, AnnulledNumbersNeedTheSuitesTable)
{
    QTreeWidget lista;
    EXPECT_THROW(modulo->anulo_preimpreso(5), EDatabaseError);
    EXPECT_THROW(modulo->preimpreso_anulado(5), EDatabaseError);
    EXPECT_THROW(modulo->CargoLvAnulados(lista), EDatabaseError);
    EXPECT_THROW(modulo->puede_anular_preimpreso(5), EDatabaseError);

    // Once 5 is used the refusal comes from the used check, which returns before the missing table
    // is queried.
    modulo->salvo_preimpresos_de_documento(1, 10, 5);
    EXPECT_FALSE(modulo->puede_anular_preimpreso(5)) << "a used number is refused before the table is read";
}

TEST_P(NumeracionTest, RegisterListsUsedNumbersWithinTheBoundsAndEveryAnnulledOne)
{
    creoTablasDeLaSuite();
    // Documents 10 and 11 go in one table with types 1 and 2, document 20 in the other with type
    // 3.
    const QString columnas = "(codigo, tipo, numero, cliente, fecha) values ";
    ejecuto({"insert into C1000014 " + columnas + "(10, 1, '0001', 'CLIENTE A', '2024-03-05')",
             "insert into C1000014 " + columnas + "(11, 2, '0002', 'CLIENTE B', '2024-04-06')",
             "insert into C0000022 " + columnas + "(20, 3, 'N001', 'CLIENTE C', '2024-05-07')"});
    modulo->salvo_preimpresos_de_documento(1, 10, 100);
    modulo->salvo_preimpresos_de_documento(2, 11, 150);
    modulo->salvo_preimpresos_de_documento(3, 20, 120);
    // A number recorded under a type its document does not have is not shown.
    modulo->salvo_preimpresos_de_documento(2, 10, 300);
    // 50 is annulled twice but the register below lists it once.
    modulo->anulo_preimpreso(130);
    modulo->anulo_preimpreso(50);
    modulo->anulo_preimpreso(50);

    QTreeWidget lista;
    const QStringList n100 = {"100", "FACTURA CREDITO", "0001", "CLIENTE A", "05/03/2024"};
    const QStringList n120 = {"120", "NOTA DE CREDITO", "N001", "CLIENTE C", "07/05/2024"};
    const QStringList n150 = {"150", "FACTURA CONTADO", "0002", "CLIENTE B", "06/04/2024"};
    const QStringList n50 = {"50", "PREIMPRESO ANULADO", "--", "--", "--"};
    const QStringList n130 = {"130", "PREIMPRESO ANULADO", "--", "--", "--"};
    struct Caso {
        int desde, hasta;
        Filas esperadas;
    };
    // A bound of 0 means no bound and other bounds are inclusive, as 120 shows; the bounds filter
    // only used numbers, so 50 appears in every case, and rows come ordered by number.
    const Caso casos[] = {
        {0, 0, {n50, n100, n120, n130, n150}},
        {120, 0, {n50, n120, n130, n150}},
        {0, 120, {n50, n100, n120, n130}},
        {110, 140, {n50, n120, n130}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.desde << ".." << caso.hasta);
        // A stale row before each fill checks that the list is cleared first.
        new QTreeWidgetItem(&lista, {"viejo"});
        modulo->CargoLvPreimpresos(lista, caso.desde, caso.hasta);
        EXPECT_EQ(textos(lista, 5), caso.esperadas);
    }

    // 100 is now both used and annulled and gets one row of each kind.
    modulo->anulo_preimpreso(100);
    modulo->CargoLvPreimpresos(lista, 0, 0);
    Filas conAnulado = textos(lista, 5);
    // Sorted because the order of the two 100 rows is not asserted; as text, 50 sorts after 150.
    std::sort(conAnulado.begin(), conAnulado.end());
    EXPECT_EQ(conAnulado, (Filas{n100, {"100", "PREIMPRESO ANULADO", "--", "--", "--"}, n120, n130, n150, n50}));
}

// Every test runs once on SQLite and once on MariaDB, each instance named by motorName.
INSTANTIATE_TEST_SUITE_P(Motores, NumeracionTest, ::testing::Values(Motor::SQLite, Motor::MariaDB),
                         motorName);
}  // namespace
