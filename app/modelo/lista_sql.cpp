#include "lista_sql.h"

QString lista_sql(const QStringList& elementos)
{
    return QLatin1Char('(') + elementos.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString lista_sql(const QList<int>& codigos)
{
    QStringList elementos;
    elementos.reserve(codigos.size());
    for (const int codigo : codigos)
        elementos << QString::number(codigo);
    return lista_sql(elementos);
}
