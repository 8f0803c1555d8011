#include "Medidas.h"

#include <QEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {
constexpr double kPuntosDisenados = 8.0;
constexpr double kDpiDisenado = 96.0;

// Runs its measure again whenever the font of the control it belongs to
// changes, or when asked to: once for all the requests made before the window
// messages next run, since a list changes row by row.
class TMedida : public QObject {
public:
    TMedida(QWidget& control, std::function<void()> aplico) : QObject(&control), aplico_(std::move(aplico))
    {
        control.installEventFilter(this);
        aplico_();
    }

    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::FontChange)
            aplico_();
        return false;
    }

    void pido()
    {
        if (pedida_)
            return;
        pedida_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pedida_ = false;
                aplico_();
            },
            Qt::QueuedConnection);
    }

private:
    const std::function<void()> aplico_;
    bool pedida_ = false;
};

double escala(const QWidget& control)
{
    const QFont& fuente = control.font();
    const double puntos = fuente.pointSizeF() > 0 ? fuente.pointSizeF() : QFontInfo(fuente).pointSizeF();
    return qMax(1.0, puntos * control.logicalDpiY() / (kPuntosDisenados * kDpiDisenado));
}
}  // namespace

int medida_diseno(const QWidget& control, int pixeles)
{
    return qRound(pixeles * escala(control));
}

void seteo_tamano_diseno(QWidget& ventana)
{
    QSize tamano(medida_diseno(ventana, ventana.width()), medida_diseno(ventana, ventana.height()));
    if (const QScreen* pantalla = ventana.screen())
        tamano = tamano.boundedTo(pantalla->availableGeometry().size());
    ventana.resize(tamano.expandedTo(ventana.size()));
}

// The edit's own hint is room for 17 "x" and its frame and margins.
int ancho_para_texto(const QLineEdit& edit)
{
    const QFontMetrics metricas = edit.fontMetrics();
    const int marcos = edit.sizeHint().width() - 17 * metricas.horizontalAdvance(QLatin1Char('x'));
    // One more for the cursor after the last character.
    return metricas.horizontalAdvance(edit.text()) + marcos + 1;
}

void seteo_anchos_columnas(QTreeWidget& lista, const QList<int>& anchos)
{
    auto* medida = new TMedida(lista, [&lista, anchos] {
        int total = 0;
        for (int columna = 0; columna < anchos.size(); ++columna) {
            // A long list is measured on a sample of its rows, as Qt's own column fitting does.
            const int ancho = std::max({medida_diseno(lista, anchos[columna]), lista.header()->sectionSizeHint(columna),
                                    static_cast<const QAbstractItemView&>(lista).sizeHintForColumn(columna)});
            lista.setColumnWidth(columna, ancho);
            total += ancho;
        }
        // The vertical bar's room is kept even while it is hidden: rows added
        // later must not push the last column out of sight.
        const int barra = lista.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista.verticalScrollBar());
        lista.setMinimumWidth(total + 2 * lista.frameWidth() + barra);
    });
    QAbstractItemModel* modelo = lista.model();
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, medida, &TMedida::pido);
    QObject::connect(modelo, &QAbstractItemModel::dataChanged, medida, &TMedida::pido);
}
