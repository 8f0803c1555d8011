#include "DateTime.h"

#include <QRegularExpression>
#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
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

QDateTime QtFromDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        date = date.addDays(1);
    }
    // Without a time zone: a local time that a clock change skips would move.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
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
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    const QString p = pattern.toLower();
    for (int i = 0; i < p.size();) {
        const QStringView rest = QStringView(p).mid(i);
        if (rest.startsWith(u"yyyy")) { out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')); i += 4; }
        else if (rest.startsWith(u"yy")) { out += two(d.year() % 100); i += 2; }
        else if (rest.startsWith(u"mm")) { out += two(d.month()); i += 2; }
        else if (rest.startsWith(u"dd")) { out += two(d.day()); i += 2; }
        else if (rest.startsWith(u"hh")) { out += two(t.hour()); i += 2; }
        else if (rest.startsWith(u"nn")) { out += two(t.minute()); i += 2; }
        else if (rest.startsWith(u"ss")) { out += two(t.second()); i += 2; }
        else if (rest.startsWith(u"zzz")) { out += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')); i += 3; }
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
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return false;
    value = kEpoch.daysTo(date);
    return true;
}
