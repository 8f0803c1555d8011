// "Generar archivo": the export file of the ticked error-free documents and the
// marks that keep them from being selected again. File and marks go together:
// every record is built before anything is written, the file waits under a
// temporary name until the marks have committed, and a failure leaves neither.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "CodigosComando.h"
#include "Dialogs.h"
#include "EventPacer.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "Transaction.h"
#include "archivo_lumo.h"
#include "registros_lumo.h"

#include <QScopeGuard>

void TForm1::btnGenerarArchivoClick()
{
    archivo.clear();
    // Window messages run during the export; no other command may touch the
    // documents it writes.
    habilito_comandos(false);
    const auto al_salir = qScopeGuard([this] { habilito_comandos(true); });
    try {
        EventPacer ritmo;
        const QVector<TDocumento*> exportados = doy_documentos_a_exportar();
        TCodigosComando codigos(*this, TCodigosComando::Clientes::Completos);
        QStringList clientes;
        QList<int> conceptos;
        qsizetype espacio = 0;
        for (const TDocumento* documento : exportados) {
            clientes << documento->cliente;
            for (int l = 0; l < documento->lineas.Count(); ++l)
                conceptos << documento->lineas.get_item(l)->concepto;
            espacio += espacio_registros(*documento);
        }
        archivo.reserve(espacio);
        codigos.leo_clientes(clientes);
        codigos.leo_conceptos(conceptos);
        for (TDocumento* documento : exportados) {
            exporto_documento(documento, codigos);
            ritmo.pulse();
        }
        if (archivo.isEmpty())
            return;

        const QString directorio = lee_string(QStringLiteral("DIRECTORIO"));
        int numero = 0;
        lee_entero(QStringLiteral("ID_EXPORTACION"), numero);
        if (numero == 0)
            numero = 1;

        TArchivoPendiente destino(nombre_archivo_lumo(directorio, numero));
        destino.grabo(archivo);
        marco_exportados(exportados);
        destino.confirmo();
        graba_entero(QStringLiteral("ID_EXPORTACION"), numero + 1);
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return;
    }
    dialogs().informationBox(QStringLiteral("Archivo Generado"));
}

void TForm1::exporto_documento(TDocumento* documento, TCodigosComando& codigos)
{
    TDatosCabecera datos;
    datos.codigo_tipo = codigos.codigo_externo_tipo(documento->tipo);
    datos.moneda = codigos.moneda_lumo(documento->moneda);
    const TDatosCliente& cliente = codigos.datos_cliente(documento->cliente);
    datos.codigo_contable_cliente = cliente.codigo_contable;
    datos.ciudad = cliente.ciudad;
    datos.direccion = cliente.direccion;
    datos.tipo_documento_cliente = cliente.tipo_documento;
    datos.codigo_cliente = cliente.codigo;
    agrego_registro(archivo, registro_cabecera(*documento, datos));

    for (int i = 0; i < documento->lineas.Count(); ++i) {
        TLineaDocumento* linea = documento->lineas.get_item(i);
        const QString codigo_contable = codigos.codigo_contable_concepto(linea->concepto);
        if (linea->concepto < 0)
            linea->concepto = 0;
        agrego_registro(archivo, registro_linea(*linea, codigo_contable));
    }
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

// Unlike the suite's other writers, the marks share one transaction: a failed mark leaves none.
void TForm1::marco_exportados(const QVector<TDocumento*>& exportados)
{
    Transaction transaccion(*db_fact->backend());
    for (const TDocumento* documento : exportados) {
        cons->preparo({QStringLiteral("update ") + tabla_documento(documento->tipo_doc)
                           + QStringLiteral(" set id_exportacion=") + QString::number(id_exportacion),
                       QStringLiteral("where codigo=") + QString::number(documento->codigo)});
        cons->ExecSQL();
    }
    transaccion.commit();
}
