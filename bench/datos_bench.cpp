/*
 * Builds fixed benchmark rows for the invoicing and warehouse tables, and saves, restores and
 * lists the documents' export marks. filas_bench derives each value from the row index through
 * modulo tests, so the same invoice count gives the same data. That data includes quotes,
 * backslashes, accented and overlong texts, NULL or blank codes, customers with no warehouse row,
 * unknown concepts and lines, dates at the edges of 2024 and negative amounts. Each FilasTabla
 * pairs a table name, sometimes with its column list, with ready SQL value tuples. guardo_marcas
 * copies id_exportacion from both document tables into bench_marcas, restauro_marcas writes those
 * values back, and marcas lists the marks in a fixed order.
 */
#include "datos_bench.h"

#include "OrvQuery.h"

#include <QDate>
#include <QDateTime>

namespace {
// Customers run 0..999; documents pick one as f*7 or n*11 modulo this count.
constexpr int kClientes = 1000;
constexpr int kConceptos = 50;
// Invoice lines are numbered 1..4, and note items point at a line in that range except for the
// deliberate 9.
constexpr int kLineasPorFactura = 4;
constexpr int kNotasPorFactura = 5;  // one note per five invoices

// This text is inserted unquoted, so the tuple holds SQL NULL rather than a string.
const QString kNulo = QStringLiteral("NULL");

QString nombre_cliente(int c)
{
    // One customer in fifty gets an apostrophe and ampersand, one a path with backslashes, and one
    // a long accented name; c=7, 57, 107 all take the first.
    switch (c % 50) {
    case 7: return QStringLiteral("O'NEILL & HIJOS %1").arg(c);
    case 13: return QStringLiteral("DEPOSITO C:\\ALMACEN\\%1").arg(c);
    case 21: return QStringLiteral("MUÑOZ Y CÍA. DISTRIBUIDORA DEL ESTE SOCIEDAD ANÓNIMA %1").arg(c);
    default: return QStringLiteral("CLIENTE %1").arg(c);
    }
}

// Some customers the documents name have no warehouse row at all.
bool cliente_en_deposito(int c)
{
    // c=5, 42, 79 and so on have no warehouse row, since each leaves 5 when divided by 37.
    return c % 37 != 5;
}

QString codigo_contable_cliente(const TOrvQuery& consulta, int c)
{
    // The NULL test comes before the blank one, so a customer meeting both gets NULL.
    if (c % 41 == 3)
        return kNulo;
    if (c % 43 == 4)
        return consulta.StrQuoted(QStringLiteral("   "));
    return consulta.StrQuoted(QStringLiteral("4.1.%1").arg(c));
}

QString codigo_concepto(const TOrvQuery& consulta, int concepto)
{
    // Concept 50 has a NULL code and concept 25 a two-space code; concepto_linea yields 1..50, so
    // both are used.
    if (concepto == kConceptos)
        return kNulo;
    if (concepto == 25)
        return consulta.StrQuoted(QStringLiteral("  "));
    return consulta.StrQuoted(QStringLiteral("5.1.%1").arg(concepto));
}

QString nombre_concepto(int concepto)
{
    switch (concepto % 10) {
    case 3: return QStringLiteral("FLETE 'EXPRESS' %1").arg(concepto);
    case 6: return QStringLiteral("SERVICIO C:\\TEMP %1").arg(concepto);
    default: return QStringLiteral("CONCEPTO %1").arg(concepto);
    }
}

// Mostly inside 2024 at some hour; a few just outside either end, and some on
// the last day itself, which the range takes only at midnight.
QString fecha(int d)
{
    // d%366 keeps the day inside leap-year 2024, and d*7919 mod 86400 scatters the second of the
    // day; d=1 gives 2024-01-02 at 7919 s, which is 02:11:59.
    QDateTime momento(QDate(2024, 1, 1).addDays(d % 366), QTime(0, 0).addSecs((d * 7919) % 86400));
    // The overrides are tested in order, so a d divisible by both 97 and 89 takes the 2023 date.
    if (d % 97 == 0)
        momento = QDateTime(QDate(2023, 12, 31), QTime(23, 0));
    else if (d % 89 == 0)
        momento = QDateTime(QDate(2024, 12, 31), QTime(8, 0));
    else if (d % 83 == 0)
        momento = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    // Doubled quotes in a Qt date format emit one literal quote, so the result is already a quoted
    // SQL literal.
    return momento.toString(QStringLiteral("''yyyy-MM-dd HH:mm:ss''"));
}

QString moneda(int d)
{
    // 858 fills three of the six slots, so half the documents use it.
    static const int monedas[] = {858, 858, 858, 840, 978, 986};
    return QString::number(monedas[d % 6]);
}

QString anulada(int d)
{
    // 19 is tested first, so d=437 (19*23) gets 1 rather than NULL.
    return d % 19 == 0 ? QStringLiteral("1") : d % 23 == 0 ? kNulo : QStringLiteral("0");
}

QString marca_inicial(int d)
{
    // The tests run in order, so d=143 (13*11) gets 5.
    return d % 13 == 0   ? QStringLiteral("5")
           : d % 11 == 0 ? kNulo
           : d % 17 == 0 ? QStringLiteral("-1")
                         : QStringLiteral("0");
}

QString numero(const TOrvQuery& consulta, int d)
{
    // d=29 gives 'A-29', d=31 gives ' 0031', and a d divisible by both 29 and 31 takes the first
    // form.
    if (d % 29 == 0)
        return consulta.StrQuoted(QStringLiteral("A-%1").arg(d));
    if (d % 31 == 0)
        return consulta.StrQuoted(QStringLiteral(" 00%1").arg(d));
    return consulta.StrQuoted(QString::number(d));
}

int tipo_factura(int f)
{
    // 904 has an empty cod_ext, and 905 is not among tipos_documento's rows; every third remaining
    // invoice is 903.
    return f % 53 == 0 ? 904 : f % 59 == 0 ? 905 : f % 3 == 0 ? 903 : 901;
}

QString transporte(const TOrvQuery& consulta, int f)
{
    // Every seventh invoice has NULL, so f=35 gets NULL rather than the long text.
    if (f % 7 == 0)
        return kNulo;
    if (f % 5 == 0)
        return consulta.StrQuoted(
            QStringLiteral("CAMIÓN REFRIGERADO MATRÍCULA SBA %1, CHOFER JOSÉ 'PEPE' PÉREZ, RUTA 5 KM 23, ").arg(f)
            + QStringLiteral("ENTREGA EN DEPÓSITO C:\\PLANTA NORTE ANTES DE LAS 18 HS, LLAMAR AL LLEGAR"));
    return consulta.StrQuoted(QStringLiteral("CAMION %1").arg(f));
}

int concepto_linea(int f, int r)
{
    if (f % 211 == 0 && r == 2)
        return 999;  // a concept the suite does not have
    return 1 + (f * 3 + r * 7) % kConceptos;
}

QString descripcion(const TOrvQuery& consulta, int d, int r)
{
    if (r == 1 && d % 8 == 0)
        return consulta.StrQuoted(QStringLiteral("DESCRIPCIÓN DEL RENGLÓN %1 CON 'COMILLAS' Y BARRA \\ INVERTIDA, ").arg(d)
                                  + QStringLiteral("QUE PASA DE CUARENTA"));
    return consulta.StrQuoted(QStringLiteral("RENGLON %1 DEL DOCUMENTO %2").arg(r).arg(d));
}

QString importe(int d, int r)
{
    // The amount is (d*37+r*11) mod 100000 in hundredths plus r/8; d=1, r=1 gives
    // 0.48+0.125=0.605.
    const double valor = ((d * 37 + r * 11) % 100000) / 100.0 + r * 0.125;
    return QString::number(r == 4 && d % 9 == 0 ? -valor : valor, 'f', 3);
}

FilasTabla tipos_documento(const TOrvQuery& consulta)
{
    return {QStringLiteral("IMPR0005 (codigo, nombre, tipo, cod_ext)"),
            {QStringLiteral("(901, 'FACTURA', 'F', 'FA')"), QStringLiteral("(902, 'NOTA DE CREDITO', 'N', 'NC')"),
             QStringLiteral("(903, 'FACTURA EXPORTACION', 'F', 'FEX')"),
             QStringLiteral("(904, ") + consulta.StrQuoted(QStringLiteral("FACTURA 'MANUAL'")) + QStringLiteral(", 'F', '')")}};
}

// Currency 986 and customer document type 4 have no code: their fields stay blank.
FilasTabla monedas()
{
    return {QStringLiteral("explumomon"), {QStringLiteral("(858, 'UYU')"), QStringLiteral("(840, 'USD')"),
                                           QStringLiteral("(978, 'EUR')")}};
}

FilasTabla tipos_documento_cliente()
{
    return {QStringLiteral("explumotdoc"), {QStringLiteral("(2, 'RUT')"), QStringLiteral("(3, 'CI')")}};
}

FilasTabla clientes(const TOrvQuery& consulta)
{
    // This table alone is qualified with the bench_depo schema.
    FilasTabla tabla{QStringLiteral("bench_depo.DUA00004"), {}};
    for (int c = 0; c < kClientes; ++c) {
        if (!cliente_en_deposito(c))
            continue;
        const QString ciudad = c % 9 == 0 ? QStringLiteral("SAN JOSÉ DE CARRASCO, CANELONES") : QStringLiteral("MONTEVIDEO");
        const QString direccion = c % 6 == 0 ? QStringLiteral("AV. GRAL. JOSÉ GERVASIO ARTIGAS 1234 BIS, APTO. %1").arg(c)
                                             : QStringLiteral("AV. 18 DE JULIO %1").arg(c);
        // The customer code is 100000+c, and the last column cycles 2, 3, 4; 4 has no row in
        // explumotdoc.
        tabla.filas << QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                           .arg(consulta.StrQuoted(QString::number(100000 + c)), consulta.StrQuoted(nombre_cliente(c)),
                                codigo_contable_cliente(consulta, c), consulta.StrQuoted(ciudad),
                                consulta.StrQuoted(direccion), QString::number(2 + c % 3));
    }
    return tabla;
}

FilasTabla conceptos(const TOrvQuery& consulta)
{
    FilasTabla tabla{QStringLiteral("C0000010"), {}};
    for (int c = 1; c <= kConceptos; ++c)
        tabla.filas << QStringLiteral("(%1, %2, %3)")
                           .arg(QString::number(c), consulta.StrQuoted(nombre_concepto(c)), codigo_concepto(consulta, c));
    return tabla;
}
}  // namespace

QList<FilasTabla> filas_bench(const TOrvQuery& consulta, int facturas)
{
    FilasTabla cabeceras{QStringLiteral("C1000014"), {}};
    FilasTabla lineas{QStringLiteral("C0000015"), {}};
    for (int f = 1; f <= facturas; ++f) {
        // %10 is filled by the chained .arg with the initial mark; the customer index f*7 % 1000
        // sometimes lands on a customer with no warehouse row.
        cabeceras.filas << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                               .arg(QString::number(f), QString::number(tipo_factura(f)), numero(consulta, f),
                                    consulta.StrQuoted(nombre_cliente(f * 7 % kClientes)), fecha(f), moneda(f),
                                    QString::number(f % 4 * 30), transporte(consulta, f), anulada(f))
                               .arg(marca_inicial(f));
        for (int r = 1; r <= kLineasPorFactura; ++r)
            lineas.filas << QStringLiteral("(%1, %2, %3, %4, %5)")
                                .arg(QString::number(f), QString::number(r), QString::number(concepto_linea(f, r)),
                                     importe(f, r), descripcion(consulta, f, r));
    }

    FilasTabla notas{QStringLiteral("C0000022"), {}};
    FilasTabla items{QStringLiteral("C0000023"), {}};
    // Integer division gives facturas/5 notes, so 12 invoices give 2 notes and fewer than 5 give
    // none.
    for (int n = 1; n <= facturas / kNotasPorFactura; ++n) {
        notas.filas << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8)")
                           .arg(QString::number(n), QString::number(n % 47 == 0 ? 905 : 902), numero(consulta, n),
                                consulta.StrQuoted(nombre_cliente(n * 11 % kClientes)), fecha(n * 3), moneda(n),
                                anulada(n * 2), marca_inicial(n * 3));
        // Each note has 1 to 3 items; n=1 gives 2.
        for (int i = 1; i <= 1 + n % 3; ++i) {
            // Now and then a note points at an invoice line that does not exist.
            const int renglon = n % 61 == 0 && i == 1 ? 9 : 1 + (n + i) % kLineasPorFactura;
            // (n*5+i) % facturas + 1 always names an invoice in 1..facturas.
            items.filas << QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                               .arg(QString::number(n), QString::number(i), QString::number((n * 5 + i) % facturas + 1),
                                    QString::number(renglon), importe(n, i), descripcion(consulta, n, i));
        }
    }
    return {tipos_documento(consulta), monedas(), tipos_documento_cliente(), clientes(consulta), conceptos(consulta), cabeceras, lineas, notas, items};
}

void ejecuto(TOrvQuery& consulta, const QString& sentencia)
{
    // Deactivating first closes any open result before the text is replaced.
    consulta.setActive(false);
    consulta.SQL().Clear();
    consulta.SQL().Add(sentencia);
    consulta.ExecSQL();
}

void guardo_marcas(TOrvQuery& consulta)
{
    ejecuto(consulta, QStringLiteral("drop table if exists bench_marcas"));
    // 'F' and 'N' tell the two document tables apart, because both number their codigo from 1.
    ejecuto(consulta, QStringLiteral("create table bench_marcas as "
                                     "select 'F' as tabla, codigo, id_exportacion from C1000014 "
                                     "union all select 'N', codigo, id_exportacion from C0000022"));
}

void restauro_marcas(TOrvQuery& consulta)
{
    // This uses MySQL's multi-table update, joining each document to its saved mark by table
    // letter and codigo.
    ejecuto(consulta, QStringLiteral("update C1000014 d, bench_marcas m set d.id_exportacion=m.id_exportacion "
                                     "where m.tabla='F' and m.codigo=d.codigo"));
    ejecuto(consulta, QStringLiteral("update C0000022 d, bench_marcas m set d.id_exportacion=m.id_exportacion "
                                     "where m.tabla='N' and m.codigo=d.codigo"));
}

QStringList marcas(TOrvQuery& consulta)
{
    consulta.setActive(false);
    consulta.SQL().Clear();
    consulta.SQL().Add(QStringLiteral("select 'F' as tabla, codigo, id_exportacion from C1000014"));
    consulta.SQL().Add(QStringLiteral("union all select 'N', codigo, id_exportacion from C0000022"));
    // Sorting by table letter, then code, gives two snapshots the same order line by line.
    consulta.SQL().Add(QStringLiteral("order by 1, 2"));
    consulta.setActive(true);
    QStringList lista;
    for (; !consulta.Eof(); consulta.Next())
        lista << consulta.FieldByName(QStringLiteral("tabla")).AsString() + QLatin1Char(' ')
                     + consulta.FieldByName(QStringLiteral("codigo")).AsString() + QLatin1Char(' ')
                     + consulta.FieldByName(QStringLiteral("id_exportacion")).AsString();
    consulta.setActive(false);
    return lista;
}
