#pragma once
// The configuration window: output folder, next export file number and the
// two alias settings of the running user.
#include <QDialog>
#include <memory>

namespace Ui { class Tfrmconfig; }

class Tfrmconfig : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmconfig(QWidget* parent = nullptr);
    ~Tfrmconfig() override;

    // Loads the four settings into the edits.
    void cargo_form();
    // The folder picker.
    void SpeedButton2Click();
    // Opens the document-types window.
    void SpeedButton1Click();
    // "Aceptar": stores the four settings.
    void BitBtn1Click();

    // The folder as stored: ending in "/" unless empty, which means the current folder.
    static QString directorio_a_grabar(const QString& texto);

protected:
    void changeEvent(QEvent* evento) override;

private:
    void fijo_tamano();

    std::unique_ptr<Ui::Tfrmconfig> ui;
};
