#pragma once
// The document-type window: one type's name and its external code.
#include <QDialog>
#include <memory>

class QLineEdit;

namespace Ui { class TfrmDocumento; }

class TfrmDocumento : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDocumento(QWidget* parent = nullptr);
    ~TfrmDocumento() override;

    QLineEdit* txtNombre() const;
    QLineEdit* txtCodExterno() const;

protected:
    void changeEvent(QEvent* evento) override;

private:
    void ajusto_anchos();

    std::unique_ptr<Ui::TfrmDocumento> ui;
};
