// The search: the documents of a date range that are not exported yet, with
// their lines, and every accounting code found missing on the way.
#include "modelo_lumo.h"

#include "OrvQuery.h"
#include "lista_sql.h"

#include <QHash>

#include <cmath>

namespace {
// The first instant after the range, so that documents stamped with a time
// of day on the last day are selected too. The day after 31/12/9999 has no
// literal a database reads: that day ends at its last second instead.
TDateTime fin_del_rango(TDateTime hasta)
{
    const TDateTime ultimo_dia = EncodeDate(9999, 12, 31);
    return hasta < ultimo_dia ? hasta + 1 : ultimo_dia + 1 - 1.0 / 86400;
}

// A dialect without date literals of its own (SQLite's kind is empty) gets
// the ODBC escape of the date, which the driver turns into its server's literal.
QString literal_fecha(const TOrvQuery& consulta, TDateTime f)
{
    const QString literal = consulta.fecha_sql(f);
    if (!literal.isEmpty())
        return literal;
    if (f - std::trunc(f) == 0)
        return QStringLiteral("{d '") + FormatDateTime(QStringLiteral("yyyy-MM-dd"), f) + QStringLiteral("'}");
    return QStringLiteral("{ts '") + FormatDateTime(QStringLiteral("yyyy-MM-dd HH:nn:ss"), f) + QStringLiteral("'}");
}

// What makes a document of a table part of the search: not exported, in the
// range, not annulled, with a code.
QStringList condiciones_seleccion(const TOrvQuery& consulta, TDateTime desde, TDateTime hasta)
{
    return {QStringLiteral("(id_exportacion<=0 or id_exportacion is NULL)"),
            QStringLiteral("and fecha>=") + literal_fecha(consulta, desde),
            QStringLiteral("and fecha<") + literal_fecha(consulta, fin_del_rango(hasta)),
            QStringLiteral("and (anulada=0 or anulada is NULL)"),
            QStringLiteral("and codigo>0")};
}

// The documents of a table that the search selects, in code order.
QStringList lineas_seleccion(const QString& tabla, const QStringList& condiciones)
{
    return QStringList{QStringLiteral("select * from ") + tabla + QStringLiteral(" where ")} + condiciones
           + QStringList{QStringLiteral("order by codigo")};
}

// Lines are read by the range of their documents' codes when the documents
// fill most of it: one statement for all. Codes spread wider are named, this
// many at a time, so that no statement reads the lines of many documents the
// search did not select.
constexpr int kDocumentosPorTanda = 1000;

// Whether the documents from desde up to hasta (in code order) fill most of
// the range of their codes.
bool llenan_su_rango(const TDocumentos& documentos, int desde, int hasta)
{
    const qint64 amplitud = qint64(documentos.get_item(hasta - 1)->codigo) - documentos.get_item(desde)->codigo;
    return amplitud < 2 * qint64(hasta - desde) + kDocumentosPorTanda;
}

// Which documents' lines one statement reads, as the condition on the lines'
// column of the document's code.
QString condicion_documentos(const TDocumentos& documentos, int desde, int hasta, QLatin1StringView columna)
{
    const int primero = documentos.get_item(desde)->codigo;
    const int ultimo = documentos.get_item(hasta - 1)->codigo;
    if (llenan_su_rango(documentos, desde, hasta))
        return columna + QStringLiteral(">=") + QString::number(primero) + QStringLiteral(" and ") + columna
               + QStringLiteral("<=") + QString::number(ultimo);
    QList<int> codigos;
    codigos.reserve(hasta - desde);
    for (int i = desde; i < hasta; ++i)
        codigos << documentos.get_item(i)->codigo;
    return columna + QStringLiteral(" in ") + lista_sql(codigos);
}

// The sets of documents, from desde up to hasta, whose lines one statement reads.
QList<std::pair<int, int>> tandas_lineas(const TDocumentos& documentos, int desde, int hasta)
{
    if (desde >= hasta)
        return {};
    if (llenan_su_rango(documentos, desde, hasta))
        return {{desde, hasta}};
    QList<std::pair<int, int>> tandas;
    for (int inicio = desde; inicio < hasta; inicio += kDocumentosPorTanda)
        tandas.append({inicio, qMin(inicio + kDocumentosPorTanda, hasta)});
    return tandas;
}

// Where a header's columns stand, looked up once a statement at its first row
// in the order they are read.
struct CamposCabecera {
    explicit CamposCabecera(const TOrvQuery& consulta, int tipo_doc)
        : tipo(consulta.FieldIndex(QStringLiteral("tipo"))),
          codigo(consulta.FieldIndex(QStringLiteral("codigo"))),
          numero(consulta.FieldIndex(QStringLiteral("numero"))),
          cliente(consulta.FieldIndex(QStringLiteral("cliente"))),
          fecha(consulta.FieldIndex(QStringLiteral("fecha"))),
          moneda(consulta.FieldIndex(QStringLiteral("moneda"))),
          plazo(tipo_doc == kFactura ? consulta.FieldIndex(QStringLiteral("plazo")) : -1),
          transporte(tipo_doc == kFactura ? consulta.FieldIndex(QStringLiteral("transporte")) : -1)
    {
    }

    void copio(const Dataset& fila, TDocumento& documento) const
    {
        documento.tipo = fila.integerAt(tipo);
        documento.codigo = fila.integerAt(codigo);
        documento.numero = fila.stringAt(numero);
        documento.cliente = fila.stringAt(cliente);
        documento.fecha = fila.dateTimeAt(fecha);
        documento.moneda = fila.integerAt(moneda);
        if (plazo >= 0) {
            documento.plazo = fila.integerAt(plazo);
            documento.transporte = fila.stringAt(transporte);
        }
    }

    int tipo, codigo, numero, cliente, fecha, moneda, plazo, transporte;
};

// Where a kind's lines are and which of their columns are read: the document
// they belong to, the invoice line a note's line points at or an invoice's
// concept, the amount and the text (each looked up once a statement).
struct TablaLineas {
    QLatin1StringView tabla, documento, orden, factura, renglon, concepto, importe;
};
constexpr TablaLineas kLineasFactura{QLatin1StringView("C0000015"), QLatin1StringView("factura"),
                                     QLatin1StringView("renglon"), {}, {}, QLatin1StringView("concepto"),
                                     QLatin1StringView("importe")};
constexpr TablaLineas kLineasNota{QLatin1StringView("C0000023"), QLatin1StringView("contado"),
                                  QLatin1StringView("item"), QLatin1StringView("factura"),
                                  QLatin1StringView("ren_factura"), {}, QLatin1StringView("valor")};

// A column's position, or -1 for a column the kind does not read.
int posicion(const TOrvQuery& consulta, QLatin1StringView columna)
{
    return columna.isEmpty() ? -1 : consulta.FieldIndex(columna);
}

qint64 clave_linea(int factura, int renglon)
{
    return (qint64(factura) << 32) | quint32(renglon);
}

// The first document from desde on whose code is not below codigo.
int busco_documento(const TDocumentos& documentos, int desde, int hasta, int codigo)
{
    while (desde < hasta && documentos.get_item(desde)->codigo < codigo)
        ++desde;
    return desde;
}

// Gives the pulse at the first row and then once every kFilasPorPulso rows:
// it reads a clock, and that many rows take a few microseconds.
class TPulsoFilas {
public:
    explicit TPulsoFilas(const TRitmo& ritmo) : ritmo_(ritmo) {}

    void fila()
    {
        if (filas_++ % kFilasPorPulso == 0)
            ritmo_.pulsa();
    }

private:
    static constexpr unsigned kFilasPorPulso = 64;
    const TRitmo& ritmo_;
    unsigned filas_ = 0;
};

// The concepts of the lines of one kind's documents, taken as each line is
// made, so that nothing walks the lines again: each document's range in
// conceptos, counted from the kind's first document; documents of one code
// share theirs.
struct TConceptosLineas {
    TConceptosLineas(int primero, int documentos) : primero(primero), rangos(documentos) {}

    std::span<const int> de(int documento) const
    {
        const auto [inicio, fin] = rangos[documento - primero];
        return {conceptos.constData() + inicio, std::size_t(fin - inicio)};
    }

    int primero;
    QList<int> conceptos;
    QVector<std::pair<qsizetype, qsizetype>> rangos;
};

// The lines of the documents from desde up to hasta (one set, in code order)
// in one statement, in the same order, each given to every document of its
// code. A note's line takes its concept from conceptos_notas.
void cargo_lineas(TDocumentos& documentos, int desde, int hasta, TOrvQuery& consulta, const TablaLineas& tabla,
                  const QHash<qint64, int>& conceptos_notas, TConceptosLineas& leidos, TPulsoFilas& pulso)
{
    consulta.preparo({QStringLiteral("select * from ") + tabla.tabla + QStringLiteral(" where "),
                      condicion_documentos(documentos, desde, hasta, tabla.documento),
                      QStringLiteral("order by ") + tabla.documento + QStringLiteral(", ") + tabla.orden});
    consulta.setActive(true);
    if (consulta.Eof())
        return;
    const int documento = posicion(consulta, tabla.documento);
    const int factura = posicion(consulta, tabla.factura);
    const int renglon = posicion(consulta, tabla.renglon);
    const int concepto = posicion(consulta, tabla.concepto);
    const int importe = posicion(consulta, tabla.importe);
    const int descripcion = consulta.FieldIndex(QStringLiteral("descripcion"));
    Dataset& fila = *consulta.dataset();
    int actual = desde;
    // The documents of the code read last: [actual, siguiente).
    int siguiente = desde;
    for (; !fila.Eof(); fila.Next()) {
        const int codigo = fila.integerAt(documento);
        if (actual == siguiente || documentos.get_item(actual)->codigo != codigo) {
            actual = busco_documento(documentos, siguiente, hasta, codigo);
            siguiente = actual;
            while (siguiente < hasta && documentos.get_item(siguiente)->codigo == codigo)
                ++siguiente;
            for (int i = actual; i < siguiente; ++i)
                leidos.rangos[i - leidos.primero] = {leidos.conceptos.size(), leidos.conceptos.size()};
        }
        if (actual == siguiente) {
            pulso.fila();
            continue;
        }
        const int concepto_linea = concepto >= 0 ? fila.integerAt(concepto)
                                                 : conceptos_notas.value(clave_linea(fila.integerAt(factura), fila.integerAt(renglon)));
        const double importe_linea = fila.floatAt(importe);
        const QString descripcion_linea = fila.stringAt(descripcion);
        for (int i = actual; i < siguiente; ++i) {
            TLineaDocumento* linea = documentos.get_item(i)->lineas.add();
            linea->concepto = concepto_linea;
            linea->importe = importe_linea;
            linea->descripcion = descripcion_linea;
            ++leidos.rangos[i - leidos.primero].second;
        }
        leidos.conceptos.append(concepto_linea);
        pulso.fila();
    }
}

// The concept of each invoice line that a note line of the documents from
// desde up to hasta points at, in one statement; a note line pointing at none
// takes 0.
QHash<qint64, int> conceptos_notas(TOrvQuery& consulta, const TDocumentos& documentos, int desde, int hasta,
                                   TPulsoFilas& pulso)
{
    consulta.preparo({QStringLiteral("select l.factura, l.renglon, l.concepto from C0000015 l, C0000023 n where "),
                      QStringLiteral("l.factura=coalesce(n.factura, 0) and l.renglon=coalesce(n.ren_factura, 0)"),
                      QStringLiteral("and ") + condicion_documentos(documentos, desde, hasta, QLatin1StringView("n.contado"))});
    consulta.setActive(true);
    QHash<qint64, int> conceptos;
    if (consulta.Eof())
        return conceptos;
    const int factura = consulta.FieldIndex(QStringLiteral("factura"));
    const int renglon = consulta.FieldIndex(QStringLiteral("renglon"));
    const int concepto = consulta.FieldIndex(QStringLiteral("concepto"));
    Dataset& fila = *consulta.dataset();
    for (; !fila.Eof(); fila.Next()) {
        // The first row of an invoice line wins, as in its own lookup.
        const qint64 clave = clave_linea(fila.integerAt(factura), fila.integerAt(renglon));
        if (!conceptos.contains(clave))
            conceptos.insert(clave, fila.integerAt(concepto));
        pulso.fila();
    }
    return conceptos;
}
}  // namespace

// A search replaces the documents and errors of the last one: nothing of it stays.
void TModeloLumo::busco(TDateTime desde, TDateTime hasta, bool facturas, bool notas, TCodigosComando& codigos,
                        const TRitmo& ritmo)
{
    nro_id = 0;
    documentos.Clear();
    if (facturas)
        cargo_facturas(desde, hasta, codigos, ritmo);
    if (notas)
        cargo_notas(desde, hasta, codigos, ritmo);
}

void TModeloLumo::cargo_facturas(TDateTime desde, TDateTime hasta, TCodigosComando& codigos, const TRitmo& ritmo)
{
    recorro_documentos(kFactura, desde, hasta, codigos, ritmo);
}

void TModeloLumo::cargo_notas(TDateTime desde, TDateTime hasta, TCodigosComando& codigos, const TRitmo& ritmo)
{
    recorro_documentos(kNota, desde, hasta, codigos, ritmo);
}

// The headers, then the lines of all of them in one statement, then the codes
// of each document in order. A document whose loading fails leaves the
// collection: a half-loaded document must never be listed as ready to export.
void TModeloLumo::recorro_documentos(int tipo_doc, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                                     const TRitmo& ritmo)
{
    ritmo.avanza(0);
    int ultimo_avance = 0;
    const int primero = documentos.Count();
    int completos = primero;
    TPulsoFilas pulso(ritmo);
    try {
        const QString tabla = tabla_documento(tipo_doc);
        const QStringList condiciones = condiciones_seleccion(*cons, desde, hasta);
        cons->preparo(lineas_seleccion(tabla, condiciones));
        cons->setActive(true);
        // The customers' names, taken while each header is at hand.
        QStringList clientes;
        if (!cons->Eof()) {
            const CamposCabecera campos(*cons, tipo_doc);
            Dataset& fila = *cons->dataset();
            for (; !fila.Eof(); fila.Next()) {
                TDocumento* documento = documentos.add();
                documento->tipo_doc = tipo_doc;
                campos.copio(fila, *documento);
                clientes << documento->cliente;
                pulso.fila();
            }
        }
        // Every header is read: they are the total the progress counts.
        const int total = documentos.Count() - primero;
        TConceptosLineas lineas(primero, total);
        for (const auto& [inicio, fin] : tandas_lineas(documentos, primero, documentos.Count())) {
            if (tipo_doc == kFactura)
                cargo_lineas(documentos, inicio, fin, *cons1, kLineasFactura, {}, lineas, pulso);
            else
                cargo_lineas(documentos, inicio, fin, *cons1, kLineasNota,
                             conceptos_notas(*contables.cons2, documentos, inicio, fin, pulso), lineas, pulso);
        }

        const QVector<int> posiciones = codigos.leo_clientes(clientes);
        codigos.leo_conceptos(lineas.conceptos);

        for (; completos < documentos.Count(); ++completos) {
            TDocumento& documento = *documentos.get_item(completos);
            const int posicion = posiciones[completos - primero];
            // The documents of a customer share one text of its name: less to
            // keep and to free, and the export's lookups of it stay in cache.
            documento.cliente = codigos.nombre_cliente(posicion);
            verifico_documento(documento, codigos.cliente(posicion).codigo_contable, lineas.de(completos), codigos);
            // The bar takes each value once; the window's messages still run between them.
            const int avance = int(qint64(completos - primero + 1) * 100 / total);
            if (avance != ultimo_avance) {
                ritmo.avanza(avance);
                ultimo_avance = avance;
            } else {
                pulso.fila();
            }
        }
    } catch (const std::exception&) {
        while (documentos.Count() > completos)
            documentos.Delete(documentos.Count() - 1);
        throw;
    }
}

// The customer's error comes before the document type's, then the lines' in
// their order. A code is missing by the same rule the export checks, so a
// listed document is never one the export refuses. A customer whose name
// cannot be looked up has no code to add: its error says why, the NUL shown.
void TModeloLumo::verifico_documento(TDocumento& documento, const QString& codigo_cliente,
                                     std::span<const int> conceptos, TCodigosComando& codigos)
{
    const TextoRechazado rechazo = codigos.cliente_rechazado(documento.cliente);
    if (rechazo == TextoRechazado::Nulo)
        agrego_error(documento, kErrorDato,
                     QStringLiteral("El nombre del cliente tiene un caracter nulo: ")
                         + QString(documento.cliente).replace(QChar(0), QLatin1String("\\0")));
    else if (rechazo == TextoRechazado::Suplementarios)
        agrego_error(documento, kErrorDato,
                     QStringLiteral("El nombre del cliente tiene caracteres que la base de datos no recibe intactos: ")
                         + documento.cliente);
    else if (falta_codigo(codigo_cliente))
        agrego_error(documento, kErrorCliente, documento.cliente);
    if (falta_codigo(codigos.codigo_externo_tipo(documento.tipo)))
        agrego_error(documento, kErrorTipoDocumento,
                     QStringLiteral("No se definio codigo contable del Documento ") + codigos.nombre_tipo(documento.tipo));
    for (const int concepto : conceptos) {
        if (!falta_codigo(codigos.codigo_contable_concepto(concepto)))
            continue;
        const QString nombre = codigos.nombre_concepto(concepto);
        // An invoice names each uncoded concept once, a note once for every line that has it.
        if (documento.tipo_doc == kNota || !documento.errores.esta_error(kErrorConcepto, nombre))
            agrego_error(documento, kErrorConcepto, nombre);
    }
}

void TModeloLumo::agrego_error(TDocumento& documento, int tipo, const QString& nombre)
{
    TError* error = documento.errores.add();
    error->id = ++nro_id;
    error->tipo = tipo;
    error->nombre = nombre;
}
