/*
 * Converts a field's QVariant value into strings, integers, floats and TDateTime. The four
 * converters serve Field's As methods and Dataset's At accessors alike. Each At accessor first
 * tries the dataset's direct typed read and converts valueAt only when that yields nothing. A null
 * converts to an empty text or to 0. At end of file every value reads as null while the field
 * definitions stay.
 */
#include "Dataset.h"
#include "DatabaseError.h"

#include <QDateTime>
#include <cmath>

namespace {
// Declared ahead because stringOf formats date values through it.
TDateTime dateTimeOf(const QVariant& value, const QString& name);

QString stringOf(const QVariant& value, const QString& name)
{
    if (value.isNull())
        return {};
    // Dates and date-times are shown in the short date format followed by the time.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return FormatDateTime(formatSettings().ShortDateFormat + QStringLiteral(" hh:nn:ss"), dateTimeOf(value, name));
    return value.toString();
}

int integerOf(const QVariant& value, const QString& name)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
        return int(std::llround(value.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        const QString text = value.toString().trimmed();
        // A text is tried as a whole number first, then as a real number that is rounded. For
        // example, "42" gives 42 and " 4.6 " gives 5.
        const int whole = text.toInt(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        if (ok)
            return int(std::llround(real));
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(value.toString(), name));
    }
    default:
        // Any other type goes through toLongLong, so a true boolean gives 1.
        return int(value.toLongLong());
    }
}

double floatOf(const QVariant& value, const QString& name)
{
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double real = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                     .arg(value.toString(), name));
        return real;
    }
    return value.toDouble();
}

TDateTime dateTimeOf(const QVariant& value, const QString& name)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return DateTimeFromQt(value.toDateTime());
    case QMetaType::QDate:
        // A date is its day alone: local midnight may not exist (a clock change at 00:00).
        return DateTimeFromQt(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC));
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // Three forms are tried in order: ISO with milliseconds, date and time separated by a
        // space, then a date alone at UTC midnight.
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
        if (!dt.isValid())
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time for field '%2'")
                                     .arg(text, name));
        return DateTimeFromQt(dt);
    }
    default:
        // A numeric value is taken as the TDateTime number itself.
        return value.toDouble();
    }
}
}  // namespace

QString Field::AsString() const
{
    return stringOf(value_, def_.Name);
}

int Field::AsInteger() const
{
    return integerOf(value_, def_.Name);
}

double Field::AsFloat() const
{
    return floatOf(value_, def_.Name);
}

TDateTime Field::AsDateTime() const
{
    return dateTimeOf(value_, def_.Name);
}

TFieldType fieldTypeOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString: case QMetaType::QChar: return ftString;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: return ftSmallint;
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftUnknown;
    }
}

TFieldType fieldTypeOf(const QVariant& value)
{
    return fieldTypeOf(value.metaType());
}

FieldList Dataset::fields() const
{
    FieldList result;
    const FieldDefList& defs = fieldDefs();
    for (int i = 0; i < defs.size(); ++i)
        result.append(Field(defs[i], Eof() ? QVariant() : value(i)));
    return result;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const FieldDef& def : fieldDefs())
        names << def.Name;
    return names;
}

Field Dataset::FieldByName(const QString& name) const
{
    return fieldAt(fieldIndex(name));
}

int Dataset::fieldIndex(const QString& name) const
{
    const FieldDefList& defs = fieldDefs();
    // Names match without regard to case, and the first match wins.
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // The error lists every field name, so a misspelled name can be seen against them.
    throw EDatabaseError(QStringLiteral("Field '%1' not found (fields: %2)")
                             .arg(name, fieldNames().join(QStringLiteral(", "))));
}

Field Dataset::fieldAt(int index) const
{
    // The index is not checked here. FieldByName only passes one that fieldIndex found.
    return Field(fieldDefs()[index], Eof() ? QVariant() : value(index));
}

QVariant Dataset::valueAt(int index) const
{
    return Eof() ? QVariant() : value(index);
}

bool Dataset::isNullAt(int index) const
{
    return valueAt(index).isNull();
}

QString Dataset::stringAt(int index) const
{
    // The direct text is moved out of the optional rather than copied.
    if (std::optional<QString> directo = directString(index))
        return std::move(*directo);
    return stringOf(valueAt(index), fieldDefs()[index].Name);
}

int Dataset::integerAt(int index) const
{
    if (const std::optional<int> directo = directInteger(index))
        return *directo;
    return integerOf(valueAt(index), fieldDefs()[index].Name);
}

double Dataset::floatAt(int index) const
{
    if (const std::optional<double> directo = directFloat(index))
        return *directo;
    return floatOf(valueAt(index), fieldDefs()[index].Name);
}

TDateTime Dataset::dateTimeAt(int index) const
{
    if (const std::optional<TDateTime> directo = directDateTime(index))
        return *directo;
    return dateTimeOf(valueAt(index), fieldDefs()[index].Name);
}
