// "Generar archivo": the export file of the ticked error-free documents and the
// marks that keep them from being selected again. The window builds the records;
// the export model writes the file and the marks together, exactly once.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "Dialogs.h"
#include "EventPacer.h"
#include "Exception.h"
#include "Funciones.h"
#include "exportacion_lumo.h"
#include "registros_lumo.h"

#include <QScopeGuard>

namespace {
// The records reach the file in pieces of about this many bytes, so that the
// whole file is never held in memory.
constexpr qsizetype kPiezaArchivo = 1 << 20;
}  // namespace

void TForm1::btnGenerarArchivoClick()
{
    archivo.clear();
    const QVector<TDocumento*> exportados = doy_documentos_a_exportar();
    TResultadoExportacion resultado;
    try {
        // Window messages run during the export; no other command may touch the
        // documents it writes. The commands come back before any box is shown.
        habilito_comandos(false);
        const auto al_salir = qScopeGuard([this] { habilito_comandos(true); });
        EventPacer ritmo;
        TCodigosComando codigos = modelo->codigos_comando(TCodigosComando::Clientes::Completos);
        const TExportados leidos = preparo_exportacion(exportados, codigos);
        const QVector<int>& clientes = leidos.clientes;
        // A code may have been emptied since the search: every code is checked
        // before anything is written.
        QStringList sin_codigo;
        for (qsizetype i = 0; i < exportados.size(); ++i) {
            const qsizetype desde = i == 0 ? 0 : leidos.fin_conceptos[i - 1];
            const std::span<const int> conceptos(leidos.conceptos.constData() + desde,
                                                 std::size_t(leidos.fin_conceptos[i] - desde));
            const QStringList faltan =
                codigos_que_faltan(leidos.tipos[i], codigos.cliente(clientes[i]), conceptos, codigos);
            if (!faltan.isEmpty())
                sin_codigo << codigos.nombre_tipo(exportados[i]->tipo) + QLatin1Char(' ') + exportados[i]->numero
                                  + QStringLiteral(" (") + faltan.join(QStringLiteral(", ")) + QLatin1Char(')');
            ritmo.pulse();
        }
        if (!sin_codigo.isEmpty())
            throw Exception(QStringLiteral("Estos documentos no tienen codigo contable: ")
                            + sin_codigo.join(QStringLiteral("; "))
                            + QStringLiteral(". No se genero ningun archivo."));
        // Every document gives a header record at least.
        if (exportados.isEmpty())
            return;

        QVector<TMarcaDocumento> marcas;
        for (const TDocumento* documento : exportados)
            marcas.append({documento->tipo_doc, documento->codigo, std::nullopt});
        TExportacion exportacion = modelo->exportacion([&ritmo] { ritmo.pulse(); });
        const auto escribo = [&](const std::function<void(const QByteArray&)>& agrego) {
            for (qsizetype i = 0; i < exportados.size(); ++i) {
                exporto_documento(exportados[i], codigos.cliente(clientes[i]), codigos);
                if (archivo.size() >= kPiezaArchivo) {
                    agrego(archivo);
                    archivo.truncate(0);
                }
                ritmo.pulse();
            }
            agrego(archivo);
        };
        const auto libero = qScopeGuard([this] { archivo = QByteArray(); });
        archivo.reserve(kPiezaArchivo + kPiezaArchivo / 8);
        resultado = exportacion.exporto(lee_string(QStringLiteral("DIRECTORIO")), escribo, marcas, id_exportacion);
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

// The customers and concepts of the export are read in sets.
TForm1::TExportados TForm1::preparo_exportacion(const QVector<TDocumento*>& exportados, TCodigosComando& codigos)
{
    QStringList clientes;
    TExportados leidos;
    clientes.reserve(exportados.size());
    leidos.tipos.reserve(exportados.size());
    leidos.fin_conceptos.reserve(exportados.size());
    for (const TDocumento* documento : exportados) {
        clientes << documento->cliente;
        leidos.tipos << documento->tipo;
        for (int l = 0; l < documento->lineas.Count(); ++l)
            leidos.conceptos << documento->lineas.get_item(l)->concepto;
        leidos.fin_conceptos << leidos.conceptos.size();
    }
    leidos.clientes = codigos.leo_clientes(clientes);
    codigos.leo_conceptos(leidos.conceptos);
    return leidos;
}

QStringList TForm1::codigos_que_faltan(int tipo, const TDatosCliente& cliente, std::span<const int> conceptos,
                                       TCodigosComando& codigos)
{
    QStringList faltan;
    if (falta_codigo(cliente.codigo_contable))
        faltan << QStringLiteral("cliente");
    if (falta_codigo(codigos.codigo_externo_tipo(tipo)))
        faltan << QStringLiteral("tipo de documento");
    for (const int concepto : conceptos)
        if (falta_codigo(codigos.codigo_contable_concepto(concepto)))
            faltan << QStringLiteral("concepto ") + QString::number(concepto);
    return faltan;
}

void TForm1::exporto_documento(TDocumento* documento, const TDatosCliente& cliente, TCodigosComando& codigos)
{
    TDatosCabecera datos;
    datos.codigo_tipo = codigos.codigo_externo_tipo(documento->tipo);
    datos.moneda = codigos.moneda_lumo(documento->moneda);
    datos.codigo_contable_cliente = cliente.codigo_contable;
    datos.ciudad = cliente.ciudad;
    datos.direccion = cliente.direccion;
    datos.tipo_documento_cliente = cliente.tipo_documento;
    datos.codigo_cliente = cliente.codigo;
    agrego_cabecera(archivo, *documento, datos);

    for (int i = 0; i < documento->lineas.Count(); ++i) {
        TLineaDocumento* linea = documento->lineas.get_item(i);
        const QString& codigo_contable = codigos.codigo_contable_concepto(linea->concepto);
        if (linea->concepto < 0)
            linea->concepto = 0;
        agrego_linea(archivo, *linea, codigo_contable);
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
