#pragma once
// The benchmark's suite data: N invoices of four lines and N/5 credit notes
// pointing at invoice lines, a thousand customers and fifty concepts, with the
// gaps and oddities a real suite holds: customers without a code or without a
// warehouse row, concepts without a code, a document type without a code,
// currencies without one, annulled and already exported documents, dates at
// the range's edges, quotes, backslashes, accents and long texts.
#include <QList>
#include <QString>
#include <QStringList>

class TOrvQuery;

struct FilasTabla {
    QString tabla;  // the table, with its column list where the rows need one
    QStringList filas;
};

// The rows of every table for that many invoices; texts are quoted by consulta.
QList<FilasTabla> filas_bench(const TOrvQuery& consulta, int facturas);

void ejecuto(TOrvQuery& consulta, const QString& sentencia);

// The export marks of every document kept aside, put back, and listed as
// "table codigo mark" lines in a fixed order to compare two runs.
void guardo_marcas(TOrvQuery& consulta);
void restauro_marcas(TOrvQuery& consulta);
QStringList marcas(TOrvQuery& consulta);
