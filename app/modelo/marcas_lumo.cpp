#include "marcas_lumo.h"

#include "OrvQuery.h"
#include "objetos.h"

namespace {
QString donde(const TMarcaDocumento& documento)
{
    return QStringLiteral("where codigo=") + QString::number(documento.codigo);
}

QString valor_sql(const std::optional<int>& valor)
{
    return valor ? QString::number(*valor) : QStringLiteral("NULL");
}
}  // namespace

std::optional<int> leo_marca(TOrvQuery& consulta, const TMarcaDocumento& documento)
{
    consulta.preparo({QStringLiteral("select id_exportacion from ") + tabla_documento(documento.tipo_doc),
                      donde(documento)});
    consulta.setActive(true);
    std::optional<int> valor;
    if (!consulta.Eof()) {
        const Field campo = consulta.FieldByName(QStringLiteral("id_exportacion"));
        if (!campo.IsNull())
            valor = campo.AsInteger();
    }
    consulta.Close();
    return valor;
}

bool marco_documento(TOrvQuery& consulta, const TMarcaDocumento& documento, int marca)
{
    consulta.preparo({QStringLiteral("update ") + tabla_documento(documento.tipo_doc)
                          + QStringLiteral(" set id_exportacion=") + QString::number(marca),
                      donde(documento),
                      QStringLiteral("and (id_exportacion<=0 or id_exportacion is NULL)")});
    consulta.ExecSQL();
    return consulta.RowsAffected() != 0;
}

void deshago_marca(TOrvQuery& consulta, const TMarcaDocumento& documento, int marca)
{
    consulta.preparo({QStringLiteral("update ") + tabla_documento(documento.tipo_doc)
                          + QStringLiteral(" set id_exportacion=") + valor_sql(documento.anterior),
                      donde(documento),
                      QStringLiteral("and id_exportacion=") + QString::number(marca)});
    consulta.ExecSQL();
}

int cuento_marcados(TOrvQuery& consulta, const QVector<TMarcaDocumento>& documentos)
{
    int marcados = 0;
    for (const TMarcaDocumento& documento : documentos)
        marcados += esta_marcado(leo_marca(consulta, documento)) ? 1 : 0;
    return marcados;
}
