// "Generar archivo" without the window: every code read again and checked,
// the records built, and the file and the marks written together, exactly once.
#include "modelo_lumo.h"

#include "Exception.h"
#include "exportacion_lumo.h"
#include "registros_lumo.h"

#include <QScopeGuard>

namespace {
// The records reach the file in pieces of about this many bytes, so that the
// whole file is never held in memory.
constexpr qsizetype kPiezaArchivo = 1 << 20;
}  // namespace

TResultadoExportacion TModeloLumo::exporto(const QVector<TDocumento*>& exportados, const QString& directorio,
                                           QByteArray& archivo, int marca, const TRitmo& ritmo)
{
    TCodigosComando codigos = codigos_comando(TCodigosComando::Clientes::Completos);
    const TExportados leidos = preparo_exportacion(exportados, codigos);
    const QVector<int>& clientes = leidos.clientes;
    // A code may have been emptied since the search: every code is checked
    // before anything is written.
    QStringList sin_codigo;
    for (qsizetype i = 0; i < exportados.size(); ++i) {
        const qsizetype desde = i == 0 ? 0 : leidos.fin_conceptos[i - 1];
        const std::span<const int> conceptos(leidos.conceptos.constData() + desde,
                                             std::size_t(leidos.fin_conceptos[i] - desde));
        const QStringList faltan = codigos_que_faltan(leidos.tipos[i], codigos.cliente(clientes[i]), conceptos, codigos);
        if (!faltan.isEmpty())
            sin_codigo << codigos.nombre_tipo(exportados[i]->tipo) + QLatin1Char(' ') + exportados[i]->numero
                              + QStringLiteral(" (") + faltan.join(QStringLiteral(", ")) + QLatin1Char(')');
        ritmo.pulsa();
    }
    if (!sin_codigo.isEmpty())
        throw Exception(QStringLiteral("Estos documentos no tienen codigo contable: ") + sin_codigo.join(QStringLiteral("; "))
                        + QStringLiteral(". No se genero ningun archivo."));

    QVector<TMarcaDocumento> marcas;
    for (const TDocumento* documento : exportados)
        marcas.append({documento->tipo_doc, documento->codigo, std::nullopt});
    TExportacion exportacion = this->exportacion([&ritmo] { ritmo.pulsa(); });
    const auto escribo = [&](const std::function<void(const QByteArray&)>& agrego) {
        for (qsizetype i = 0; i < exportados.size(); ++i) {
            exporto_documento(archivo, exportados[i], codigos.cliente(clientes[i]), codigos);
            if (archivo.size() >= kPiezaArchivo) {
                agrego(archivo);
                archivo.truncate(0);
            }
            ritmo.pulsa();
        }
        agrego(archivo);
    };
    const auto libero = qScopeGuard([&archivo] { archivo = QByteArray(); });
    archivo.reserve(kPiezaArchivo + kPiezaArchivo / 8);
    return exportacion.exporto(directorio, escribo, marcas, marca);
}

// The customers and concepts of the export are read in sets.
TModeloLumo::TExportados TModeloLumo::preparo_exportacion(const QVector<TDocumento*>& exportados,
                                                          TCodigosComando& codigos)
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

QStringList TModeloLumo::codigos_que_faltan(int tipo, const TDatosCliente& cliente, std::span<const int> conceptos,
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

void TModeloLumo::exporto_documento(QByteArray& archivo, TDocumento* documento, const TDatosCliente& cliente,
                                    TCodigosComando& codigos)
{
    const TDatosCabecera datos{
        .codigo_tipo = codigos.codigo_externo_tipo(documento->tipo),
        .moneda = codigos.moneda_lumo(documento->moneda),
        .codigo_contable_cliente = cliente.codigo_contable,
        .ciudad = cliente.ciudad,
        .direccion = cliente.direccion,
        .tipo_documento_cliente = cliente.tipo_documento,
        .codigo_cliente = cliente.codigo,
    };
    agrego_cabecera(archivo, *documento, datos);

    // A concept's code is looked up once for the lines in a row that name it.
    const QString* codigo_contable = nullptr;
    int concepto_anterior = 0;
    for (int i = 0; i < documento->lineas.Count(); ++i) {
        TLineaDocumento* linea = documento->lineas.get_item(i);
        if (codigo_contable == nullptr || linea->concepto != concepto_anterior) {
            concepto_anterior = linea->concepto;
            codigo_contable = &codigos.codigo_contable_concepto(linea->concepto);
        }
        if (linea->concepto < 0)
            linea->concepto = 0;
        agrego_linea(archivo, *linea, *codigo_contable);
    }
}
