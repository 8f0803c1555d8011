#pragma once
// Column widths of a list, designed for the 8-point font on a screen of 96 dots
// per inch and kept in proportion to the font the list shows, so that the
// captions still fit when the font is larger.
#include <QList>

class QTreeWidget;

// Sets the widths now and again whenever the list's font changes.
void seteo_anchos_columnas(QTreeWidget& lista, const QList<int>& anchos);
