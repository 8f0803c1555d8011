#include "codigos_comando.h"

#include "OrvQuery.h"
#include "ReglasTexto.h"
#include "codigos_contables.h"
#include "lista_sql.h"
#include "dp_impresoras.h"
#include "ob_monedas.h"

#include <QSet>

#include <stdexcept>

namespace {
// Names per set: each row is compared with the names until one matches, so a
// longer set costs more per row, and a shorter one more statements; on
// MariaDB sets of 500 cost least for a thousand names.
constexpr qsizetype kClientesPorSentencia = 500;
// Names read one branch each: within SQLite's 500 terms of one compound select.
constexpr qsizetype kSueltosPorSentencia = 250;
constexpr qsizetype kConceptosPorSentencia = 1000;

// The answer read before; once the reading is closed, nothing is read.
template <class Clave, class Leo>
const QString& recuerdo(QHash<Clave, QString>& tabla, const Clave& clave, bool cerrado, Leo&& leo)
{
    const auto encontrado = tabla.constFind(clave);
    if (encontrado != tabla.constEnd())
        return *encontrado;
    if (cerrado)
        throw std::logic_error("A code was looked up after the command closed its reading");
    return *tabla.insert(clave, leo());
}
}  // namespace

TextoRechazado TCodigosComando::cliente_rechazado(const QString& nombre) const
{
    return contables_.consGene->doy_texto_rechazado(nombre);
}

TCodigosComando::TCodigosComando(TCodigosContables& contables, __impresoras& impresoras, __monedas& monedas,
                                 Clientes clientes)
    : contables_(contables), modulo_impresoras_(impresoras), modulo_monedas_(monedas), alcance_(clientes)
{
}

// The names not read yet are read in the order they come, so the j-th of them
// takes the j-th position after the customers read before.
QVector<int> TCodigosComando::leo_clientes(const QStringList& nombres)
{
    const int antes = int(clientes_.size());
    QVector<int> posiciones(nombres.size());
    QStringList faltan;
    QHash<QString, int> nuevos;
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        const auto leido = posiciones_.constFind(nombres[i]);
        if (leido != posiciones_.constEnd()) {
            posiciones[i] = *leido;
            continue;
        }
        const auto nuevo = nuevos.constFind(nombres[i]);
        if (nuevo != nuevos.constEnd()) {
            posiciones[i] = *nuevo;
            continue;
        }
        posiciones[i] = antes + int(faltan.size());
        nuevos.insert(nombres[i], posiciones[i]);
        faltan << nombres[i];
    }
    if (faltan.isEmpty())
        return posiciones;
    clientes_.reserve(clientes_.size() + std::size_t(faltan.size()));
    nombres_.reserve(nombres_.size() + std::size_t(faltan.size()));
    // The names that can be looked up; the others stay without a row.
    QStringList buscados;
    QVector<qsizetype> de_buscado;
    for (qsizetype i = 0; i < faltan.size(); ++i)
        if (cliente_rechazado(faltan[i]) == TextoRechazado::Ninguno) {
            buscados << faltan[i];
            de_buscado << i;
        }
    // The first customer's code lookup adds or widens the code column when
    // needed, before any set reads it.
    if (!columna_codigo_vista_ && !buscados.isEmpty()) {
        contables_.doy_codigo_contable_cliente(buscados.first());
        columna_codigo_vista_ = true;
    }
    QVector<std::optional<TFilaCliente>> leidas;
    leidas.reserve(buscados.size());
    for (qsizetype i = 0; i < buscados.size(); i += kClientesPorSentencia)
        leidas += leo_tanda(buscados.mid(i, kClientesPorSentencia));
    leo_sueltos(buscados, leidas);
    QVector<std::optional<TFilaCliente>> filas(faltan.size());
    for (qsizetype j = 0; j < buscados.size(); ++j)
        filas[de_buscado[j]] = leidas[j];
    const TFilaCliente sin_fila;
    for (qsizetype i = 0; i < faltan.size(); ++i)
        agrego_cliente(faltan[i], filas[i] ? *filas[i] : sin_fila);
    return posiciones;
}

void TCodigosComando::agrego_cliente(const QString& nombre, const TFilaCliente& fila)
{
    TDatosCliente cliente;
    cliente.codigo_contable = texto_fijo(fila.datos.codigo_contable, 12);
    if (alcance_ == Clientes::Completos) {
        cliente.ciudad = texto_fijo(fila.datos.ciudad, 20);
        cliente.direccion = texto_fijo(fila.datos.direccion, 30);
        // A name without a row looks up identity-document type 0, as its lookup does.
        cliente.tipo_documento = codigo_tipo_documento(fila.tipo);
        cliente.codigo = texto_fijo(fila.datos.codigo, 12);
    }
    posiciones_.insert(nombre, int(clientes_.size()));
    clientes_.push_back(std::move(cliente));
    nombres_.push_back(nombre);
}

// One statement for the set: the server's own comparison of each name both
// selects the rows and says, through the first condition a row meets, whose
// row it is. Names that compare equal on the server get every row of theirs
// on the first of them; the others, like the names without a row, are left
// without one here.
QVector<std::optional<TCodigosComando::TFilaCliente>> TCodigosComando::leo_tanda(const QStringList& nombres)
{
    TOrvQuery& consulta = *contables_.consGene;
    QStringList literales;
    for (const QString& nombre : nombres)
        literales << consulta.StrQuoted(nombre);
    QStringList lineas;
    if (consulta.Driver() == QLatin1String("MYSQL")) {
        // field compares as "=" does, in the column's collation, and answers
        // the first name that matches; it costs the server about half of a
        // case with a branch per name.
        lineas << QStringLiteral("select field(nombre, ") + literales.join(QLatin1Char(','))
                      + QStringLiteral(")-1 as orden_lumo, ") + columnas_cliente();
    } else {
        lineas << QStringLiteral("select case");
        for (qsizetype i = 0; i < nombres.size(); ++i)
            lineas << QStringLiteral("when nombre=") + literales[i] + QStringLiteral(" then ") + QString::number(i);
        lineas << QStringLiteral("end as orden_lumo, ") + columnas_cliente();
    }
    lineas << QStringLiteral("from DUA00004") << QStringLiteral("where nombre in ") + lista_sql(literales);
    return leo_filas_clientes(lineas, nombres.size());
}

// The names the sets left without a row, with one branch each, the name's own
// lookup condition; those of every set together, as few are left.
void TCodigosComando::leo_sueltos(const QStringList& nombres, QVector<std::optional<TFilaCliente>>& filas)
{
    QVector<qsizetype> sin_fila;
    for (qsizetype i = 0; i < nombres.size(); ++i)
        if (!filas[i])
            sin_fila << i;
    TOrvQuery& consulta = *contables_.consGene;
    for (qsizetype desde = 0; desde < sin_fila.size(); desde += kSueltosPorSentencia) {
        const QVector<qsizetype> tanda = sin_fila.mid(desde, kSueltosPorSentencia);
        QStringList lineas;
        for (qsizetype j = 0; j < tanda.size(); ++j)
            lineas << (j == 0 ? QString() : QStringLiteral("union all ")) + QStringLiteral("select ")
                          + QString::number(j) + QStringLiteral(" as orden_lumo, ") + columnas_cliente()
                          + QStringLiteral(" from DUA00004 where nombre=") + consulta.StrQuoted(nombres[tanda[j]]);
        const QVector<std::optional<TFilaCliente>> sueltas = leo_filas_clientes(lineas, tanda.size());
        for (qsizetype j = 0; j < tanda.size(); ++j)
            filas[tanda[j]] = sueltas[j];
    }
}

QString TCodigosComando::columnas_cliente() const
{
    return alcance_ == Clientes::SoloCodigo ? QStringLiteral("cod_ext_lumo")
                                            : QStringLiteral("cod_ext_lumo, ciudad, direccion, tipo, codigo");
}

// The first row of each position in orden_lumo wins, as in the name's own lookup.
QVector<std::optional<TCodigosComando::TFilaCliente>>
TCodigosComando::leo_filas_clientes(const QStringList& lineas, qsizetype posiciones)
{
    TOrvQuery& consulta = *contables_.consGene;
    consulta.preparo(lineas);
    consulta.setActive(true);
    QVector<std::optional<TFilaCliente>> filas(posiciones);
    if (consulta.Eof())
        return filas;
    const int orden = consulta.FieldIndex(QStringLiteral("orden_lumo"));
    const int codigo_contable = consulta.FieldIndex(QStringLiteral("cod_ext_lumo"));
    const bool completos = alcance_ == Clientes::Completos;
    const int ciudad = completos ? consulta.FieldIndex(QStringLiteral("ciudad")) : -1;
    const int direccion = completos ? consulta.FieldIndex(QStringLiteral("direccion")) : -1;
    const int tipo = completos ? consulta.FieldIndex(QStringLiteral("tipo")) : -1;
    const int codigo = completos ? consulta.FieldIndex(QStringLiteral("codigo")) : -1;
    const Dataset& valores = *consulta.dataset();
    for (; !consulta.Eof(); consulta.Next()) {
        const int i = valores.isNullAt(orden) ? -1 : valores.integerAt(orden);
        if (i < 0 || i >= posiciones || filas[i])
            continue;
        TFilaCliente fila;
        fila.datos.codigo_contable = valores.stringAt(codigo_contable);
        if (completos) {
            fila.datos.ciudad = valores.stringAt(ciudad);
            fila.datos.direccion = valores.stringAt(direccion);
            fila.tipo = valores.integerAt(tipo);
            fila.datos.codigo = valores.stringAt(codigo);
        }
        filas[i] = fila;
    }
    return filas;
}

void TCodigosComando::leo_conceptos(const QList<int>& conceptos)
{
    QList<int> faltan;
    QSet<int> vistos;
    for (const int concepto : conceptos)
        if (!codigos_concepto_.contains(concepto) && !vistos.contains(concepto)) {
            vistos.insert(concepto);
            faltan << concepto;
        }
    if (faltan.isEmpty())
        return;
    // The first concept by its own lookup: a failure reads as it always has.
    if (codigos_concepto_.isEmpty())
        codigo_contable_concepto(faltan.takeFirst());
    for (qsizetype i = 0; i < faltan.size(); i += kConceptosPorSentencia)
        leo_tanda_conceptos(faltan.mid(i, kConceptosPorSentencia));
}

// The lookup's statement for a set of codes; the first row of a code wins. A
// concept's name is kept only where the table has the column: otherwise its
// own lookup, should it be needed, fails as it always has.
void TCodigosComando::leo_tanda_conceptos(const QList<int>& conceptos)
{
    TOrvQuery& consulta = *contables_.consDatos;
    consulta.preparo({QStringLiteral("select * from C0000010"),
                      QStringLiteral("where codigo in ") + lista_sql(conceptos)});
    consulta.setActive(true);
    QHash<int, QString> codigos_leidos;
    QHash<int, QString> nombres_leidos;
    if (!consulta.Eof()) {
        const int codigo = consulta.FieldIndex(QStringLiteral("codigo"));
        const int codext = consulta.FieldIndex(QStringLiteral("codext"));
        const bool con_nombre = consulta.dataset()->fieldNames().contains(QStringLiteral("nombre"), Qt::CaseInsensitive);
        const int nombre = con_nombre ? consulta.FieldIndex(QStringLiteral("nombre")) : -1;
        for (; !consulta.Eof(); consulta.Next()) {
            const int concepto = consulta.FieldByIndex(codigo).AsInteger();
            if (codigos_leidos.contains(concepto))
                continue;
            codigos_leidos.insert(concepto, consulta.FieldByIndex(codext).AsString());
            if (nombre >= 0)
                nombres_leidos.insert(concepto, consulta.FieldByIndex(nombre).AsString());
        }
    }
    for (const int concepto : conceptos) {
        codigos_concepto_.insert(concepto, texto_fijo(codigos_leidos.value(concepto), 12));
        if (!codigos_leidos.contains(concepto))
            nombres_concepto_.insert(concepto, QStringLiteral("no se encontro: ") + QString::number(concepto));
        else if (nombres_leidos.contains(concepto))
            nombres_concepto_.insert(concepto, nombres_leidos.value(concepto));
    }
}

const QString& TCodigosComando::codigo_tipo_documento(int tipo)
{
    return recuerdo(tipos_documento_, tipo, lectura_cerrada_,
                    [&] { return contables_.doy_codigo_tipo_documento(tipo); });
}

const QString& TCodigosComando::codigo_contable_concepto(int concepto)
{
    return recuerdo(codigos_concepto_, concepto, lectura_cerrada_,
                    [&] { return contables_.doy_codigo_contable_concepto(concepto); });
}

const QString& TCodigosComando::nombre_concepto(int concepto)
{
    return recuerdo(nombres_concepto_, concepto, lectura_cerrada_,
                    [&] { return contables_.doy_nombre_concepto(concepto); });
}

const QString& TCodigosComando::codigo_externo_tipo(int tipo)
{
    return recuerdo(codigos_tipo_, tipo, lectura_cerrada_,
                    [&] { return modulo_impresoras_.doy_codigo_externo_por_tipo(tipo); });
}

const QString& TCodigosComando::nombre_tipo(int tipo)
{
    return recuerdo(nombres_tipo_, tipo, lectura_cerrada_,
                    [&] { return modulo_impresoras_.doy_nombre_por_tipo(tipo); });
}

const QString& TCodigosComando::moneda_lumo(int moneda)
{
    return recuerdo(monedas_, moneda, lectura_cerrada_,
                    [&] { return contables_.doy_moneda_lumo(moneda); });
}

const QString& TCodigosComando::nombre_moneda(int moneda)
{
    return recuerdo(nombres_moneda_, moneda, lectura_cerrada_,
                    [&] { return modulo_monedas_.doy_nombre(moneda); });
}
