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

QString valor_sql(const std::optional<int>& valor)
{
    return valor ? QString::number(*valor) : QStringLiteral("NULL");
}

int codigos_distintos(const QVector<TMarcaDocumento>& tanda)
{
    QSet<int> codigos;
    for (const TMarcaDocumento& documento : tanda)
        codigos.insert(documento.codigo);
    return int(codigos.size());
}
}  // namespace

QVector<QVector<TMarcaDocumento>> tandas_de_marcas(const QVector<TMarcaDocumento>& documentos)
{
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
    QHash<std::pair<int, int>, std::optional<int>> leidas;
    for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(documentos)) {
        const int tipo_doc = tanda.first().tipo_doc;
        consulta.preparo({QStringLiteral("select codigo, id_exportacion from ") + tabla_documento(tipo_doc),
                          QStringLiteral("where codigo in ") + lista_codigos(tanda)});
        consulta.setActive(true);
        if (!consulta.Eof()) {
            const int codigo = consulta.FieldIndex(QStringLiteral("codigo"));
            const int marca = consulta.FieldIndex(QStringLiteral("id_exportacion"));
            for (; !consulta.Eof(); consulta.Next()) {
                const std::pair<int, int> clave{tipo_doc, consulta.FieldByIndex(codigo).AsInteger()};
                if (leidas.contains(clave))
                    continue;
                const Field campo = consulta.FieldByIndex(marca);
                leidas.insert(clave, campo.IsNull() ? std::nullopt : std::optional<int>(campo.AsInteger()));
            }
        }
        consulta.Close();
        if (tras_cada_tanda)
            tras_cada_tanda();
    }
    QVector<std::optional<int>> marcas;
    marcas.reserve(documentos.size());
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
            consulta.preparo({QStringLiteral("update ") + tabla_documento(clave.first)
                                  + QStringLiteral(" set id_exportacion=") + clave.second,
                              QStringLiteral("where codigo in ") + lista_codigos(tanda),
                              QStringLiteral("and id_exportacion=") + QString::number(marca)});
            consulta.ExecSQL();
            deshechas += std::max(consulta.RowsAffected(), 0);
        }
    return deshechas;
}

void cambio_marcas(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos, int sello, int marca)
{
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
