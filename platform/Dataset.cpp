#include "Dataset.h"
#include "DatabaseError.h"

#include <QDateTime>
#include <cmath>

QString Field::AsString() const
{
    if (value_.isNull())
        return {};
    if (value_.typeId() == QMetaType::QDateTime || value_.typeId() == QMetaType::QDate)
        return FormatDateTime(formatSettings().ShortDateFormat + QStringLiteral(" hh:nn:ss"), AsDateTime());
    return value_.toString();
}

int Field::AsInteger() const
{
    if (value_.isNull())
        return 0;
    switch (value_.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return int(std::llround(value_.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        const QString text = value_.toString().trimmed();
        const int whole = text.toInt(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        if (ok)
            return int(std::llround(real));
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(value_.toString(), def_.Name));
    }
    default:
        return int(value_.toLongLong());
    }
}

double Field::AsFloat() const
{
    if (value_.isNull())
        return 0;
    if (value_.typeId() == QMetaType::QString) {
        bool ok = false;
        const double real = value_.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                     .arg(value_.toString(), def_.Name));
        return real;
    }
    return value_.toDouble();
}

TDateTime Field::AsDateTime() const
{
    if (value_.isNull())
        return 0;
    switch (value_.typeId()) {
    case QMetaType::QDateTime:
        return DateTimeFromQt(value_.toDateTime());
    case QMetaType::QDate:
        // A date is its day alone: local midnight may not exist (a clock change at 00:00).
        return DateTimeFromQt(QDateTime(value_.toDate(), QTime(0, 0), Qt::UTC));
    case QMetaType::QString: {
        const QString text = value_.toString().trimmed();
        QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
        if (!dt.isValid())
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time for field '%2'")
                                     .arg(text, def_.Name));
        return DateTimeFromQt(dt);
    }
    default:
        return value_.toDouble();
    }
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
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("Field '%1' not found (fields: %2)")
                             .arg(name, fieldNames().join(QStringLiteral(", "))));
}

Field Dataset::fieldAt(int index) const
{
    return Field(fieldDefs()[index], Eof() ? QVariant() : value(index));
}
