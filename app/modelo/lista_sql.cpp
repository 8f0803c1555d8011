#include "lista_sql.h"

#include <charconv>

QString lista_sql(const QStringList& elementos)
{
    return QLatin1Char('(') + elementos.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Written digit by digit: a statement of a set carries a thousand codes.
QString lista_sql(const QList<int>& codigos)
{
    QString lista;
    lista.reserve(2 + 12 * codigos.size());
    lista += QLatin1Char('(');
    for (qsizetype i = 0; i < codigos.size(); ++i) {
        if (i > 0)
            lista += QLatin1Char(',');
        char cifras[16];
        const auto fin = std::to_chars(cifras, cifras + sizeof cifras, codigos[i]).ptr;
        lista += QLatin1StringView(cifras, fin - cifras);
    }
    lista += QLatin1Char(')');
    return lista;
}
