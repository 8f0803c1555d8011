// The error review: codes typed for a document's missing accounting codes are
// stored in the suite's tables, and each error a stored code fixes leaves
// every document of the search.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "FilaActual.h"
#include "Funciones.h"
#include "Unit3.h"

void TForm1::VerErrores1Click()
{
    TDocumento* documento = documento_actual();
    if (!documento || documento->errores.Count() == 0)
        return;
    Tfrmerrores ventana(this);
    ventana.cargo_form(*documento);
    if (ventana.exec() != QDialog::Accepted)
        return;
    QStringList avisos;
    try {
        guardo_codigos(ventana, *documento, avisos);
    } catch (const std::exception& error) {
        // The codes stored before the failure stay stored, and their errors gone.
        avisos << texto_error(error);
    }
    TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::SoloCodigo);
    refresco_en_la_fila([&] { refresco_lista(codigos); });
    if (!avisos.isEmpty())
        mensaje_error(avisos.join(QLatin1Char('\n')));
}

void TForm1::ModificarCodigo1Click()
{
    TDocumento* documento = documento_actual();
    if (!documento)
        return;
    Tfrmerrores ventana(this);
    try {
        ventana.agrego_fila(Tfrmerrores::nombre_tipo(kErrorCliente), documento->cliente,
                            modelo->contables.doy_codigo_contable_cliente(documento->cliente));
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return;
    }
    if (ventana.exec() != QDialog::Accepted)
        return;
    QStringList avisos;
    try {
        for (int fila = 0; fila < ventana.cantidad_filas(); ++fila) {
            const QString codigo = ventana.doy_codigo(fila);
            if (codigo.isEmpty())
                continue;
            const QString aviso = modelo->contables.seteo_codigo_contable_cliente(documento->cliente, codigo);
            if (!aviso.isEmpty())
                avisos << aviso;
        }
        refresco_en_la_fila([this] { muestro_documentos(); });
    } catch (const std::exception& error) {
        avisos << texto_error(error);
    }
    if (!avisos.isEmpty())
        mensaje_error(avisos.join(QLatin1Char('\n')));
}

TDocumento* TForm1::documento_actual() const
{
    QTreeWidgetItem* fila = fila_actual(*ui->docs);
    if (!fila)
        return nullptr;
    return modelo->documentos.get_item(ui->docs->indexOfTopLevelItem(fila));
}

// An earlier row's code may already have removed the error a later row stands for.
void TForm1::guardo_codigos(const Tfrmerrores& ventana, const TDocumento& documento, QStringList& avisos)
{
    for (int fila = 0; fila < ventana.cantidad_filas(); ++fila) {
        const QString codigo = ventana.doy_codigo(fila);
        if (codigo.isEmpty())
            continue;
        const std::optional<int> id = ventana.doy_id(fila);
        const TError* error = id ? documento.errores.get_id(*id) : nullptr;
        if (!error)
            continue;
        // Copied first: borro_errores frees the error.
        const int tipo = error->tipo;
        const QString nombre = error->nombre;
        const QString aviso = modelo->guardo_codigo(tipo, nombre, codigo);
        if (aviso.isEmpty())
            modelo->borro_errores(tipo, nombre);
        else
            avisos << aviso;
    }
}
