#pragma once
// The row of a list that a command of its menu works on.
#include <QTreeWidget>

// The selected row, else the current one: a row reached with the keyboard is
// current without being selected. Nullptr when there is neither.
inline QTreeWidgetItem* fila_actual(const QTreeWidget& lista)
{
    const QList<QTreeWidgetItem*> seleccion = lista.selectedItems();
    return seleccion.isEmpty() ? lista.currentItem() : seleccion.first();
}
