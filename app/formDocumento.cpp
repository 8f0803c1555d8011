#include "formDocumento.h"
#include "ui_formDocumento.h"

#include "WindowPlacement.h"

#include <QStyle>

TfrmDocumento::TfrmDocumento(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmDocumento>())
{
    ui->setupUi(this);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    centerOnScreen(*this);
}

TfrmDocumento::~TfrmDocumento() = default;

QLineEdit* TfrmDocumento::txtNombre() const
{
    return ui->txtNombre;
}

QLineEdit* TfrmDocumento::txtCodExterno() const
{
    return ui->txtCodExterno;
}
