#include "Unit2.h"
#include "ui_Unit2.h"

#include "Dialogs.h"
#include "Funciones.h"
#include "formDocumentos.h"
#include "Medidas.h"
#include "ReglasTexto.h"

#include <QEvent>
#include <QLayout>
#include <QStyle>
#include <limits>

namespace {
int entero_acotado(qint64 valor)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), valor, qint64(std::numeric_limits<int>::max())));
}
}  // namespace

Tfrmconfig::Tfrmconfig(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrmconfig>())
{
    ui->setupUi(this);
    ui->SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    connect(ui->SpeedButton2, &QAbstractButton::clicked, this, &Tfrmconfig::SpeedButton2Click);
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &Tfrmconfig::SpeedButton1Click);
    // "Aceptar" closes the window even when storing failed, after saying so.
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, [this] {
        try {
            BitBtn1Click();
        } catch (const std::exception& error) {
            mensaje_error(texto_error(error));
        }
        accept();
    });
    // The whole folder shows, however long its path.
    connect(ui->directorio, &QLineEdit::textChanged, this, &Tfrmconfig::fijo_tamano);

    fijo_tamano();
    centro_al_abrir(*this);
}

Tfrmconfig::~Tfrmconfig() = default;

// A fixed dialog of its designed size, grown where the font in use or the
// folder's path needs more room.
void Tfrmconfig::fijo_tamano()
{
    ui->directorio->setFixedWidth(qMax(medida_diseno(*this, 317), ancho_para_texto(*ui->directorio)));
    ui->id_exportacion->setFixedWidth(medida_diseno(*this, 81));
    ui->alias_fact->setFixedWidth(medida_diseno(*this, 113));
    ui->alias_depo->setFixedWidth(medida_diseno(*this, 113));
    // Brings the nested layouts up to the font before asking their size.
    layout()->activate();
    setFixedSize(QSize(472, 142).expandedTo(layout()->totalMinimumSize()));
}

void Tfrmconfig::changeEvent(QEvent* evento)
{
    QDialog::changeEvent(evento);
    if (evento->type() == QEvent::FontChange)
        fijo_tamano();
}

void Tfrmconfig::cargo_form()
{
    ui->directorio->setText(lee_string(QStringLiteral("DIRECTORIO")));
    int numero = 0;
    lee_entero(QStringLiteral("ID_EXPORTACION"), numero);
    ui->id_exportacion->setText(QString::number(numero).rightJustified(5, QLatin1Char(' ')));
    ui->alias_fact->setText(lee_string(QStringLiteral("ALIAS_FACT")));
    ui->alias_depo->setText(lee_string(QStringLiteral("ALIAS_DEPO")));
}

// The picker starts from no folder, whatever the edit holds.
void Tfrmconfig::SpeedButton2Click()
{
    QString carpeta;
    if (dialogs().selectFolder(QStringLiteral("Seleccione directorio importación de ingresos"), carpeta))
        ui->directorio->setText(carpeta);
}

// A module that cannot be built or a list that cannot be filled is reported
// once, and the window is not shown.
void Tfrmconfig::SpeedButton1Click()
{
    TfrmDocumentos ventana(this);
    try {
        ventana.FormCreate();
        ventana.cargoForm();
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return;
    }
    ventana.exec();
}

void Tfrmconfig::BitBtn1Click()
{
    graba_string(QStringLiteral("DIRECTORIO"), directorio_a_grabar(ui->directorio->text()));
    graba_entero(QStringLiteral("ID_EXPORTACION"), entero_acotado(valor_numerico_inicial(ui->id_exportacion->text())));
    graba_string(QStringLiteral("ALIAS_FACT"), ui->alias_fact->text());
    graba_string(QStringLiteral("ALIAS_DEPO"), ui->alias_depo->text());
}

// The export joins folder and file name directly; an empty folder is the
// current one, and "/" would be the root.
QString Tfrmconfig::directorio_a_grabar(const QString& texto)
{
    if (texto.isEmpty() || texto.endsWith(QLatin1Char('/')))
        return texto;
    return texto + QLatin1Char('/');
}
