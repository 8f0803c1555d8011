#pragma once
// An in-memory table: field definitions, rows, append and post, and a copy of
// another dataset's structure and rows.
#include "Dataset.h"

class MemTable : public Dataset {
public:
    // Definitions may be edited while the table is closed.
    FieldDefList& FieldDefsList() { return defs_; }
    const FieldDefList& fieldDefs() const override { return defs_; }

    // Opens the table empty with the current definitions.
    void CreateDataSet();

    bool Active() const override { return active_; }
    void setActive(bool value) override;
    bool Eof() const override { return !active_ || position_ >= rows_.size(); }
    void First() override { position_ = 0; }
    void Next() override;
    void Last() override;
    int RecordCount() const override { return active_ ? int(rows_.size()) : 0; }
    QVariant value(int index) const override;

    // A new row, filled through setFieldValue and kept by Post.
    void Append();
    void setFieldValue(const QString& name, const QVariant& value);
    void Post();

    // Takes the source's definitions, then appends every row from its first on, and opens.
    void CopyDataSet(Dataset& source);

private:
    int indexOf(const QString& name) const;

    FieldDefList defs_;
    QVector<QVector<QVariant>> rows_;
    QVector<QVariant> pending_;
    bool appending_ = false;
    bool active_ = false;
    qsizetype position_ = 0;
};
