// "Buscar": the documents of a date range that are not exported yet, with
// their lines, and every accounting code found missing on the way.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "Funciones.h"
#include "OrvQuery.h"
#include "CodigosComando.h"
#include "EventPacer.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>

namespace {
// A code that holds nothing but blanks or control characters is missing.
bool falta_codigo(const QString& codigo)
{
    return std::all_of(codigo.begin(), codigo.end(), [](QChar c) { return c.unicode() <= 32; });
}

// What makes a document of a table part of the search: not exported, in the
// range, not annulled, with a code.
QStringList condiciones_seleccion(const TOrvQuery& consulta, TDateTime desde, TDateTime hasta)
{
    return {QStringLiteral("(id_exportacion<=0 or id_exportacion is NULL)"),
            QStringLiteral("and fecha>=") + consulta.fecha_sql(desde),
            QStringLiteral("and fecha<=") + consulta.fecha_sql(hasta),
            QStringLiteral("and (anulada=0 or anulada is NULL)"),
            QStringLiteral("and codigo>0")};
}

// The documents of a table that the search selects, in code order.
QStringList lineas_seleccion(const QString& tabla, const QStringList& condiciones)
{
    return QStringList{QStringLiteral("select * from ") + tabla + QStringLiteral(" where ")} + condiciones
           + QStringList{QStringLiteral("order by codigo")};
}

// The codes of the selected documents of a table, as a sub-select.
QStringList codigos_seleccion(const QString& tabla, const QStringList& condiciones)
{
    QStringList lineas = QStringList{QStringLiteral("(select codigo from ") + tabla + QStringLiteral(" where ")} + condiciones;
    lineas.last() += QLatin1Char(')');
    return lineas;
}

void copio_cabecera(const TOrvQuery& consulta, TDocumento& documento)
{
    documento.tipo = consulta.FieldByName(QStringLiteral("tipo")).AsInteger();
    documento.codigo = consulta.FieldByName(QStringLiteral("codigo")).AsInteger();
    documento.numero = consulta.FieldByName(QStringLiteral("numero")).AsString();
    documento.cliente = consulta.FieldByName(QStringLiteral("cliente")).AsString();
    documento.fecha = consulta.FieldByName(QStringLiteral("fecha")).AsDateTime();
    documento.moneda = consulta.FieldByName(QStringLiteral("moneda")).AsInteger();
}

qint64 clave_linea(int factura, int renglon)
{
    return (qint64(factura) << 32) | quint32(renglon);
}
}  // namespace

void TForm1::BitBtn2Click()
{
    TDateTime desde = 0;
    TDateTime hasta = 0;
    // Checked before the collection is touched, so the list keeps mirroring it.
    if (!TryStrToDate(ui->desde->text(), desde)) {
        mensaje_error(QStringLiteral("Fecha desde incorrecta"));
        return;
    }
    if (!TryStrToDate(ui->hasta->text(), hasta)) {
        mensaje_error(QStringLiteral("Fecha hasta incorrecta"));
        return;
    }

    // Window messages run during the search; no other command may touch the
    // collection it is filling.
    habilito_comandos(false);
    ui->barra->show();
    const auto al_salir = qScopeGuard([this] {
        ui->barra->hide();
        habilito_comandos(true);
    });

    nro_id = 0;
    documentos.Clear();
    TCodigosComando codigos(*this, TCodigosComando::Clientes::SoloCodigo);
    try {
        EventPacer ritmo(ui->barra);
        if (ui->facturas->isChecked())
            cargo_facturas(*ui->barra, desde, hasta, codigos, ritmo);
        if (ui->notas->isChecked())
            cargo_notas(*ui->barra, desde, hasta, codigos, ritmo);
    } catch (const std::exception& error) {
        // What was loaded stays, and is listed below like a complete search.
        mensaje_error(texto_error(error));
    }
    refresco_lista(codigos);
}

void TForm1::cargo_facturas(QProgressBar& barra, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                            EventPacer& ritmo)
{
    recorro_documentos(barra, kFactura, desde, hasta, codigos, ritmo);
}

void TForm1::cargo_notas(QProgressBar& barra, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                         EventPacer& ritmo)
{
    recorro_documentos(barra, kNota, desde, hasta, codigos, ritmo);
}

// The headers, then the lines of all of them in one statement, then the codes
// of each document in order. A document whose loading fails leaves the
// collection: a half-loaded document must never be listed as ready to export.
void TForm1::recorro_documentos(QProgressBar& barra, int tipo_doc, TDateTime desde, TDateTime hasta,
                                TCodigosComando& codigos, EventPacer& ritmo)
{
    barra.setValue(0);
    const int primero = documentos.Count();
    int completos = primero;
    try {
        const QString tabla = tabla_documento(tipo_doc);
        const QStringList condiciones = condiciones_seleccion(*cons, desde, hasta);
        cons->preparo(lineas_seleccion(tabla, condiciones));
        cons->setActive(true);
        const int total = cons->RecordCount();
        while (!cons->Eof()) {
            cargo_cabecera(*documentos.add(), tipo_doc);
            ritmo.pulse();
            cons->Next();
        }
        if (tipo_doc == kFactura)
            cargo_lineas_facturas(primero, codigos_seleccion(tabla, condiciones), ritmo);
        else
            cargo_lineas_notas(primero, codigos_seleccion(tabla, condiciones), ritmo);

        QStringList clientes;
        for (int i = primero; i < documentos.Count(); ++i)
            clientes << documentos.get_item(i)->cliente;
        codigos.leo_clientes(clientes);

        for (; completos < documentos.Count(); ++completos) {
            verifico_documento(*documentos.get_item(completos), codigos);
            avanzo_barra(ritmo, completos - primero + 1, total);
        }
    } catch (const std::exception&) {
        while (documentos.Count() > completos)
            documentos.Delete(documentos.Count() - 1);
        throw;
    }
}

void TForm1::cargo_cabecera(TDocumento& documento, int tipo_doc)
{
    documento.tipo_doc = tipo_doc;
    copio_cabecera(*cons, documento);
    if (tipo_doc == kFactura) {
        documento.plazo = cons->FieldByName(QStringLiteral("plazo")).AsInteger();
        documento.transporte = cons->FieldByName(QStringLiteral("transporte")).AsString();
    }
}

// The documents from primero on are in code order, and so are their lines: both
// are walked side by side.
void TForm1::cargo_lineas_facturas(int primero, const QStringList& seleccion, EventPacer& ritmo)
{
    cons1->preparo(QStringList{QStringLiteral("select * from C0000015 where "), QStringLiteral("factura in ")}
                   + seleccion + QStringList{QStringLiteral("order by factura, renglon")});
    cons1->setActive(true);
    int actual = primero;
    while (!cons1->Eof()) {
        const int factura = cons1->FieldByName(QStringLiteral("factura")).AsInteger();
        actual = busco_documento(actual, factura);
        for (int i = actual; i < documentos.Count() && documentos.get_item(i)->codigo == factura; ++i) {
            TLineaDocumento* linea = documentos.get_item(i)->lineas.add();
            linea->concepto = cons1->FieldByName(QStringLiteral("concepto")).AsInteger();
            linea->importe = cons1->FieldByName(QStringLiteral("importe")).AsFloat();
            linea->descripcion = cons1->FieldByName(QStringLiteral("descripcion")).AsString();
        }
        ritmo.pulse();
        cons1->Next();
    }
}

// A note line takes the concept of the invoice line it points at (0 when there
// is none): those concepts come first, in one statement.
void TForm1::cargo_lineas_notas(int primero, const QStringList& seleccion, EventPacer& ritmo)
{
    cons2->preparo(QStringList{QStringLiteral("select l.factura, l.renglon, l.concepto from C0000015 l, C0000023 n where "),
                               QStringLiteral("l.factura=coalesce(n.factura, 0) and l.renglon=coalesce(n.ren_factura, 0)"),
                               QStringLiteral("and n.contado in ")}
                   + seleccion);
    cons2->setActive(true);
    QHash<qint64, int> conceptos;
    while (!cons2->Eof()) {
        conceptos.insert(clave_linea(cons2->FieldByName(QStringLiteral("factura")).AsInteger(),
                                     cons2->FieldByName(QStringLiteral("renglon")).AsInteger()),
                         cons2->FieldByName(QStringLiteral("concepto")).AsInteger());
        ritmo.pulse();
        cons2->Next();
    }

    cons1->preparo(QStringList{QStringLiteral("select * from C0000023 where "), QStringLiteral("contado in ")}
                   + seleccion + QStringList{QStringLiteral("order by contado, item")});
    cons1->setActive(true);
    int actual = primero;
    while (!cons1->Eof()) {
        const int contado = cons1->FieldByName(QStringLiteral("contado")).AsInteger();
        actual = busco_documento(actual, contado);
        for (int i = actual; i < documentos.Count() && documentos.get_item(i)->codigo == contado; ++i) {
            TLineaDocumento* linea = documentos.get_item(i)->lineas.add();
            linea->concepto = conceptos.value(clave_linea(cons1->FieldByName(QStringLiteral("factura")).AsInteger(),
                                                          cons1->FieldByName(QStringLiteral("ren_factura")).AsInteger()));
            linea->importe = cons1->FieldByName(QStringLiteral("valor")).AsFloat();
            linea->descripcion = cons1->FieldByName(QStringLiteral("descripcion")).AsString();
        }
        ritmo.pulse();
        cons1->Next();
    }
}

// The first document from desde on whose code is not below codigo.
int TForm1::busco_documento(int desde, int codigo) const
{
    while (desde < documentos.Count() && documentos.get_item(desde)->codigo < codigo)
        ++desde;
    return desde;
}

// The customer's error comes before the document type's, then the lines' in
// their order.
void TForm1::verifico_documento(TDocumento& documento, TCodigosComando& codigos)
{
    if (falta_codigo(codigos.codigo_contable_cliente(documento.cliente)))
        agrego_error(documento, kErrorCliente, documento.cliente);
    if (codigos.codigo_externo_tipo(documento.tipo).isEmpty())
        agrego_error(documento, kErrorTipoDocumento,
                     QStringLiteral("No se definio codigo contable del Documento ") + codigos.nombre_tipo(documento.tipo));
    for (int i = 0; i < documento.lineas.Count(); ++i) {
        const int concepto = documento.lineas.get_item(i)->concepto;
        if (!falta_codigo(codigos.codigo_contable_concepto(concepto)))
            continue;
        const QString nombre = codigos.nombre_concepto(concepto);
        // An invoice names each uncoded concept once, a note once for every line that has it.
        if (documento.tipo_doc == kNota || !documento.errores.esta_error(kErrorConcepto, nombre))
            agrego_error(documento, kErrorConcepto, nombre);
    }
}

void TForm1::agrego_error(TDocumento& documento, int tipo, const QString& nombre)
{
    TError* error = documento.errores.add();
    error->id = ++nro_id;
    error->tipo = tipo;
    error->nombre = nombre;
}

void TForm1::avanzo_barra(EventPacer& ritmo, int leidos, int total)
{
    ritmo.progress(int(qint64(leidos) * 100 / qMax(total, leidos)));
}

void TForm1::habilito_comandos(bool habilitados)
{
    ui->Panel6->setEnabled(habilitados);
    ui->docs->setEnabled(habilitados);
    ui->Panel1->setEnabled(habilitados);
    ui->VerErrores1->setEnabled(habilitados);
    ui->ModificarCodigo1->setEnabled(habilitados);
}
