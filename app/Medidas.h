#pragma once
// Sizes designed in pixels for the 8-point interface font on a screen of 96
// dots per inch, grown in proportion when the desktop's font or screen is
// larger, so that every caption, field and column still shows whole.
#include <QList>

class QLineEdit;
class QTreeWidget;
class QWidget;

// A designed size in pixels as the control's font and screen need it; never smaller than designed.
int medida_diseno(const QWidget& control, int pixeles);

// Centres the window on the screen whenever it opens: a window grows with the
// texts it is given before it is shown.
void centro_al_abrir(QWidget& ventana);

// Grows a window from its designed size, the one it has, as the font does,
// within the part of the screen the desktop leaves free.
void seteo_tamano_diseno(QWidget& ventana);

// The width an edit needs to show its whole text.
int ancho_para_texto(const QLineEdit& edit);

// Column widths: the designed ones, never narrower than their captions nor
// than their rows' texts. The list is kept wide enough to show every column
// without scrolling. Set now and again whenever the list's font changes, and
// once the window messages run after its rows have changed.
void seteo_anchos_columnas(QTreeWidget& lista, const QList<int>& anchos);
