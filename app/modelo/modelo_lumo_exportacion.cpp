// "Generar archivo" without the window: every code read again and checked,
// the records built, and the file and the marks written together, exactly once.
#include "modelo_lumo.h"

#include "Exception.h"
#include "exportacion_lumo.h"
#include "registros_lumo.h"

#include <QHash>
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
    const TExportados leidos = leo_codigos_exportacion(exportados, codigos);
    const QVector<int>& clientes = leidos.clientes;
    // A code may have been emptied since the search: every code is checked
    // before anything is written.
    QStringList sin_codigo;
    for (qsizetype i = 0; i < exportados.size(); ++i) {
        // Read here too, so that writing the records reads nothing.
        codigos.moneda_lumo(exportados[i]->moneda);
        const QStringList faltan =
            codigos_que_faltan(exportados[i]->tipo, codigos.cliente(clientes[i]), leidos.conceptos_de(i), codigos);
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
    // Every code the records take was read above; they are written on a
    // thread of their own, which must not read the database.
    codigos.cierro_lectura();
    const auto escribo = [&](const std::function<void(const QByteArray&)>& agrego) {
        for (qsizetype i = 0; i < exportados.size(); ++i) {
            exporto_documento(archivo, exportados[i], codigos.cliente(clientes[i]), codigos);
            if (archivo.size() >= kPiezaArchivo) {
                agrego(archivo);
                archivo.truncate(0);
            }
        }
        agrego(archivo);
    };
    const auto libero = qScopeGuard([&archivo] { archivo = QByteArray(); });
    archivo.reserve(kPiezaArchivo + kPiezaArchivo / 8);
    return exportacion.exporto(directorio, escribo, marcas, marca);
}

// The customers and concepts of the export are read in sets. The documents of
// a customer share the search's text of its name, so they are told apart by
// that text before any name is compared.
TModeloLumo::TExportados TModeloLumo::leo_codigos_exportacion(const QVector<TDocumento*>& exportados,
                                                              TCodigosComando& codigos)
{
    QHash<std::pair<const QChar*, qsizetype>, qsizetype> por_texto;
    QStringList nombres;
    QVector<qsizetype> nombre_de(exportados.size());
    TExportados leidos;
    leidos.fin_conceptos.reserve(exportados.size());
    for (qsizetype i = 0; i < exportados.size(); ++i) {
        const TDocumento& documento = *exportados[i];
        const std::pair<const QChar*, qsizetype> texto{documento.cliente.constData(), documento.cliente.size()};
        auto visto = por_texto.constFind(texto);
        if (visto == por_texto.constEnd()) {
            visto = por_texto.insert(texto, nombres.size());
            nombres << documento.cliente;
        }
        nombre_de[i] = *visto;
        for (int l = 0; l < documento.lineas.Count(); ++l)
            leidos.conceptos << documento.lineas.get_item(l)->concepto;
        leidos.fin_conceptos << leidos.conceptos.size();
    }
    const QVector<int> posiciones = codigos.leo_clientes(nombres);
    codigos.leo_conceptos(leidos.conceptos);
    leidos.clientes.resize(exportados.size());
    for (qsizetype i = 0; i < exportados.size(); ++i)
        leidos.clientes[i] = posiciones[nombre_de[i]];
    return leidos;
}

std::span<const int> TModeloLumo::TExportados::conceptos_de(qsizetype documento) const
{
    const qsizetype desde = documento == 0 ? 0 : fin_conceptos[documento - 1];
    return {conceptos.constData() + desde, std::size_t(fin_conceptos[documento] - desde)};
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
