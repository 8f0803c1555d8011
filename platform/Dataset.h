#pragma once
// The rows-and-fields view shared by the ODBC query stand-in and the memory table.
#include "DateTime.h"
#include "StringList.h"

#include <QVariant>
#include <QVector>

#include <optional>

// Field types, numbered as the system's schema code expects them.
enum TFieldType {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
    ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
    ftBlob = 15, ftMemo = 16, ftLargeint = 25, ftWideString = 24, ftFMTBcd = 37,
};

struct FieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
};
using FieldDefList = QVector<FieldDef>;

// One column of the current row. NULL reads as 0 or empty text.
class Field {
public:
    Field() = default;
    Field(FieldDef def, QVariant value) : def_(std::move(def)), value_(std::move(value)) {}

    const QString& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;

private:
    FieldDef def_;
    QVariant value_;
};
using FieldList = QVector<Field>;

TFieldType fieldTypeOf(const QVariant& value);
TFieldType fieldTypeOf(QMetaType type);

class Dataset {
public:
    virtual ~Dataset() = default;

    virtual bool Active() const = 0;
    virtual void setActive(bool value) = 0;
    void Open() { setActive(true); }
    void Close() { setActive(false); }

    virtual bool Eof() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual int RecordCount() const = 0;

    virtual const FieldDefList& fieldDefs() const = 0;
    // Value of column index on the current row.
    virtual QVariant value(int index) const = 0;

    FieldList fields() const;
    QStringList fieldNames() const;
    // Case-insensitive; a missing name raises the error naming the fields there are.
    Field FieldByName(const QString& name) const;
    // The position FieldByName finds, so a caller walking many rows looks it up once.
    int fieldIndex(const QString& name) const;
    Field fieldAt(int index) const;
    // What fieldAt(index) reads, without making the Field: for a caller
    // reading many rows.
    bool isNullAt(int index) const;
    QString stringAt(int index) const;
    int integerAt(int index) const;
    double floatAt(int index) const;
    TDateTime dateTimeAt(int index) const;

protected:
    // What dateTimeAt, stringAt, integerAt and floatAt read, straight from the
    // row, where a dataset can give exactly what the generic reading of the
    // value would; nothing when it cannot, and the generic reading answers.
    virtual std::optional<TDateTime> directDateTime(int) const { return std::nullopt; }
    virtual std::optional<QString> directString(int) const { return std::nullopt; }
    virtual std::optional<int> directInteger(int) const { return std::nullopt; }
    virtual std::optional<double> directFloat(int) const { return std::nullopt; }

private:
    QVariant valueAt(int index) const;
};
