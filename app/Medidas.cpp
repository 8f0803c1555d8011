#include "Medidas.h"

#include "WindowPlacement.h"

#include <QEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QLayout>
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
// messages next run, since a list changes row by row, and at the latest as
// its window is shown, so that the window opens at its size.
class TMedida : public QObject {
public:
    TMedida(QWidget& control, std::function<void()> medida) : QObject(&control), aplico_(std::move(medida))
    {
        control.installEventFilter(this);
        aplico();
    }

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::FontChange)
            aplico();
        // Shown after its rows were given: its window takes the size before it appears.
        if (evento->type() == QEvent::Show && pedida_) {
            aplico();
            if (QLayout* disposicion = static_cast<QWidget*>(objeto)->window()->layout())
                disposicion->activate();
        }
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
                if (pedida_)
                    aplico();
            },
            Qt::QueuedConnection);
    }

private:
    void aplico()
    {
        pedida_ = false;
        aplico_();
    }

    const std::function<void()> aplico_;
    bool pedida_ = false;
};

// Centres its window each time it opens, at the size it opens with.
class TCentrado : public QObject {
public:
    explicit TCentrado(QWidget& ventana) : QObject(&ventana) { ventana.installEventFilter(this); }

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Show && !evento->spontaneous())
            centerOnScreen(*static_cast<QWidget*>(objeto));
        return false;
    }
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

void centro_al_abrir(QWidget& ventana)
{
    new TCentrado(ventana);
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
