/*
 * A dialog that shows one document type's name and external code in two line edits. The caller
 * fills the edits before exec and reads them afterwards. Their widths are worked out again
 * whenever their text or the dialog's font changes.
 */
#include "formDocumento.h"
#include "ui_formDocumento.h"

#include "Medidas.h"

#include <QEvent>
#include <QStyle>

// Title bar with system menu, minimize and close buttons only; there is no maximize button.
TfrmDocumento::TfrmDocumento(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmDocumento>())
{
    ui->setupUi(this);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QLineEdit* edit : {ui->txtNombre, ui->txtCodExterno})
        connect(edit, &QLineEdit::textChanged, this, &TfrmDocumento::ajusto_anchos);
    // Widths are set before centro_al_abrir, so the window is centred at its final size.
    ajusto_anchos();
    centro_al_abrir(*this);
}

TfrmDocumento::~TfrmDocumento() = default;

// The edits' designed width, grown with the font and with a name or code that needs more.
void TfrmDocumento::ajusto_anchos()
{
    for (QLineEdit* edit : {ui->txtNombre, ui->txtCodExterno})
        edit->setFixedWidth(qMax(medida_diseno(*this, 210), ancho_para_texto(*edit)));
}

void TfrmDocumento::changeEvent(QEvent* evento)
{
    QDialog::changeEvent(evento);
    // The base class handles the event first.
    if (evento->type() == QEvent::FontChange)
        ajusto_anchos();
}

QLineEdit* TfrmDocumento::txtNombre() const
{
    return ui->txtNombre;
}

QLineEdit* TfrmDocumento::txtCodExterno() const
{
    return ui->txtCodExterno;
}
