#include "DateTime.h"

#include <QRegularExpression>
#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// The decimal digits of n, at least width characters, zeros first (after a
// minus sign), as QString::arg pads with '0'; written without a format string,
// as lists and records format many dates.
void appendZeroPadded(QString& out, int n, int width)
{
    char digits[12];
    int count = 0;
    unsigned value = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    if (n < 0)
        out += QLatin1Char('-');
    for (int pad = width - count - (n < 0 ? 1 : 0); pad > 0; --pad)
        out += QLatin1Char('0');
    while (count > 0)
        out += QLatin1Char(digits[--count]);
}
}  // namespace

FormatSettings& formatSettings()
{
    static FormatSettings settings;
    return settings;
}

TDateTime DateTimeFromQt(const QDateTime& value)
{
    const double days = kEpoch.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight of that day.
    return days >= 0 ? days + fraction : days - fraction;
}

DayAndTime splitDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    DayAndTime parts{static_cast<qint64>(whole), std::llround(std::fabs(value - whole) * kMsPerDay)};
    if (parts.msecs >= qint64(kMsPerDay)) {
        parts.msecs -= qint64(kMsPerDay);
        ++parts.day;
    }
    return parts;
}

QDateTime QtFromDateTime(TDateTime value)
{
    const DayAndTime parts = splitDateTime(value);
    // Without a time zone: a local time that a clock change skips would move.
    return QDateTime(kEpoch.addDays(parts.day), QTime::fromMSecsSinceStartOfDay(int(parts.msecs)), Qt::UTC);
}

TDateTime Now()
{
    return DateTimeFromQt(QDateTime::currentDateTime());
}

TDateTime EncodeDate(int year, int month, int day)
{
    return kEpoch.daysTo(QDate(year, month, day));
}

QString FormatDateTime(const QString& pattern, TDateTime value)
{
    const QDateTime dt = QtFromDateTime(value);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    out.reserve(pattern.size() + 2);
    const auto two = [&out](int n) { appendZeroPadded(out, n, 2); };
    const QString p = pattern.toLower();
    for (int i = 0; i < p.size();) {
        const QStringView rest = QStringView(p).mid(i);
        if (rest.startsWith(u"yyyy")) { appendZeroPadded(out, d.year(), 4); i += 4; }
        else if (rest.startsWith(u"yy")) { two(d.year() % 100); i += 2; }
        else if (rest.startsWith(u"mm")) { two(d.month()); i += 2; }
        else if (rest.startsWith(u"dd")) { two(d.day()); i += 2; }
        else if (rest.startsWith(u"hh")) { two(t.hour()); i += 2; }
        else if (rest.startsWith(u"nn")) { two(t.minute()); i += 2; }
        else if (rest.startsWith(u"ss")) { two(t.second()); i += 2; }
        else if (rest.startsWith(u"zzz")) { appendZeroPadded(out, t.msec(), 3); i += 3; }
        else if (p[i] == QLatin1Char('/')) { out += formatSettings().DateSeparator; ++i; }
        else if (p[i] == QLatin1Char(':')) { out += formatSettings().TimeSeparator; ++i; }
        else { out += pattern[i]; ++i; }
    }
    return out;
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    // The order of day, month and year follows the short date pattern.
    const QString order = formatSettings().ShortDateFormat.toLower();
    const QList<int> positions = {int(order.indexOf(QLatin1Char('d'))), int(order.indexOf(QLatin1Char('m'))),
                                  int(order.indexOf(QLatin1Char('y')))};
    const QStringList parts = text.trimmed().split(formatSettings().DateSeparator);
    if (parts.size() != 3 || positions.contains(-1))
        return false;
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[sorted.indexOf(positions[i])].toInt(&ok);
        if (!ok)
            return false;
    }
    // Dates run from year 1 to 9999, as the databases' date literals do.
    if (numbers[2] < 1 || numbers[2] > 9999)
        return false;
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return false;
    value = kEpoch.daysTo(date);
    return true;
}
