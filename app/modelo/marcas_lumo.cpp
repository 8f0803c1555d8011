/*
 * Builds and runs the SQL that reads, sets, undoes and swaps the export marks in the document
 * tables, and asks MySQL which of those tables cannot roll back. Documents are first grouped by
 * kind into sets. tandas_de_marcas cuts each kind into sets of at most kDocumentosPorSentencia,
 * while reading may take a whole kind by its code range instead. Each set becomes one "in" list or
 * one range condition, and each function runs its statements one after another on the query it is
 * given.
 */
#include "marcas_lumo.h"

#include "OrvQuery.h"
#include "lista_sql.h"
#include "objetos.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>

namespace {
QString lista_codigos(const QVector<TMarcaDocumento>& tanda)
{
    QList<int> codigos;
    codigos.reserve(tanda.size());
    for (const TMarcaDocumento& documento : tanda)
        codigos << documento.codigo;
    return lista_sql(codigos);
}

// An empty optional becomes NULL, so a document that had NULL gets NULL back.
QString valor_sql(const std::optional<int>& valor)
{
    return valor ? QString::number(*valor) : QStringLiteral("NULL");
}

// The lowest and the highest code of a set.
std::pair<int, int> extremos(const QVector<TMarcaDocumento>& tanda)
{
    // The set must not be empty, because both iterators are dereferenced.
    const auto [menor, mayor] = std::minmax_element(
        tanda.begin(), tanda.end(), [](const TMarcaDocumento& a, const TMarcaDocumento& b) { return a.codigo < b.codigo; });
    return {menor->codigo, mayor->codigo};
}

// Whether the set's codes fill most of their range: the range then names
// them in fewer characters than the codes themselves.
bool llenan_su_rango(const QVector<TMarcaDocumento>& tanda)
{
    const auto [menor, mayor] = extremos(tanda);
    // The width is taken in 64 bits so that codes far apart cannot overflow an int. For example,
    // 500 codes from 100 to 1099 give a width of 999, which is below 2*500+1000, so they are read
    // as one range; codes 1 and 5000 give 4999, which is not below 1004, so they are listed.
    return qint64(mayor) - menor < 2 * qint64(tanda.size()) + kDocumentosPorSentencia;
}

// The documents in sets of one kind to read the marks of: a kind whose codes
// fill most of their range is one set, read by that range.
QVector<QVector<TMarcaDocumento>> tandas_de_lectura(const QVector<TMarcaDocumento>& documentos)
{
    // Kinds come out in ascending tipo_doc, as the map keeps them. A kind that fills its range
    // stays one set whatever its size; otherwise it is cut as for marking.
    std::map<int, QVector<TMarcaDocumento>> por_tipo;
    for (const TMarcaDocumento& documento : documentos)
        por_tipo[documento.tipo_doc].append(documento);
    QVector<QVector<TMarcaDocumento>> tandas;
    for (const auto& [tipo_doc, del_tipo] : por_tipo) {
        if (llenan_su_rango(del_tipo))
            tandas.append(del_tipo);
        else
            tandas += tandas_de_marcas(del_tipo);
    }
    return tandas;
}

// The set's codes, by their range where they fill most of it; rows of other
// codes in that range are then read too, and left aside.
QString condicion_lectura(const QVector<TMarcaDocumento>& tanda)
{
    if (!llenan_su_rango(tanda))
        return QStringLiteral("where codigo in ") + lista_codigos(tanda);
    // For codes 10, 12 and 15 of one kind this gives "where codigo>=10 and codigo<=15".
    const auto [menor, mayor] = extremos(tanda);
    return QStringLiteral("where codigo>=") + QString::number(menor) + QStringLiteral(" and codigo<=")
           + QString::number(mayor);
}

int codigos_distintos(const QVector<TMarcaDocumento>& tanda)
{
    // Duplicates count once because an update changes each row only once, so this is the number
    // marco_tanda compares RowsAffected with.
    QSet<int> codigos;
    for (const TMarcaDocumento& documento : tanda)
        codigos.insert(documento.codigo);
    return int(codigos.size());
}
}  // namespace

QVector<QVector<TMarcaDocumento>> tandas_de_marcas(const QVector<TMarcaDocumento>& documentos)
{
    // Documents are grouped by kind in ascending tipo_doc, each kind keeping its documents' order,
    // and then cut into pieces of at most kDocumentosPorSentencia; 2500 documents of one kind give
    // sets of 1000, 1000 and 500.
    std::map<int, QVector<TMarcaDocumento>> por_tipo;
    for (const TMarcaDocumento& documento : documentos)
        por_tipo[documento.tipo_doc].append(documento);
    QVector<QVector<TMarcaDocumento>> tandas;
    for (const auto& [tipo_doc, del_tipo] : por_tipo)
        for (qsizetype i = 0; i < del_tipo.size(); i += kDocumentosPorSentencia)
            tandas.append(del_tipo.mid(i, kDocumentosPorSentencia));
    return tandas;
}

QVector<std::optional<int>> leo_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos,
                                       const std::function<void()>& tras_cada_tanda)
{
    // Keys pair the kind with the code, because the same code can appear in the tables of
    // different kinds.
    QHash<std::pair<int, int>, std::optional<int>> leidas;
    leidas.reserve(documentos.size());
    for (const QVector<TMarcaDocumento>& tanda : tandas_de_lectura(documentos)) {
        const int tipo_doc = tanda.first().tipo_doc;
        consulta.preparo({QStringLiteral("select codigo, id_exportacion from ") + tabla_documento(tipo_doc),
                          condicion_lectura(tanda)});
        consulta.setActive(true);
        if (!consulta.Eof()) {
            const int codigo = consulta.FieldIndex(QStringLiteral("codigo"));
            const int marca = consulta.FieldIndex(QStringLiteral("id_exportacion"));
            const Dataset& fila = *consulta.dataset();
            for (; !consulta.Eof(); consulta.Next()) {
                const std::pair<int, int> clave{tipo_doc, fila.integerAt(codigo)};
                // Where a code has more than one row, the first row read gives its mark.
                if (leidas.contains(clave))
                    continue;
                leidas.insert(clave, fila.isNullAt(marca) ? std::nullopt : std::optional<int>(fila.integerAt(marca)));
            }
        }
        consulta.Close();
        if (tras_cada_tanda)
            tras_cada_tanda();
    }
    QVector<std::optional<int>> marcas;
    marcas.reserve(documentos.size());
    // A document whose row was not found gets an empty optional from value, the same as a NULL
    // mark.
    for (const TMarcaDocumento& documento : documentos)
        marcas.append(leidas.value({documento.tipo_doc, documento.codigo}));
    return marcas;
}

// The last condition reads the set's marks inside the same statement, so no
// mark of another copy can slip in between that reading and these marks; the
// count is taken in a derived table, which the database reads before it
// changes the table.
MarcaTanda marco_tanda(TOrvQuery& consulta, const QVector<TMarcaDocumento>& tanda, int marca)
{
    const QString tabla = tabla_documento(tanda.first().tipo_doc);
    const QString codigos = lista_codigos(tanda);
    // A row is changed only if it is not exported itself and no row of the set is exported, so a
    // set that another export has touched gets no mark at all.
    consulta.preparo({QStringLiteral("update ") + tabla + QStringLiteral(" set id_exportacion=") + QString::number(marca),
                      QStringLiteral("where codigo in ") + codigos,
                      QStringLiteral("and (id_exportacion<=0 or id_exportacion is NULL)"),
                      QStringLiteral("and 0=(select n from (select count(*) as n from ") + tabla
                          + QStringLiteral(" where codigo in ") + codigos + QStringLiteral(" and id_exportacion>0) marcados)")});
    consulta.ExecSQL();
    const int marcados = consulta.RowsAffected();
    return marcados == codigos_distintos(tanda) ? MarcaTanda::Todos
           : marcados == 0                       ? MarcaTanda::Ninguno
                                                 : MarcaTanda::Parte;
}

int deshago_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos, int marca)
{
    int deshechas = 0;
    // One statement for the documents of a kind that had the same value before.
    std::map<std::pair<int, QString>, QVector<TMarcaDocumento>> por_valor;
    for (const TMarcaDocumento& documento : documentos)
        por_valor[{documento.tipo_doc, valor_sql(documento.anterior)}].append(documento);
    for (const auto& [clave, iguales] : por_valor)
        for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(iguales)) {
            // Only rows still holding this export's marca are restored, so a mark that another
            // export has written since then stays.
            consulta.preparo({QStringLiteral("update ") + tabla_documento(clave.first)
                                  + QStringLiteral(" set id_exportacion=") + clave.second,
                              QStringLiteral("where codigo in ") + lista_codigos(tanda),
                              QStringLiteral("and id_exportacion=") + QString::number(marca)});
            consulta.ExecSQL();
            // A negative row count is counted as none restored.
            deshechas += std::max(consulta.RowsAffected(), 0);
        }
    return deshechas;
}

void cambio_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos, int sello, int marca)
{
    // Rows that do not carry sello keep their value, and how many rows changed is not checked.
    for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(documentos)) {
        consulta.preparo({QStringLiteral("update ") + tabla_documento(tanda.first().tipo_doc)
                              + QStringLiteral(" set id_exportacion=") + QString::number(marca),
                          QStringLiteral("where codigo in ") + lista_codigos(tanda),
                          QStringLiteral("and id_exportacion=") + QString::number(sello)});
        consulta.ExecSQL();
    }
}

bool hay_tablas_sin_transacciones(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos)
{
    if (consulta.Driver() != QLatin1String("MYSQL"))
        return false;
    QStringList tablas;
    for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(documentos))
        tablas << consulta.StrQuoted(tabla_documento(tanda.first().tipo_doc));
    tablas.removeDuplicates();
    // Counts the tables of the current database, among these, whose engine reports transactions as
    // anything other than YES; a single such table makes the answer true.
    consulta.preparo({QStringLiteral("select count(*) as n from information_schema.tables t, information_schema.engines e"),
                      QStringLiteral("where t.table_schema=database()"),
                      QStringLiteral("and t.table_name in (") + tablas.join(QLatin1Char(',')) + QStringLiteral(")"),
                      QStringLiteral("and e.engine=t.engine"),
                      QStringLiteral("and e.transactions<>'YES'")});
    consulta.setActive(true);
    const bool hay = consulta.FieldByName(QStringLiteral("n")).AsInteger() > 0;
    consulta.Close();
    return hay;
}
