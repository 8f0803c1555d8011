/*
 * Builds the code-errors dialog for one document. cargo_form turns each of the document's errors
 * into a row with its kind's caption, the error's name and an empty code column, and stores the
 * error's id under kRolId. Rows for a document-type error or a document-data error also carry the
 * reason they take no code, and Editar1Click shows that reason instead of asking for a code.
 * Editing starts from the popup menu or a double-click and writes the typed code into column 2.
 * Callers then read each row back through cantidad_filas, doy_codigo and doy_id.
 */
#include "Unit3.h"
#include "ui_Unit3.h"

#include "Dialogs.h"
#include "FilaActual.h"
#include "Medidas.h"
#include "objetos.h"

#include <QMenu>

namespace {
// Third column of the three that agrego_fila fills (tipo, texto, codigo).
constexpr int kColumnaCodigo = 2;
// The error's id rides on the row where the original window kept it as the
// item's image index.
constexpr int kRolId = Qt::UserRole;
// Why a row takes no code here.
constexpr int kRolSinCodigo = Qt::UserRole + 1;
const QString kCodigoDelTipo =
    QStringLiteral("El codigo de un tipo de documento no se ingresa aqui: se ingresa en Configuracion, Documentos, "
                   "Modificar");
const QString kDatoDelDocumento =
    QStringLiteral("Un dato del documento no se corrige con un codigo: se corrige en Facturacion");

// Said by the row to whoever points at it or reads it, and when it is edited.
void seteo_sin_codigo(QTreeWidgetItem& fila, const QString& motivo)
{
    // This role is what Editar1Click tests; a row without it has an empty string there and stays
    // editable.
    fila.setData(0, kRolSinCodigo, motivo);
    for (int columna = 0; columna < fila.columnCount(); ++columna) {
        fila.setToolTip(columna, motivo);
        fila.setData(columna, Qt::AccessibleDescriptionRole, motivo);
    }
}
}  // namespace

Tfrmerrores::Tfrmerrores(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmerrores>())
{
    ui->setupUi(this);
    // One width for each of the three columns, in agrego_fila's order.
    seteo_anchos_columnas(*ui->lista, {150, 387, 100});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->Editar1);
    connect(ui->lista, &QWidget::customContextMenuRequested, this, &Tfrmerrores::listaContextMenu);
    connect(ui->Editar1, &QAction::triggered, this, &Tfrmerrores::Editar1Click);
    connect(ui->lista, &QTreeWidget::itemDoubleClicked, this, &Tfrmerrores::Editar1Click);

    seteo_tamano_diseno(*this);
    centro_al_abrir(*this);
}

Tfrmerrores::~Tfrmerrores() = default;

// Any kind outside the four listed gets an empty caption.
QString Tfrmerrores::nombre_tipo(int tipo)
{
    switch (tipo) {
    case kErrorTipoDocumento:
        return QStringLiteral("Tipo de Documento");
    case kErrorCliente:
        return QStringLiteral("Codigo del Cliente");
    case kErrorConcepto:
        return QStringLiteral("Codigo del Concepto");
    case kErrorDato:
        return QStringLiteral("Dato del Documento");
    default:
        return {};
    }
}

void Tfrmerrores::cargo_form(const TDocumento& doc)
{
    for (int i = 0; i < doc.errores.Count(); ++i) {
        const TError* error = doc.errores.get_item(i);
        QTreeWidgetItem* fila = agrego_fila(nombre_tipo(error->tipo), error->nombre, QString());
        fila->setData(0, kRolId, error->id);
        // Customer and concept rows get no reason, so Editar1Click asks for their code.
        if (error->tipo == kErrorTipoDocumento)
            seteo_sin_codigo(*fila, kCodigoDelTipo);
        else if (error->tipo == kErrorDato)
            seteo_sin_codigo(*fila, kDatoDelDocumento);
    }
}

QTreeWidgetItem* Tfrmerrores::agrego_fila(const QString& tipo, const QString& texto, const QString& codigo)
{
    return new QTreeWidgetItem(ui->lista, {tipo, texto, codigo});
}

void Tfrmerrores::Editar1Click()
{
    QTreeWidgetItem* fila = fila_actual(*ui->lista);
    if (!fila)
        return;
    // Told before anything is typed, so nothing typed is lost.
    const QString sin_codigo = fila->data(0, kRolSinCodigo).toString();
    if (!sin_codigo.isEmpty()) {
        dialogs().informationBox(sin_codigo);
        return;
    }
    // A cancelled box leaves the default, the row's own code.
    QString codigo = fila->text(kColumnaCodigo);
    dialogs().inputBox(QStringLiteral("Ingrese Codigo Lumo"), QStringLiteral("Codigo: "), codigo);
    // The row keeps whatever the box left in codigo, and doy_codigo reads it from this column.
    fila->setText(kColumnaCodigo, codigo);
}

int Tfrmerrores::cantidad_filas() const
{
    return ui->lista->topLevelItemCount();
}

QString Tfrmerrores::doy_codigo(int fila) const
{
    // fila must lie within 0 to cantidad_filas()-1.
    return ui->lista->topLevelItem(fila)->text(kColumnaCodigo);
}

std::optional<int> Tfrmerrores::doy_id(int fila) const
{
    const QVariant id = ui->lista->topLevelItem(fila)->data(0, kRolId);
    // A row added through agrego_fila alone has no data under kRolId, so the QVariant is invalid;
    // this keeps such a row apart from an error whose id is 0.
    if (!id.isValid())
        return std::nullopt;
    return id.toInt();
}

void Tfrmerrores::listaContextMenu(const QPoint& punto)
{
    // The point comes in the viewport's coordinates, so it is mapped from the viewport to the
    // screen.
    PopupMenu1->popup(ui->lista->viewport()->mapToGlobal(punto));
}
