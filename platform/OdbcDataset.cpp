#include "OdbcDataset.h"
#include "DatabaseError.h"
#include "OdbcConnection.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <atomic>

namespace {
std::atomic<quint64> sentStatements{0};

// Every statement reaches the database here, so the count cannot miss one.
bool execCounted(QSqlQuery& query, const QString& text)
{
    ++sentStatements;
    return query.exec(text);
}
}  // namespace

quint64 OdbcDataset::statementsSent()
{
    return sentStatements.load();
}

OdbcDataset::OdbcDataset(OdbcConnection& connection, Cursor cursor)
    : connection_(connection), cursor_(cursor)
{
    sql_.setOnChange([this] { setActive(false); });
}

void OdbcDataset::setActive(bool value)
{
    if (value == active_)
        return;
    if (value) {
        open();
        return;
    }
    query_.finish();
    query_ = QSqlQuery();
    active_ = false;
    eof_ = true;
    rows_.clear();
    row_.clear();
}

void OdbcDataset::open()
{
    if (!connection_.Connected())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    query_ = QSqlQuery(connection_.database());
    query_.setForwardOnly(true);
    if (!execCounted(query_, sql_.Text()))
        throw EDatabaseError(sqlErrorText(query_.lastError()));
    if (!query_.isSelect()) {
        query_ = QSqlQuery();
        throw EDatabaseError(QStringLiteral("The statement returns no result set"));
    }
    const QSqlRecord record = query_.record();
    defs_.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        defs_.append({field.name(), fieldTypeOf(field.metaType()), int(qMax(0, field.length()))});
    }
    active_ = true;
    position_ = 0;
    rows_.clear();
    if (cursor_ == Cursor::Client) {
        while (query_.next()) {
            fetchCurrent();
            rows_.append(row_);
        }
        query_.finish();
        eof_ = rows_.isEmpty();
        row_ = eof_ ? QVector<QVariant>() : rows_.first();
        return;
    }
    eof_ = !query_.next();
    if (!eof_)
        fetchCurrent();
    else if (query_.lastError().isValid())
        throw EDatabaseError(sqlErrorText(query_.lastError()));
}

void OdbcDataset::fetchCurrent()
{
    row_.resize(defs_.size());
    for (int i = 0; i < defs_.size(); ++i)
        row_[i] = query_.value(i);
}

bool OdbcDataset::Eof() const
{
    return !active_ || eof_;
}

QVariant OdbcDataset::value(int index) const
{
    return index < row_.size() ? row_[index] : QVariant();
}

void OdbcDataset::Next()
{
    if (!active_ || eof_)
        return;
    ++position_;
    if (cursor_ == Cursor::Client) {
        eof_ = position_ >= rows_.size();
        if (!eof_)
            row_ = rows_[position_];
        return;
    }
    eof_ = !query_.next();
    if (!eof_)
        fetchCurrent();
}

void OdbcDataset::First()
{
    if (!active_)
        return;
    if (cursor_ == Cursor::Client) {
        position_ = 0;
        eof_ = rows_.isEmpty();
        row_ = eof_ ? QVector<QVariant>() : rows_.first();
        return;
    }
    if (position_ == 0)
        return;
    // A forward-only result cannot rewind: run the statement again.
    setActive(false);
    setActive(true);
}

void OdbcDataset::Last()
{
    if (!active_ || eof_)
        return;
    if (cursor_ == Cursor::Client) {
        position_ = int(rows_.size()) - 1;
        row_ = rows_.last();
        return;
    }
    while (query_.next()) {
        fetchCurrent();
        ++position_;
    }
}

int OdbcDataset::RecordCount() const
{
    if (!active_)
        return 0;
    if (cursor_ == Cursor::Client)
        return int(rows_.size());
    return eof_ ? position_ : position_ + 1;
}

void OdbcDataset::ExecSQL()
{
    if (!connection_.Connected())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    setActive(false);
    rowsAffected_ = -1;
    QSqlQuery statement(connection_.database());
    if (!execCounted(statement, sql_.Text()))
        throw EDatabaseError(sqlErrorText(statement.lastError()));
    rowsAffected_ = statement.numRowsAffected();
}
