#pragma once
// Upper-casing as the system's text rules define it: only the ASCII letters a to z change.
#include <QString>

inline QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}
