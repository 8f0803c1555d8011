// "Buscar": the documents of a date range that are not exported yet, with
// their lines, and every accounting code found missing on the way.
#include "Unit1.h"
#include "ui_Unit1.h"

#include "Funciones.h"
#include "OrvQuery.h"
#include "dp_impresoras.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace {
// A date as the user typed it. A year of fewer than four digits is refused
// rather than read as a year of the first century.
bool leo_fecha(const QString& texto, TDateTime& fecha)
{
    const QString anio = texto.section(formatSettings().DateSeparator, -1).trimmed();
    return anio.size() >= 4 && TryStrToDate(texto, fecha);
}

// The first instant after the range, so that documents stamped with a time
// of day on the last day are selected too. The day after 31/12/9999 has no
// literal a database reads: that day ends at its last second instead.
TDateTime fin_del_rango(TDateTime hasta)
{
    const TDateTime ultimo_dia = EncodeDate(9999, 12, 31);
    return hasta < ultimo_dia ? hasta + 1 : ultimo_dia + 1 - 1.0 / 86400;
}

// The documents of a table that the search selects, in code order.
QStringList lineas_seleccion(const TOrvQuery& consulta, const QString& tabla, TDateTime desde, TDateTime hasta)
{
    return {QStringLiteral("select * from ") + tabla + QStringLiteral(" where "),
            QStringLiteral("(id_exportacion<=0 or id_exportacion is NULL)"),
            QStringLiteral("and fecha>=") + consulta.fecha_sql(desde),
            QStringLiteral("and fecha<") + consulta.fecha_sql(fin_del_rango(hasta)),
            QStringLiteral("and (anulada=0 or anulada is NULL)"),
            QStringLiteral("and codigo>0"),
            QStringLiteral("order by codigo")};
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
}  // namespace

void TForm1::BitBtn2Click()
{
    TDateTime desde = 0;
    TDateTime hasta = 0;
    // Checked before the collection is touched, so the list keeps mirroring it.
    if (!leo_fecha(ui->desde->text(), desde)) {
        mensaje_error(QStringLiteral("Fecha desde incorrecta"));
        return;
    }
    if (!leo_fecha(ui->hasta->text(), hasta)) {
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
    try {
        if (ui->facturas->isChecked())
            cargo_facturas(*ui->barra, desde, hasta);
        if (ui->notas->isChecked())
            cargo_notas(*ui->barra, desde, hasta);
    } catch (const std::exception& error) {
        // What was loaded stays, and is listed below like a complete search.
        mensaje_error(texto_error(error));
    }
    refresco_lista();
}

void TForm1::cargo_facturas(QProgressBar& barra, TDateTime desde, TDateTime hasta)
{
    recorro_documentos(barra, tabla_documento(kFactura), desde, hasta, &TForm1::cargo_factura);
}

void TForm1::cargo_notas(QProgressBar& barra, TDateTime desde, TDateTime hasta)
{
    recorro_documentos(barra, tabla_documento(kNota), desde, hasta, &TForm1::cargo_nota);
}

// A document whose loading fails leaves the collection: a half-loaded document
// must never be listed as ready to export.
void TForm1::recorro_documentos(QProgressBar& barra, const QString& tabla, TDateTime desde, TDateTime hasta,
                                void (TForm1::*cargo)(TDocumento&))
{
    barra.setValue(0);
    cons->preparo(lineas_seleccion(*cons, tabla, desde, hasta));
    cons->setActive(true);
    const int total = cons->RecordCount();
    int leidos = 0;
    while (!cons->Eof()) {
        try {
            (this->*cargo)(*documentos.add());
        } catch (const std::exception&) {
            documentos.Delete(documentos.Count() - 1);
            throw;
        }
        avanzo_barra(barra, ++leidos, total);
        cons->Next();
    }
}

void TForm1::cargo_factura(TDocumento& documento)
{
    documento.tipo_doc = kFactura;
    copio_cabecera(*cons, documento);
    documento.plazo = cons->FieldByName(QStringLiteral("plazo")).AsInteger();
    documento.transporte = cons->FieldByName(QStringLiteral("transporte")).AsString();
    verifico_cabecera(documento);

    cons1->preparo({QStringLiteral("select * from C0000015 where "),
                    QStringLiteral("factura=") + QString::number(documento.codigo),
                    QStringLiteral("order by renglon")});
    cons1->setActive(true);
    while (!cons1->Eof()) {
        TLineaDocumento* linea = documento.lineas.add();
        linea->concepto = cons1->FieldByName(QStringLiteral("concepto")).AsInteger();
        // An invoice names each uncoded concept once.
        if (falta_codigo(doy_codigo_contable_concepto(linea->concepto))) {
            const QString nombre = doy_nombre_concepto(linea->concepto);
            if (!documento.errores.esta_error(kErrorConcepto, nombre))
                agrego_error(documento, kErrorConcepto, nombre);
        }
        linea->importe = cons1->FieldByName(QStringLiteral("importe")).AsFloat();
        linea->descripcion = cons1->FieldByName(QStringLiteral("descripcion")).AsString();
        cons1->Next();
    }
}

void TForm1::cargo_nota(TDocumento& documento)
{
    documento.tipo_doc = kNota;
    copio_cabecera(*cons, documento);
    verifico_cabecera(documento);

    cons1->preparo({QStringLiteral("select * from C0000023 where "),
                    QStringLiteral("contado=") + QString::number(documento.codigo),
                    QStringLiteral("order by item")});
    cons1->setActive(true);
    while (!cons1->Eof()) {
        const int factura = cons1->FieldByName(QStringLiteral("factura")).AsInteger();
        const int renglon = cons1->FieldByName(QStringLiteral("ren_factura")).AsInteger();
        TLineaDocumento* linea = documento.lineas.add();
        linea->concepto = doy_concepto_linea_factura(factura, renglon);
        // A note names an uncoded concept once for every line that has it.
        if (falta_codigo(doy_codigo_contable_concepto(linea->concepto)))
            agrego_error(documento, kErrorConcepto, doy_nombre_concepto(linea->concepto));
        linea->importe = cons1->FieldByName(QStringLiteral("valor")).AsFloat();
        linea->descripcion = cons1->FieldByName(QStringLiteral("descripcion")).AsString();
        cons1->Next();
    }
}

// The customer's error comes before the document type's.
void TForm1::verifico_cabecera(TDocumento& documento)
{
    if (falta_codigo(doy_codigo_contable_cliente(documento.cliente)))
        agrego_error(documento, kErrorCliente, documento.cliente);
    if (_impresoras->doy_codigo_externo_por_tipo(documento.tipo).isEmpty())
        agrego_error(documento, kErrorTipoDocumento,
                     QStringLiteral("No se definio codigo contable del Documento ")
                         + _impresoras->doy_nombre_por_tipo(documento.tipo));
}

void TForm1::agrego_error(TDocumento& documento, int tipo, const QString& nombre)
{
    TError* error = documento.errores.add();
    error->id = ++nro_id;
    error->tipo = tipo;
    error->nombre = nombre;
}

void TForm1::avanzo_barra(QProgressBar& barra, int leidos, int total)
{
    barra.setValue(int(qint64(leidos) * 100 / qMax(total, leidos)));
    update();
    QCoreApplication::processEvents();
}

void TForm1::habilito_comandos(bool habilitados)
{
    ui->Panel6->setEnabled(habilitados);
    ui->docs->setEnabled(habilitados);
    ui->Panel1->setEnabled(habilitados);
    ui->VerErrores1->setEnabled(habilitados);
    ui->ModificarCodigo1->setEnabled(habilitados);
}
