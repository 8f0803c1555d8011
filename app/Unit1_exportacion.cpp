// "Generar archivo": the export file of the ticked error-free documents and the
// marks that keep them from being selected again. The window builds the records;
// the export model writes the file and the marks together, exactly once.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "Dialogs.h"
#include "Exception.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "exportacion_lumo.h"
#include "dp_impresoras.h"
#include "registros_lumo.h"

#include <QSet>

void TForm1::btnGenerarArchivoClick()
{
    archivo.clear();
    const QVector<TDocumento*> exportados = doy_documentos_a_exportar();
    TResultadoExportacion resultado;
    try {
        QStringList sin_codigo;
        for (TDocumento* documento : exportados) {
            const QStringList faltan = exporto_documento(documento);
            if (!faltan.isEmpty())
                sin_codigo << _impresoras->doy_nombre_por_tipo(documento->tipo) + QLatin1Char(' ') + documento->numero
                                  + QStringLiteral(" (") + faltan.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // A code may have been emptied since the search.
        if (!sin_codigo.isEmpty())
            throw Exception(QStringLiteral("Estos documentos no tienen codigo contable: ")
                            + sin_codigo.join(QStringLiteral("; "))
                            + QStringLiteral(". No se genero ningun archivo."));
        if (archivo.isEmpty())
            return;

        QVector<TMarcaDocumento> marcas;
        for (const TDocumento* documento : exportados)
            marcas.append({documento->tipo_doc, documento->codigo, std::nullopt});
        TExportacion exportacion(*cons, *db_fact->backend());
        resultado = exportacion.exporto(lee_string(QStringLiteral("DIRECTORIO")), contenido_archivo(archivo), marcas,
                                        id_exportacion);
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
        const QString aviso = TExportacion(*cons, *db_fact->backend()).recupero();
        if (!aviso.isEmpty())
            dialogs().informationBox(aviso);
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
    }
}

// Each lookup runs as its field is built, in the order of the record.
QStringList TForm1::exporto_documento(TDocumento* documento)
{
    QStringList faltan;
    TDatosCabecera datos;
    datos.codigo_tipo = _impresoras->doy_codigo_externo_por_tipo(documento->tipo);
    datos.moneda = doy_moneda_lumo(documento->moneda);
    datos.codigo_contable_cliente = doy_codigo_contable_cliente(documento->cliente);
    datos.ciudad = doy_ciudad_cliente(documento->cliente);
    datos.direccion = doy_direccion_cliente(documento->cliente);
    datos.tipo_documento_cliente = doy_tipo_documento_cliente(documento->cliente);
    datos.codigo_cliente = doy_codigo_cliente(documento->cliente);
    if (falta_codigo(datos.codigo_contable_cliente))
        faltan << QStringLiteral("cliente");
    if (falta_codigo(datos.codigo_tipo))
        faltan << QStringLiteral("tipo de documento");
    archivo.append(registro_cabecera(*documento, datos));

    for (int i = 0; i < documento->lineas.Count(); ++i) {
        TLineaDocumento* linea = documento->lineas.get_item(i);
        const QString codigo_contable = doy_codigo_contable_concepto(linea->concepto);
        if (falta_codigo(codigo_contable))
            faltan << QStringLiteral("concepto ") + QString::number(linea->concepto);
        if (linea->concepto < 0)
            linea->concepto = 0;
        archivo.append(registro_linea(*linea, codigo_contable));
    }
    return faltan;
}

// A row beyond the collection has no document and is never exported.
QVector<TDocumento*> TForm1::doy_documentos_a_exportar() const
{
    QVector<TDocumento*> exportados;
    const int filas = qMin(ui->docs->topLevelItemCount(), documentos.Count());
    for (int i = 0; i < filas; ++i) {
        TDocumento* documento = documentos.get_item(i);
        if (ui->docs->topLevelItem(i)->checkState(0) == Qt::Checked && documento->errores.Count() == 0)
            exportados.append(documento);
    }
    return exportados;
}

// Row i keeps showing document i: each goes with its row, the others keep their ticks.
void TForm1::quito_documentos(const QVector<TDocumento*>& quitados)
{
    const QSet<TDocumento*> conjunto(quitados.begin(), quitados.end());
    for (int i = documentos.Count() - 1; i >= 0; --i) {
        if (!conjunto.contains(documentos.get_item(i)))
            continue;
        if (i < ui->docs->topLevelItemCount())
            delete ui->docs->takeTopLevelItem(i);
        documentos.Delete(i);
    }
}
