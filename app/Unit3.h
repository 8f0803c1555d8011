#pragma once
// The code-errors window: one row per missing accounting code of a document,
// where the user types the codes to be stored.
#include <QDialog>
#include <memory>
#include <optional>

class TDocumento;
class QMenu;
class QTreeWidgetItem;

namespace Ui { class Tfrmerrores; }

class Tfrmerrores : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmerrores(QWidget* parent = nullptr);
    ~Tfrmerrores() override;

    // The caption of a row for an error kind: 0 document type, 1 customer, 2 concept.
    static QString nombre_tipo(int tipo);

    // One row per error of doc, in its order; each row carries its error's id.
    void cargo_form(const TDocumento& doc);
    // Appends a row that stands for no error.
    QTreeWidgetItem* agrego_fila(const QString& tipo, const QString& texto, const QString& codigo);

    // Popup "Editar" or a double-click: asks for the code of the row the user
    // is on; a document type's row says where its code is set instead.
    void Editar1Click();

    int cantidad_filas() const;
    // The code column of a row.
    QString doy_codigo(int fila) const;
    // The id of the error a row stands for; nothing for a row of no error.
    std::optional<int> doy_id(int fila) const;

private:
    void listaContextMenu(const QPoint& punto);

    std::unique_ptr<Ui::Tfrmerrores> ui;
    QMenu* PopupMenu1 = nullptr;
};
