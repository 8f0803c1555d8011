/*
 * Holds the lines in a QStringList, splits name=value lines at their first "=", and calls the
 * handler given to setOnChange after every Add, Clear and setLines.
 */
#include "StringList.h"

void StringList::Add(const QString& line)
{
    lines_.append(line);
    changed();
}

void StringList::Clear()
{
    lines_.clear();
    changed();
}

// {"a","b"} gives "a\r\nb\r\n"; an empty list gives an empty string.
QString StringList::Text() const
{
    QString text;
    for (const QString& line : lines_)
        text += line + QStringLiteral("\r\n");
    return text;
}

void StringList::setLines(const QStringList& lines)
{
    lines_ = lines;
    changed();
}

// index must be in range; a line with no "=" has an empty name.
QString StringList::Names(int index) const
{
    const QString& line = lines_[index];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString StringList::Values(const QString& name) const
{
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void StringList::changed()
{
    if (onChange_)
        onChange_();
}
