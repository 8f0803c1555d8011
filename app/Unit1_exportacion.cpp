// "Generar archivo": the export file of the ticked error-free documents and the
// marks that keep them from being selected again. The window picks the
// documents and shows the outcome; the model checks, writes and marks.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "Dialogs.h"
#include "EventPacer.h"
#include "Funciones.h"
#include "exportacion_lumo.h"

#include <QScopeGuard>

void TForm1::btnGenerarArchivoClick()
{
    archivo.clear();
    const QVector<TDocumento*> exportados = doy_documentos_a_exportar();
    // Every document gives a header record at least.
    if (exportados.isEmpty())
        return;
    // The documents held back, if any, are what the user turns to next.
    const auto al_terminar = qScopeGuard([this] { enfoco_siguiente(); });
    TResultadoExportacion resultado;
    try {
        // Window messages run during the export; no other command may touch the
        // documents it writes. The commands come back before any box is shown.
        habilito_comandos(false);
        const auto al_salir = qScopeGuard([this] { habilito_comandos(true); });
        EventPacer ritmo;
        resultado = modelo->exporto(exportados, lee_string(QStringLiteral("DIRECTORIO")), archivo, id_exportacion,
                                    {[&ritmo] { ritmo.pulse(); }, {}});
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return;
    }
    if (resultado.marcados)
        quito_documentos(exportados);
    const QString avisos = resultado.avisos.join(QStringLiteral("\n\n"));
    if (!resultado.generado) {
        mensaje_error(avisos);
        return;
    }
    if (!avisos.isEmpty())
        dialogs().informationBox(avisos);
    dialogs().informationBox(QStringLiteral("Archivo Generado"));
}

void TForm1::recupero_exportacion()
{
    try {
        const QString aviso = modelo->exportacion().recupero();
        if (!aviso.isEmpty())
            dialogs().informationBox(aviso);
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
    }
}

// A row beyond the collection has no document and is never exported.
QVector<TDocumento*> TForm1::doy_documentos_a_exportar() const
{
    QVector<TDocumento*> exportados;
    const int filas = qMin(ui->docs->topLevelItemCount(), modelo->documentos.Count());
    for (int i = 0; i < filas; ++i) {
        TDocumento* documento = modelo->documentos.get_item(i);
        if (ui->docs->topLevelItem(i)->checkState(0) == Qt::Checked && documento->errores.Count() == 0)
            exportados.append(documento);
    }
    return exportados;
}

// Row i keeps showing document i: each goes with its row, the others keep their
// ticks. Both are rebuilt in one pass, not one removal at a time. The
// documents taken out come in collection order, so both are walked in step.
void TForm1::quito_documentos(const QVector<TDocumento*>& quitados)
{
    ui->docs->setUpdatesEnabled(false);
    const auto reanudo = qScopeGuard([this] { ui->docs->setUpdatesEnabled(true); });
    const QList<QTreeWidgetItem*> filas = ui->docs->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> quedan;
    quedan.reserve(filas.size() - qMin(filas.size(), quitados.size()));
    qsizetype siguiente = 0;
    for (int i = 0; i < filas.size(); ++i) {
        if (i < modelo->documentos.Count() && siguiente < quitados.size()
            && modelo->documentos.get_item(i) == quitados[siguiente]) {
            ++siguiente;
            delete filas[i];
        } else {
            quedan.append(filas[i]);
        }
    }
    ui->docs->addTopLevelItems(quedan);
    siguiente = 0;
    modelo->documentos.quito_si([&](TDocumento& documento) {
        const bool quitado = siguiente < quitados.size() && &documento == quitados[siguiente];
        if (quitado)
            ++siguiente;
        return quitado;
    });
}
