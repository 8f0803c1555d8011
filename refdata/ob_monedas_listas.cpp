// The currencies into the windows' combos and lists.
#include "ob_monedas.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTreeWidget>

// Each row gives the text from columnaNombre and its codigo as item data. The combo is cleared
// first and the result is closed afterwards.
void __monedas::lleno_combo(QComboBox& combo, const QStringList& lineas, const QString& columnaNombre)
{
    combo.clear();
    cons->preparo(lineas);
    cons->setActive(true);
    while (!cons->Eof()) {
        combo.addItem(cons->FieldByName(columnaNombre).AsString(),
                      cons->FieldByName(QStringLiteral("codigo")).AsInteger());
        cons->Next();
    }
    cons->Close();
    // Adding to an empty combo selects its first item; these lists start with none.
    combo.setCurrentIndex(-1);
}

void __monedas::cargo_monedas_fact(QComboBox& combo)
{
    // Only currencies whose mone_fact is 1, in whatever order the table returns them.
    lleno_combo(combo, {QStringLiteral("select moneda,codigo from D0000010"), QStringLiteral("where Mone_fact=1")},
                QStringLiteral("Moneda"));
}

void __monedas::cargo_combo(QComboBox& combo)
{
    lleno_combo(combo, {QStringLiteral("select moneda, codigo from D0000010"), QStringLiteral("order by moneda ")},
                QStringLiteral("moneda"));
    // With exactly one currency there is no choice to make, so it is selected. Any other count
    // leaves no current item.
    if (combo.count() == 1)
        combo.setCurrentIndex(0);
}

void __monedas::cargo_combo_latu(QComboBox& combo)
{
    lleno_combo(combo, {QStringLiteral("select moneda,codigo from D0000010"), QStringLiteral("where cod_latu>0")},
                QStringLiteral("moneda"));
}

// Adds code then name for each row, ordered by name, without clearing the list first.
void __monedas::listoCodigoDescripcion(QTreeWidget& lista)
{
    cons->preparo({QStringLiteral("select codigo, moneda from D0000010"),
                   QStringLiteral("order by moneda")});
    cons->setActive(true);
    while (!cons->Eof()) {
        new QTreeWidgetItem(&lista, {QString::number(cons->FieldByName(QStringLiteral("codigo")).AsInteger()),
                                     cons->FieldByName(QStringLiteral("moneda")).AsString()});
        cons->Next();
    }
}

void __monedas::cargoListaMonedasCheck(QTreeWidget& lista)
{
    cons->preparo({QStringLiteral("select codigo, moneda, mone_fact from D0000010")});
    cons->setActive(true);
    while (!cons->Eof()) {
        const QString nombre = cons->FieldByName(QStringLiteral("Moneda")).AsString();
        const int codigo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        // Only a mone_fact of 1 ticks the item; 0 or any other value leaves it unchecked.
        const bool facturacion = cons->FieldByName(QStringLiteral("mone_fact")).AsInteger() == 1;
        auto* item = new QTreeWidgetItem(&lista, {nombre});
        item->setData(0, Qt::UserRole, codigo);
        item->setCheckState(0, facturacion ? Qt::Checked : Qt::Unchecked);
        cons->Next();
    }
    cons->Close();
}

void __monedas::cargo_stringGrig_arbitrajes(QTableWidget& lista)
{
    // Two passes: the count of every currency but code 840 sizes the grid, then the second select
    // fills it.
    cons->preparo({QStringLiteral("select count(*) from D0000010 where codigo <> ") + QStringLiteral("840")});
    cons->setActive(true);
    lista.setRowCount(cons->Fields().first().AsInteger());
    cons->Close();

    cons->preparo({QStringLiteral("select moneda from D0000010 where codigo <> ") + QStringLiteral("840")
                   + QStringLiteral(" order by moneda")});
    cons->setActive(true);
    // A grid without columns has no cell to write the names to.
    if (lista.columnCount() < 1)
        lista.setColumnCount(1);
    // A row added since the count has no grid row to go to.
    for (int fila = 0; !cons->Eof() && fila < lista.rowCount(); ++fila) {
        lista.setItem(fila, 0, new QTableWidgetItem(cons->FieldByName(QStringLiteral("Moneda")).AsString()));
        cons->Next();
    }
    cons->Close();
}
