/*
 * Keeps a list's designed column widths in proportion to its font and screen, never below the
 * designed widths, setting them at once and again on each font change. The helper is owned by the
 * list and watches its events, so it lasts as long as the list.
 */
#include "AnchosColumnas.h"

#include <QEvent>
#include <QFontInfo>
#include <QTreeWidget>

namespace {
constexpr double kPuntosDisenados = 8.0;
constexpr double kDpiDisenado = 96.0;

class TAnchosColumnas : public QObject {
public:
    TAnchosColumnas(QTreeWidget& lista, const QList<int>& anchos) : QObject(&lista), lista_(lista), anchos_(anchos)
    {
        lista_.installEventFilter(this);
        aplico();
    }

    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::FontChange)
            aplico();
        // The event is not consumed, so the list still handles its own font change.
        return false;
    }

private:
    // Never narrower than designed: a smaller font keeps the designed widths.
    double escala() const
    {
        const QFont& fuente = lista_.font();
        // A font set in pixels reports no point size, so the resolved size is used. For example,
        // 10 points at 96 dpi gives 1.25, and 100 becomes 125.
        const double puntos = fuente.pointSizeF() > 0 ? fuente.pointSizeF() : QFontInfo(fuente).pointSizeF();
        return qMax(1.0, puntos * lista_.logicalDpiY() / (kPuntosDisenados * kDpiDisenado));
    }

    void aplico()
    {
        const double factor = escala();
        for (int columna = 0; columna < anchos_.size(); ++columna)
            lista_.setColumnWidth(columna, qRound(anchos_[columna] * factor));
    }

    QTreeWidget& lista_;
    const QList<int> anchos_;
};
}  // namespace

void seteo_anchos_columnas(QTreeWidget& lista, const QList<int>& anchos)
{
    new TAnchosColumnas(lista, anchos);
}
