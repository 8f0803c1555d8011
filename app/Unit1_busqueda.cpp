// "Buscar": the window reads the range and the kinds, keeps its commands still
// and its bar moving while the model searches, then lists what was found.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "EventPacer.h"
#include "Funciones.h"

#include <QScopeGuard>

namespace {
// A date as the user typed it. A year of fewer than four digits is refused
// rather than read as a year of the first century.
bool leo_fecha(const QString& texto, TDateTime& fecha)
{
    const QString anio = texto.section(formatSettings().DateSeparator, -1).trimmed();
    return anio.size() >= 4 && TryStrToDate(texto, fecha);
}
}  // namespace

void TForm1::BitBtn2Click()
{
    TDateTime desde = 0;
    TDateTime hasta = 0;
    // Checked before the collection is touched, so the list keeps mirroring it.
    if (!leo_fecha(ui->desde->text(), desde)) {
        mensaje_error(QStringLiteral("Fecha desde incorrecta"));
        ui->desde->setFocus();
        return;
    }
    if (!leo_fecha(ui->hasta->text(), hasta)) {
        mensaje_error(QStringLiteral("Fecha hasta incorrecta"));
        ui->hasta->setFocus();
        return;
    }

    // Window messages run during the search; no other command may touch the
    // collection it is filling.
    habilito_comandos(false);
    ui->barra->show();
    const auto al_salir = qScopeGuard([this] {
        ui->barra->hide();
        habilito_comandos(true);
        enfoco_siguiente();
    });

    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
    try {
        EventPacer ritmo(ui->barra);
        modelo->busco(desde, hasta, ui->facturas->isChecked(), ui->notas->isChecked(), codigos,
                      {[&ritmo] { ritmo.pulse(); }, [&ritmo](int avance) { ritmo.progress(avance); }});
    } catch (const std::exception& error) {
        // What was loaded stays, and is listed below like a complete search.
        mensaje_error(texto_error(error));
    }
    refresco_lista(codigos);
}

void TForm1::habilito_comandos(bool habilitados)
{
    ui->Panel6->setEnabled(habilitados);
    ui->docs->setEnabled(habilitados);
    ui->Panel1->setEnabled(habilitados);
    ui->VerErrores1->setEnabled(habilitados);
    ui->ModificarCodigo1->setEnabled(habilitados);
}
