/*
 * Reads customer data from the warehouse connection and concept, currency and document-type codes
 * from the invoicing connection. Each method prepares a statement on one of four query objects
 * that every method shares, runs it, and reads the first row into a text of its field's width.
 * Because a query object is reused, its row has to be read before the next call on that same
 * object prepares another statement. Two readers change the schema when their select fails: they
 * add the customer-code column or create the document-type table. The two seteo methods check the
 * target row before updating, and turn a refusal into a sentence that can name the column's
 * declared length.
 */
#include "codigos_contables.h"

#include "Funciones.h"
#include "OrvQuery.h"
#include "ReglasTexto.h"
#include "TextRules.h"

namespace {
// An empty text when there is no row, so a customer or code that is not there comes out as a blank
// of the field's width rather than as an error.
QString texto_primera_fila(const TOrvQuery& consulta, const QString& campo)
{
    return consulta.Eof() ? QString() : consulta.FieldByName(campo).AsString();
}

// Zero when there is no row, so doy_tipo_documento_cliente then looks up type 0 and
// doy_concepto_linea_factura returns concept 0.
int entero_primera_fila(const TOrvQuery& consulta, const QString& campo)
{
    return consulta.Eof() ? 0 : consulta.FieldByName(campo).AsInteger();
}

// Where a typed code is stored, and the database's name for the user.
struct ColumnaCodigo {
    QString tabla;
    QString columna;
    QString base;
};

// The declared length the driver reports for the column; nothing when it cannot be read.
std::optional<int> largo_columna(TOrvQuery& consulta, const ColumnaCodigo& columna)
{
    // "where 1=0" brings no rows, so running it only fills the field definitions, and their Size
    // is the length the driver reports for the column.
    consulta.preparo({QStringLiteral("select ") + columna.columna + QStringLiteral(" from ") + columna.tabla,
                      QStringLiteral("where 1=0")});
    // If the select itself fails, for example because the column is gone, the length is unknown
    // and motivo_rechazo falls back to the database's own message.
    try {
        consulta.setActive(true);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const FieldDefList& campos = consulta.FieldDefs();
    // A size of zero or less is treated as no usable length.
    if (campos.isEmpty() || campos.first().Size <= 0)
        return std::nullopt;
    return campos.first().Size;
}

// A code longer than its column is the usual refusal: the user is told the
// column's limit. Anything else keeps the database's own words.
QString motivo_rechazo(TOrvQuery& consulta, const ColumnaCodigo& columna, const QString& codigo,
                       const std::exception& error)
{
    // This runs on the same query object as the failed update, so the update's statement is
    // replaced here.
    const std::optional<int> largo = largo_columna(consulta, columna);
    // Counts code points through toUcs4, so a character stored as a surrogate pair counts once.
    // For example, a 13-character code against a length of 12 gives "tiene 13 caracteres ...
    // admite hasta 12".
    const int caracteres = int(codigo.toUcs4().size());
    if (largo && caracteres > *largo)
        return QStringLiteral("el codigo %1 tiene %2 caracteres y la base de %3 admite hasta %4")
            .arg(codigo, QString::number(caracteres), columna.base, QString::number(*largo));
    // This is used both when the length is unknown and when the code fits, so the cause lies
    // elsewhere and only the driver's text can tell it.
    return QStringLiteral("la base de ") + columna.base + QStringLiteral(" no acepto el codigo ") + codigo
           + QStringLiteral(": ") + texto_error(error);
}

// A name the typed code cannot be given to from here: what is wrong, and what
// to change in the suite's own tables.
QString sin_codigo_desde_aqui(const QString& motivo, const QString& arreglo)
{
    // For example, "el cliente X no existe en la base de Deposito. Desde aqui no se le puede dar
    // codigo: hay que ingresar ese cliente..., y volver a buscar".
    return motivo + QStringLiteral(". Desde aqui no se le puede dar codigo: hay que ") + arreglo
           + QStringLiteral(", y volver a buscar");
}

// Runs the update that stores a typed code: empty when it ran, else why not.
QString ejecuto_guardado(TOrvQuery& consulta, const ColumnaCodigo& columna, const QString& codigo)
{
    // The caller must have prepared the update on consulta already; only the run and any exception
    // are handled here.
    try {
        consulta.ExecSQL();
    } catch (const std::exception& error) {
        return motivo_rechazo(consulta, columna, codigo, error);
    }
    return {};
}
}  // namespace

bool falta_codigo(const QString& codigo)
{
    return enBlanco(codigo);
}

// Two queries per connection. fact gets cons2 and consDatos, and depo gets consGene and cons3, so
// that reading a customer and keeping up its column never overwrite each other's statement.
TCodigosContables::TCodigosContables(DBConn* fact, DBConn* depo)
    : cons2(std::make_unique<TOrvQuery>(fact, true)),
      consDatos(std::make_unique<TOrvQuery>(fact, true)),
      consGene(std::make_unique<TOrvQuery>(depo, true)),
      cons3(std::make_unique<TOrvQuery>(depo, true))
{
}

TCodigosContables::~TCodigosContables() = default;

QString TCodigosContables::doy_moneda_lumo(int moneda)
{
    // moneda is spliced in as a number, so it needs no quoting. A currency without a row gives a
    // blank three wide.
    consDatos->preparo({QStringLiteral("select * from explumomon where codigo=") + QString::number(moneda)});
    consDatos->setActive(true);
    return texto_fijo(texto_primera_fila(*consDatos, QStringLiteral("cod_ext")), 3);
}

QString TCodigosContables::doy_codigo_contable_cliente(const QString& cliente)
{
    consGene->preparo({QStringLiteral("select cod_ext_lumo from DUA00004"),
                       QStringLiteral("where nombre=") + consGene->StrQuoted(cliente)});
    // Any failure of this select is taken as the column being absent. The column is added as
    // varchar(12) and a blank is returned, because a column that has just been added holds no
    // code. The next call then reads it normally.
    try {
        consGene->setActive(true);
    } catch (const std::exception&) {
        // The column is missing: the customer cannot have a code yet.
        consGene->preparo({QStringLiteral("alter table DUA00004 add cod_ext_lumo varchar(12)")});
        consGene->ExecSQL();
        return texto_fijo(QString(), 12);
    }
    // This is checked on each successful read. When the declared length is known and differs from
    // 12, whether narrower or wider, amplio_campo sets it to 12 through cons3, while consGene
    // still holds the customer row that is read below.
    const std::optional<int> largo = largo_codigo_cliente();
    if (largo && *largo != 12)
        amplio_campo(QStringLiteral("DUA00004"), QStringLiteral("cod_ext_lumo"), 12, *cons3);
    return texto_fijo(texto_primera_fila(*consGene, QStringLiteral("cod_ext_lumo")), 12);
}

// Only some dialects know COL_LENGTH; where the statement fails the length is
// simply unknown and the column is left as it is.
std::optional<int> TCodigosContables::largo_codigo_cliente()
{
    // The integer comes from the first column of the only row. No row, or a failed statement,
    // leaves the length unknown and the column untouched.
    cons3->preparo({QStringLiteral("select COL_LENGTH ( ") + cons3->StrQuoted(QStringLiteral("DUA00004"))
                    + QStringLiteral(" , ") + cons3->StrQuoted(QStringLiteral("cod_ext_lumo"))
                    + QStringLiteral(" ) as varchar ")});
    try {
        cons3->setActive(true);
        if (cons3->Eof())
            return std::nullopt;
        return cons3->Fields().first().AsInteger();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString TCodigosContables::doy_ciudad_cliente(const QString& cliente)
{
    return texto_cliente(cliente, QStringLiteral("ciudad"), 20);
}

QString TCodigosContables::doy_direccion_cliente(const QString& cliente)
{
    return texto_cliente(cliente, QStringLiteral("direccion"), 30);
}

// columna is spliced into the statement as it is. The callers pass fixed column names: ciudad
// (20), direccion (30) and codigo (12).
QString TCodigosContables::texto_cliente(const QString& cliente, const QString& columna, int ancho)
{
    consGene->preparo({QStringLiteral("select ") + columna + QStringLiteral(" from DUA00004"),
                       QStringLiteral("where nombre=") + consGene->StrQuoted(cliente)});
    consGene->setActive(true);
    return texto_fijo(texto_primera_fila(*consGene, columna), ancho);
}

QString TCodigosContables::doy_tipo_documento_cliente(const QString& cliente)
{
    consGene->preparo({QStringLiteral("select tipo from DUA00004"),
                       QStringLiteral("where nombre=") + consGene->StrQuoted(cliente)});
    consGene->setActive(true);
    // Two steps: the integer type comes from the warehouse, then its code comes from the invoicing
    // table. A customer without a row looks up type 0.
    return doy_codigo_tipo_documento(entero_primera_fila(*consGene, QStringLiteral("tipo")));
}

QString TCodigosContables::doy_codigo_tipo_documento(int tipo)
{
    // Any failure here is taken as the table being missing. The table is created with codigo
    // integer and cod_ext varchar(3), and a blank three wide is returned. Later calls find the
    // table empty until codes are stored in it.
    consDatos->preparo({QStringLiteral("select * from explumotdoc where codigo=") + QString::number(tipo)});
    try {
        consDatos->setActive(true);
    } catch (const std::exception&) {
        // The table is missing: no document type has a code yet.
        consDatos->preparo({QStringLiteral("create table explumotdoc (codigo integer, cod_ext varchar(3))")});
        consDatos->ExecSQL();
        return texto_fijo(QString(), 3);
    }
    return texto_fijo(texto_primera_fila(*consDatos, QStringLiteral("cod_ext")), 3);
}

QString TCodigosContables::doy_codigo_cliente(const QString& cliente)
{
    return texto_cliente(cliente, QStringLiteral("codigo"), 12);
}

QString TCodigosContables::doy_codigo_contable_concepto(int concepto)
{
    consDatos->preparo({QStringLiteral("select * from C0000010"),
                        QStringLiteral("where codigo=") + QString::number(concepto)});
    consDatos->setActive(true);
    // Reads the codext column, twelve wide. A concept without a row gives a blank.
    return texto_fijo(texto_primera_fila(*consDatos, QStringLiteral("codext")), 12);
}

QString TCodigosContables::doy_nombre_concepto(int concepto)
{
    consDatos->preparo({QStringLiteral("select * from C0000010"),
                        QStringLiteral("where codigo=") + QString::number(concepto)});
    consDatos->setActive(true);
    // An unknown concept gets a readable placeholder instead of a blank. For example, concept 42
    // gives "no se encontro: 42".
    if (consDatos->Eof())
        return QStringLiteral("no se encontro: ") + QString::number(concepto);
    return consDatos->FieldByName(QStringLiteral("nombre")).AsString();
}

int TCodigosContables::doy_codigo_concepto(const QString& nombre)
{
    // The first concept in the database's order, or 0 when no concept has the name. Here, unlike
    // in seteo_codigo_contable_concepto, several matches are not refused.
    return conceptos_con_nombre(nombre).value(0, 0);
}

QVector<int> TCodigosContables::conceptos_con_nombre(const QString& nombre)
{
    consDatos->preparo({QStringLiteral("select * from C0000010"),
                        QStringLiteral("where nombre=") + consDatos->StrQuoted(nombre)});
    consDatos->setActive(true);
    QVector<int> conceptos;
    // Repeated codes are kept once. For example, rows 5, 5 and 7 give [5, 7], so two rows of the
    // same concept do not make its name look ambiguous.
    for (; !consDatos->Eof(); consDatos->Next()) {
        const int concepto = consDatos->FieldByName(QStringLiteral("codigo")).AsInteger();
        if (!conceptos.contains(concepto))
            conceptos.append(concepto);
    }
    return conceptos;
}

int TCodigosContables::doy_concepto_linea_factura(int factura, int renglon)
{
    cons2->preparo({QStringLiteral("select concepto from C0000015 where "),
                    QStringLiteral("factura=") + QString::number(factura),
                    QStringLiteral("and renglon=") + QString::number(renglon)});
    cons2->setActive(true);
    // Concept 0 when the invoice has no such line.
    return entero_primera_fila(*cons2, QStringLiteral("concepto"));
}

// An update that matches no row would succeed without storing anything.
QString TCodigosContables::seteo_codigo_contable_cliente(const QString& cliente, const QString& codigo)
{
    // The select only proves that the name exists. The update below matches by name, so it writes
    // every row that bears that name.
    consGene->preparo({QStringLiteral("select nombre from DUA00004"),
                       QStringLiteral("where nombre=") + consGene->StrQuoted(cliente)});
    consGene->setActive(true);
    if (consGene->Eof())
        return sin_codigo_desde_aqui(QStringLiteral("el cliente ") + cliente + QStringLiteral(" no existe en la base de Deposito"),
                                     QStringLiteral("ingresar ese cliente en Deposito, o corregir el cliente del documento en Facturacion"));
    consGene->preparo({QStringLiteral("update DUA00004"),
                       QStringLiteral("set cod_ext_lumo=") + consGene->StrQuoted(codigo),
                       QStringLiteral("where nombre=") + consGene->StrQuoted(cliente)});
    // "Deposito" is the database name that motivo_rechazo puts in the message shown to the user.
    return ejecuto_guardado(*consGene, {QStringLiteral("DUA00004"), QStringLiteral("cod_ext_lumo"), QStringLiteral("Deposito")},
                            codigo);
}

// A name borne by several concepts does not say which one the code is for, and
// a name no concept bears must not give its code to concept 0.
QString TCodigosContables::seteo_codigo_contable_concepto(const QString& nombre, const QString& codigo)
{
    const QVector<int> conceptos = conceptos_con_nombre(nombre);
    // Without this check, doy_codigo_concepto's 0 would send the code to concept 0.
    if (conceptos.isEmpty())
        return sin_codigo_desde_aqui(QStringLiteral("el concepto ") + nombre + QStringLiteral(" no existe en la base de Facturacion"),
                                     QStringLiteral("ingresar ese concepto en Facturacion, o corregir la linea del documento que lo usa"));
    // For example, two concepts named "Flete" give "hay 2 conceptos con el nombre Flete...", and
    // nothing is stored.
    if (conceptos.size() > 1)
        return sin_codigo_desde_aqui(QStringLiteral("hay %1 conceptos con el nombre %2 en la base de Facturacion: "
                                                    "no se sabe a cual corresponde el codigo")
                                         .arg(QString::number(conceptos.size()), nombre),
                                     QStringLiteral("dar en Facturacion a cada uno un nombre distinto, o su codigo"));
    // The update targets the single concept by its number, not by its name, so it changes exactly
    // the row that was checked.
    consDatos->preparo({QStringLiteral("update C0000010"),
                        QStringLiteral("set codext=") + consDatos->StrQuoted(codigo),
                        QStringLiteral("where codigo=") + QString::number(conceptos.first())});
    return ejecuto_guardado(*consDatos, {QStringLiteral("C0000010"), QStringLiteral("codext"), QStringLiteral("Facturacion")},
                            codigo);
}
