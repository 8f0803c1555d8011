#include "Unit1.h"
#include "ui_Unit1.h"

#include "DBobj.h"
#include "Funciones.h"
#include "Medidas.h"
#include "TextRules.h"
#include "Unit2.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

namespace {
constexpr int kRolSangria = Qt::UserRole;
constexpr int kPixelesSangria = 16;
const QColor kColorConErrores(0xC0C0C0);  // silver
// What a row on silver says to whoever cannot see the colour.
const QString kFaltanCodigos = QStringLiteral("Faltan codigos contables: vea Ver Errores");

// Paints the rows of docs through the window's row-paint handler and shifts
// the first column of an indented row to the right; clicks on the check box
// are taken where it is drawn.
class PintorDocumentos : public QStyledItemDelegate {
public:
    PintorDocumentos(const TForm1* ventana, QObject* parent) : QStyledItemDelegate(parent), ventana_(ventana) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opcion(option);
        initStyleOption(&opcion, index);
        const int margen = margen_sangria(index);
        if (margen > 0) {
            painter->fillRect(QRect(opcion.rect.topLeft(), QSize(margen, opcion.rect.height())),
                              opcion.backgroundBrush);
            opcion.rect.setLeft(opcion.rect.left() + margen);
        }
        const QWidget* vista = opcion.widget;
        QStyle* estilo = vista ? vista->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &opcion, painter, vista);
    }

    // An indented first column needs its blank too.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(margen_sangria(index), 0);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        QStyleOptionViewItem opcion(option);
        opcion.rect.setLeft(opcion.rect.left() + margen_sangria(index));
        return QStyledItemDelegate::editorEvent(event, model, opcion, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        ventana_->docsCustomDrawItem(*option, index);
    }

private:
    // The blank left of the first column of an indented row.
    static int margen_sangria(const QModelIndex& index)
    {
        return index.column() == 0 ? index.data(kRolSangria).toInt() * kPixelesSangria : 0;
    }

    const TForm1* ventana_;
};

// A row of docs. A search lists tens of thousands of documents: the row keeps
// its document's texts (shared, not copied) and its date, and answers the
// view from them, instead of one stored value per column and role.
class FilaDocumento : public QTreeWidgetItem {
public:
    // Ticked when the document has no errors, else indented.
    explicit FilaDocumento(const TDocumento& documento)
        : numero_(documento.numero),
          cliente_(documento.cliente),
          fecha_(documento.fecha),
          marca_(documento.errores.Count() == 0 ? Qt::Checked : Qt::Unchecked),
          sangria_(documento.errores.Count() == 0 ? 0 : 1)
    {
    }

    void seteo_nombres(const QString& tipo, const QString& moneda)
    {
        tipo_ = tipo;
        moneda_ = moneda;
    }

    QVariant data(int columna, int rol) const override
    {
        if (rol == Qt::DisplayRole || rol == Qt::EditRole) {
            switch (columna) {
            case 0: return tipo_;
            case 1: return numero_;
            case 2: return cliente_;
            case 3: return FormatDateTime(QStringLiteral("dd/MM/yyyy"), fecha_);
            case 4: return moneda_;
            }
        }
        // Typed as checkState() reads it: every row is read at each export.
        if (columna == 0 && rol == Qt::CheckStateRole)
            return QVariant::fromValue(marca_);
        if (columna == 0 && rol == kRolSangria)
            return sangria_;
        if ((rol == Qt::ToolTipRole || rol == Qt::AccessibleDescriptionRole) && sangria_ > 0)
            return kFaltanCodigos;
        return QTreeWidgetItem::data(columna, rol);
    }

    void setData(int columna, int rol, const QVariant& valor) override
    {
        if (columna == 0 && rol == Qt::CheckStateRole)
            marca_ = Qt::CheckState(valor.toInt());
        else if (columna == 0 && rol == kRolSangria)
            sangria_ = valor.toInt();
        else
            return QTreeWidgetItem::setData(columna, rol, valor);
        emitDataChanged();
    }

private:
    QString tipo_;
    QString numero_;
    QString cliente_;
    TDateTime fecha_;
    QString moneda_;
    Qt::CheckState marca_ = Qt::Unchecked;
    int sangria_ = 0;
};

// A window of its own that is no dialog is announced as a frame, not as filler.
QAccessibleInterface* accesible_principal(const QString& clase, QObject* objeto)
{
    if (clase == QLatin1String("TForm1") && objeto->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(objeto), QAccessible::Window);
    return nullptr;
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    static const bool accesible = (QAccessible::installFactory(accesible_principal), true);
    Q_UNUSED(accesible);
    ui->setupUi(this);
    seteo_anchos_columnas(*ui->docs, {135, 100, 240, 90, 100});
    ui->docs->setItemDelegate(new PintorDocumentos(this, ui->docs));

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    pop->addAction(ui->VerErrores1);
    pop->addAction(ui->ModificarCodigo1);
    connect(ui->docs, &QWidget::customContextMenuRequested, this, &TForm1::docsContextMenu);
    connect(ui->BitBtn2, &QAbstractButton::clicked, this, &TForm1::BitBtn2Click);
    // Return in a date searches; the window has no default button to press as well.
    for (QLineEdit* fecha : {ui->desde, ui->hasta})
        connect(fecha, &QLineEdit::returnPressed, ui->BitBtn2, &QAbstractButton::click);
    connect(ui->btnGenerarArchivo, &QAbstractButton::clicked, this, &TForm1::btnGenerarArchivoClick);
    connect(ui->VerErrores1, &QAction::triggered, this, &TForm1::VerErrores1Click);
    connect(ui->docs, &QTreeWidget::itemDoubleClicked, this, &TForm1::VerErrores1Click);
    connect(ui->ModificarCodigo1, &QAction::triggered, this, &TForm1::ModificarCodigo1Click);
    connect(ui->btnConfiguracion, &QAbstractButton::clicked, this, &TForm1::btnConfiguracionClick);

    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->btnConfiguracion->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->btnGenerarArchivo->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    seteo_tamano_diseno(*this);
    centro_al_abrir(*this);
}

namespace {
// A process-wide connection variable never outlives the connection it names.
void olvido(DBConn*& db, const std::unique_ptr<DBConn>& conexion)
{
    if (db == conexion.get())
        db = nullptr;
}
}  // namespace

TForm1::~TForm1()
{
    olvido(db_fact, conexion_fact_);
    olvido(db_depo, conexion_depo_);
    olvido(db_aduana, conexion_aduana_);
}

bool TForm1::FormCreate(const QStringList& argumentos)
{
    seteo_fechas_iniciales(Now());

    TDBParameters parametros;
    // The credentials are settings: a settings store that cannot be read ends
    // the start-up with its error box instead of aborting the program.
    try {
        parametros.Username = usuario_por_defecto();
        parametros.Password = password_por_defecto();
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return false;
    }
    parametros.Alias = QStringLiteral("varnel");
    parametros.Tipo = BDFireDac;
    if (!conecto(conexion_fact_, db_fact, parametros, QStringLiteral("varnel_lumo"),
                 QStringLiteral("No se pudo conectar a la base de dats. | Alias = ")))
        return false;

    parametros.Alias = doy_alias_deposito(argumentos);
    if (!conecto(conexion_depo_, db_depo, parametros, QStringLiteral("varnel_depo"),
                 QStringLiteral("No se pudo conectar a la base de Deposito. | Alias = ")))
        return false;

    parametros.Alias = QStringLiteral("aduana_depo");
    if (!conecto(conexion_aduana_, db_aduana, parametros, QStringLiteral("varnel_aduana"),
                 QStringLiteral("No se pudo conectar a la base de Aduana. | Alias = ")))
        return false;

    if (!creo_modelo())
        return false;

    archivo.clear();
    id_exportacion = 1;
    recupero_exportacion();
    return true;
}

bool TForm1::conecto(std::unique_ptr<DBConn>& conexion, DBConn*& db, const TDBParameters& parametros,
                     const QString& nombre, const QString& mensaje)
{
    conexion = std::make_unique<DBConn>();
    db = conexion.get();
    if (db->Connect(parametros, nombre))
        return true;
    mensaje_error(mensaje + parametros.Alias);
    return false;
}

// The window would be useless without the model's modules, so their failure
// ends the start-up like a connection failure does.
bool TForm1::creo_modelo()
{
    try {
        modelo = std::make_unique<TModeloLumo>(db_fact, db_depo, db_aduana);
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return false;
    }
    return true;
}

QString TForm1::doy_alias_deposito(const QStringList& argumentos)
{
    QString alias;
    for (qsizetype i = 1; i < argumentos.size() && !argumentos[i].isEmpty(); ++i) {
        const QString argumento = asciiUpper(argumentos[i]);
        if (doy_campo(argumento, 1, QLatin1Char('='), true) == QLatin1String("/ALIAS_DEPO"))
            alias = doy_campo(argumento, 2, QLatin1Char('='), true);
    }
    return alias;
}

void TForm1::seteo_fechas_iniciales(TDateTime hoy)
{
    ui->desde->setText(QStringLiteral("01/") + FormatDateTime(QStringLiteral("mm/yyyy"), hoy));
    ui->hasta->setText(FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoy));
}

void TForm1::refresco_lista(TCodigosComando& codigos)
{
    try {
        muestro_documentos(codigos);
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
    }
}

void TForm1::muestro_documentos()
{
    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
    muestro_documentos(codigos);
}

// Every document gets its row however the names end, so a lookup that fails
// leaves the rows from its document on without names, never a list that
// differs from the collection. A row takes its names as it is made, so the
// documents are walked once. The rows are complete before they are listed, at
// once: the list then lays itself out once.
void TForm1::muestro_documentos(TCodigosComando& codigos)
{
    ui->docs->setUpdatesEnabled(false);
    const auto reanudo = qScopeGuard([this] { ui->docs->setUpdatesEnabled(true); });
    ui->docs->clear();
    const TDocumentos& documentos = modelo->documentos;
    QList<QTreeWidgetItem*> filas;
    filas.reserve(documentos.Count());
    const auto listo = qScopeGuard([this, &filas, &documentos] {
        for (int i = int(filas.size()); i < documentos.Count(); ++i)
            filas.append(new FilaDocumento(*documentos.get_item(i)));
        ui->docs->addTopLevelItems(filas);
    });
    for (int i = 0; i < documentos.Count(); ++i) {
        const TDocumento& documento = *documentos.get_item(i);
        auto* fila = new FilaDocumento(documento);
        filas.append(fila);
        fila->seteo_nombres(codigos.nombre_tipo(documento.tipo), codigos.nombre_moneda(documento.moneda));
    }
}

void TForm1::docsCustomDrawItem(QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.siblingAtColumn(0).data(kRolSangria).toInt() > 0)
        option.backgroundBrush = kColorConErrores;
}

int TForm1::sangria(const QTreeWidgetItem* fila)
{
    return fila->data(0, kRolSangria).toInt();
}

void TForm1::seteo_sangria(QTreeWidgetItem* fila, int valor)
{
    fila->setData(0, kRolSangria, valor);
}

void TForm1::enfoco_siguiente()
{
    if (ui->docs->topLevelItemCount() == 0) {
        ui->desde->setFocus();
        return;
    }
    if (!ui->docs->currentItem())
        ui->docs->setCurrentItem(ui->docs->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    ui->docs->setFocus();
}

void TForm1::refresco_en_la_fila(const std::function<void()>& refresco)
{
    QTreeWidgetItem* actual = ui->docs->currentItem();
    const int fila = actual ? ui->docs->indexOfTopLevelItem(actual) : -1;
    const bool seleccionada = actual && actual->isSelected();
    // A refill that fails part-way still lists every document.
    const auto vuelvo = qScopeGuard([this, fila, seleccionada] {
        if (QTreeWidgetItem* misma = ui->docs->topLevelItem(fila))
            ui->docs->setCurrentItem(misma, 0,
                                     seleccionada ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                  : QItemSelectionModel::NoUpdate);
    });
    refresco();
}

void TForm1::docsContextMenu(const QPoint& punto)
{
    pop->popup(ui->docs->viewport()->mapToGlobal(punto));
}

// The settings it edits are read again where they are used: nothing here to
// refresh. Settings that cannot be read are reported and the window not shown.
void TForm1::btnConfiguracionClick()
{
    Tfrmconfig ventana(this);
    try {
        ventana.cargo_form();
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return;
    }
    ventana.exec();
}
