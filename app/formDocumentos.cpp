/*
 * A dialog that lists the document types and edits their external codes. FormCreate must run
 * before cargoForm or Modificar1Click, since both use the _impresoras module it builds.
 * Modificar1Click opens TfrmDocumento with the row's values, stores the code on acceptance and
 * then reloads the list.
 */
#include "formDocumentos.h"
#include "ui_formDocumentos.h"

#include "DBobj.h"
#include "FilaActual.h"
#include "Funciones.h"
#include "dp_impresoras.h"
#include "formDocumento.h"
#include "Medidas.h"

#include <QLineEdit>
#include <QMenu>

TfrmDocumentos::TfrmDocumentos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmDocumentos>())
{
    ui->setupUi(this);
    seteo_anchos_columnas(*ui->lista, {200, 100});

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    pop->addAction(ui->Modificar1);
    connect(ui->lista, &QWidget::customContextMenuRequested, this, &TfrmDocumentos::listaContextMenu);
    connect(ui->Modificar1, &QAction::triggered, this, &TfrmDocumentos::Modificar1Click);

    seteo_tamano_diseno(*this);
    centro_al_abrir(*this);
}

TfrmDocumentos::~TfrmDocumentos() = default;

void TfrmDocumentos::FormCreate()
{
    // Each call replaces the module built by an earlier call.
    _impresoras = std::make_unique<__impresoras>(db_fact);
}

void TfrmDocumentos::cargoForm()
{
    _impresoras->cargoListaDocumentos(*ui->lista);
}

void TfrmDocumentos::Modificar1Click()
{
    const QTreeWidgetItem* fila = fila_actual(*ui->lista);
    if (!fila)
        return;
    // The type's code, kept in UserRole of column 0.
    const int codigo = fila->data(0, Qt::UserRole).toInt();

    TfrmDocumento ventana(this);
    ventana.txtNombre()->setText(fila->text(0));
    ventana.txtCodExterno()->setText(fila->text(1));
    // On cancel nothing is stored and the list is left as it is.
    if (ventana.exec() != QDialog::Accepted)
        return;
    try {
        // Only the external code is stored; the name is shown for reference. If storing fails, the
        // list is not reloaded.
        _impresoras->seteoCodigoExterno(codigo, ventana.txtCodExterno()->text());
        cargoForm();
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
    }
}

void TfrmDocumentos::listaContextMenu(const QPoint& punto)
{
    pop->popup(ui->lista->viewport()->mapToGlobal(punto));
}
