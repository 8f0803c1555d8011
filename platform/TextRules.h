#pragma once
// Text rules of the system's run-time library: upper-casing changes only the
// ASCII letters a to z; trimming drops characters of code 32 or less at both ends.
#include <QString>

inline QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

inline QString recorto(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

// What recorto leaves nothing of.
inline bool enBlanco(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}
