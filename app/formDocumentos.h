#pragma once
// The document-types window: the types of the invoicing database with their
// external codes for the accounting system.
#include <QDialog>
#include <memory>

class __impresoras;
class QMenu;

namespace Ui { class TfrmDocumentos; }

class TfrmDocumentos : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDocumentos(QWidget* parent = nullptr);
    ~TfrmDocumentos() override;

    // Builds the window's own document-type module on the invoicing connection.
    void FormCreate();
    // Fills lista: one row per type, its code attached.
    void cargoForm();
    // "Modificar": edits the external code of the type the user is on.
    void Modificar1Click();

    std::unique_ptr<__impresoras> _impresoras;

private:
    void listaContextMenu(const QPoint& punto);

    std::unique_ptr<Ui::TfrmDocumentos> ui;
    QMenu* pop = nullptr;
};
