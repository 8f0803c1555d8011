/*
 * An in-memory table kept as rows of QVariant, with position_ as the current row; Eof holds when
 * the table is closed or position_ reaches the row count. Append starts a pending row,
 * setFieldValue fills it by case-insensitive name, and Post adds it as the new current row;
 * CopyDataSet replaces both definitions and rows.
 */
#include "MemTable.h"
#include "DatabaseError.h"

void MemTable::CreateDataSet()
{
    rows_.clear();
    // The definitions stay; only the rows go.
    position_ = 0;
    active_ = true;
}

void MemTable::setActive(bool value)
{
    active_ = value;
    // Closing keeps the rows, so reopening shows them again, but an unposted row is dropped.
    position_ = 0;
    appending_ = false;
}

void MemTable::Next()
{
    // Stops one past the last row, the position Eof reports.
    if (position_ < rows_.size())
        ++position_;
}

void MemTable::Last()
{
    if (!rows_.isEmpty())
        position_ = rows_.size() - 1;
}

QVariant MemTable::value(int index) const
{
    // A row stored before more definitions were added reads null in the new columns.
    if (Eof() || index >= rows_[position_].size())
        return {};
    return rows_[position_][index];
}

int MemTable::indexOf(const QString& name) const
{
    for (int i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("Field '%1' not found (fields: %2)")
                             .arg(name, fieldNames().join(QStringLiteral(", "))));
}

void MemTable::Append()
{
    if (!active_)
        throw EDatabaseError(QStringLiteral("Cannot append to a closed table"));
    // A fresh row of nulls, one per definition; an earlier unposted row is lost.
    pending_ = QVector<QVariant>(defs_.size());
    appending_ = true;
}

void MemTable::setFieldValue(const QString& name, const QVariant& value)
{
    if (!appending_)
        throw EDatabaseError(QStringLiteral("The table is not in append mode"));
    pending_[indexOf(name)] = value;
}

void MemTable::Post()
{
    if (!appending_)
        return;
    rows_.append(pending_);
    // The posted row becomes current: after three posts, position_ is 2.
    position_ = rows_.size() - 1;
    appending_ = false;
}

void MemTable::CopyDataSet(Dataset& source)
{
    defs_ = source.fieldDefs();
    CreateDataSet();
    source.First();
    while (!source.Eof()) {
        QVector<QVariant> row(defs_.size());
        for (int i = 0; i < defs_.size(); ++i)
            row[i] = source.value(i);
        rows_.append(row);
        source.Next();
    }
    // Rewinds to the first copied row.
    position_ = 0;
}
