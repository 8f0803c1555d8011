#pragma once
// The list that an SQL "in" compares with: "(a,b,c)". Every set statement of
// the export builds its list here, of codes or of quoted literals.
#include <QList>
#include <QString>
#include <QStringList>

// The elements as they are, literals already quoted.
QString lista_sql(const QStringList& elementos);
QString lista_sql(const QList<int>& codigos);
