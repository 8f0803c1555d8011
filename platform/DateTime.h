#pragma once
// Date-time values as the system stores them: days since 30 December 1899,
// the fraction being the time of day.
#include <QDateTime>
#include <QString>

using TDateTime = double;

// Process-wide date and time separators and short date pattern.
struct FormatSettings {
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
};
FormatSettings& formatSettings();

TDateTime DateTimeFromQt(const QDateTime& value);
QDateTime QtFromDateTime(TDateTime value);
// The day a value falls on, counted from 30 December 1899, and its time of day
// in whole milliseconds: a time that rounds to midnight is the next day's start.
struct DayAndTime {
    qint64 day = 0;
    qint64 msecs = 0;
};
DayAndTime splitDateTime(TDateTime value);
TDateTime Now();
TDateTime EncodeDate(int year, int month, int day);

// Renders a pattern such as "dd/MM/yyyy hh:nn:ss": yyyy, yy, mm, dd, hh, nn, ss, zzz
// in any letter case; "/" and ":" become the process's separators.
QString FormatDateTime(const QString& pattern, TDateTime value);

// Parses a date written in the short date pattern; false when it names no date.
bool TryStrToDate(const QString& text, TDateTime& value);
