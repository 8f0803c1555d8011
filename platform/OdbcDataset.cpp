#include "OdbcDataset.h"
#include "DatabaseError.h"
#include "OdbcConnection.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <atomic>

namespace {
std::atomic<quint64> sentStatements{0};

const QString kNoResultSet = QStringLiteral("The statement returns no result set");

// Every statement reaches the database here, so the count cannot miss one.
bool execCounted(QSqlQuery& query, const QString& text)
{
    ++sentStatements;
    return query.exec(text);
}

OdbcBlockCursor::Run runCounted(OdbcBlockCursor& statement, const QString& text, const QStringList& values = {})
{
    const OdbcBlockCursor::Run run = statement.run(text, values);
    if (run != OdbcBlockCursor::Run::Failed || statement.lastError().isValid())
        ++sentStatements;
    return run;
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
    // Released, never finished: a result of a connection made again since holds
    // a handle the driver may have given to another statement.
    releaseBlocks();
    query_ = QSqlQuery();
    active_ = false;
    eof_ = true;
    rows_.clear();
    row_.clear();
}

void OdbcDataset::requireConnection()
{
    if (connection_.Connected())
        return;
    if (!connection_.reconnectPending())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    connection_.reconnect();
}

void OdbcDataset::open()
{
    requireConnection();
    const QString text = sql_.Text();
    if (!openInBlocks(text))
        openThroughQt(text);
    active_ = true;
    position_ = 0;
    rows_.clear();
    if (cursor_ == Cursor::Client) {
        while (nextRow())
            rows_.append(row_);
        releaseBlocks();
        query_ = QSqlQuery();
        eof_ = rows_.isEmpty();
        row_ = eof_ ? QVector<QVariant>() : rows_.first();
        return;
    }
    eof_ = !nextRow();
}

// A statement that failed on a connection lost is run again on the new one,
// and one whose columns cannot be bound is run again the usual way, which
// reads them: reading again changes nothing in the database.
bool OdbcDataset::openInBlocks(const QString& text)
{
    block_ = std::make_unique<OdbcBlockCursor>(connection_.database());
    OdbcBlockCursor::Run run = runCounted(*block_, text);
    if (run == OdbcBlockCursor::Run::Failed) {
        const QSqlError error = block_->lastError();
        block_.reset();
        if (!reconnectIfLost(error))
            throw EDatabaseError(sqlErrorText(error));
        block_ = std::make_unique<OdbcBlockCursor>(connection_.database());
        run = runCounted(*block_, text);
        if (run == OdbcBlockCursor::Run::Failed)
            throw EDatabaseError(sqlErrorText(block_->lastError()));
    }
    if (run == OdbcBlockCursor::Run::InBlocks) {
        generation_ = connection_.generation();
        defs_ = block_->fieldDefs();
        return true;
    }
    block_.reset();
    // It ran once, as the usual way would have run it: not again.
    if (run == OdbcBlockCursor::Run::NoRows)
        throw EDatabaseError(kNoResultSet);
    return false;
}

void OdbcDataset::openThroughQt(const QString& text)
{
    query_ = QSqlQuery(connection_.database());
    query_.setForwardOnly(true);
    if (!execCounted(query_, text)) {
        const QSqlError error = query_.lastError();
        if (!reconnectIfLost(error))
            throw EDatabaseError(sqlErrorText(error));
        // Reading again on the new connection changes nothing in the database.
        query_ = QSqlQuery(connection_.database());
        query_.setForwardOnly(true);
        if (!execCounted(query_, text))
            throw EDatabaseError(sqlErrorText(query_.lastError()));
    }
    if (!query_.isSelect()) {
        query_ = QSqlQuery();
        throw EDatabaseError(kNoResultSet);
    }
    generation_ = connection_.generation();
    const QSqlRecord record = query_.record();
    defs_.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        defs_.append({field.name(), fieldTypeOf(field.metaType()), int(qMax(0, field.length()))});
    }
}

void OdbcDataset::releaseBlocks()
{
    if (block_ && generation_ != connection_.generation())
        block_->abandon();
    block_.reset();
}

bool OdbcDataset::nextRow()
{
    if (generation_ != connection_.generation()) {
        setActive(false);
        throw EDatabaseError(QStringLiteral("Se perdió la conexión con la base de datos mientras se leían las filas; "
                                            "se volvió a conectar y la lectura debe empezar de nuevo"));
    }
    if (block_) {
        bool more = false;
        try {
            more = block_->next();
        } catch (const EDatabaseError&) {
            setActive(false);
            throw;
        }
        if (!more)
            return false;
        // A forward-only reader converts a value only when it is asked for.
        if (cursor_ == Cursor::Client) {
            row_.resize(defs_.size());
            for (int i = 0; i < defs_.size(); ++i)
                row_[i] = block_->value(i);
        }
        return true;
    }
    if (query_.next()) {
        fetchCurrent();
        return true;
    }
    // The driver's end of rows and its fetch errors both end next(); only the
    // error leaves lastError set, and it must not read as the end of the rows.
    if (query_.lastError().isValid()) {
        const QString text = sqlErrorText(query_.lastError());
        setActive(false);
        throw EDatabaseError(text);
    }
    return false;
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
    if (block_ && cursor_ == Cursor::ForwardOnly)
        return eof_ ? QVariant() : block_->value(index);
    return index < row_.size() ? row_[index] : QVariant();
}

std::optional<TDateTime> OdbcDataset::directDateTime(int index) const
{
    const OdbcBlockCursor* row = blockRow();
    return row ? row->dateTime(index) : std::nullopt;
}

std::optional<QString> OdbcDataset::directString(int index) const
{
    const OdbcBlockCursor* row = blockRow();
    return row ? row->text(index) : std::nullopt;
}

std::optional<int> OdbcDataset::directInteger(int index) const
{
    const OdbcBlockCursor* row = blockRow();
    return row ? row->integer(index) : std::nullopt;
}

std::optional<double> OdbcDataset::directFloat(int index) const
{
    const OdbcBlockCursor* row = blockRow();
    return row ? row->real(index) : std::nullopt;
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
    eof_ = !nextRow();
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
    while (nextRow())
        ++position_;
}

int OdbcDataset::RecordCount() const
{
    if (!active_)
        return 0;
    if (cursor_ == Cursor::Client)
        return int(rows_.size());
    return eof_ ? position_ : position_ + 1;
}

// Sent as the block reader sends its statements, past the driver's misreading
// of their texts, with each "?" of the text taking one of values.
bool OdbcDataset::execute(const QString& text, const QStringList& values, QSqlError& error)
{
    OdbcBlockCursor statement(connection_.database());
    if (runCounted(statement, text, values) == OdbcBlockCursor::Run::Failed) {
        error = statement.lastError();
        return false;
    }
    rowsAffected_ = int(statement.rowCount());
    return true;
}

void OdbcDataset::ExecSQL()
{
    ExecSQL(sql_.Text(), {});
}

void OdbcDataset::ExecSQL(const QString& text, const QStringList& values)
{
    requireConnection();
    setActive(false);
    rowsAffected_ = -1;
    QSqlError error;
    if (execute(text, values, error))
        return;
    // A statement the driver never received (no words from it) may run on the
    // new connection; one that reached it may have run before the connection broke.
    const bool neverSent = error.databaseText().trimmed().isEmpty() && error.driverText().trimmed().isEmpty();
    if (!reconnectIfLost(error))
        throw EDatabaseError(sqlErrorText(error));
    if (!neverSent)
        throw EDatabaseError(QStringLiteral("Se perdió la conexión con la base de datos (%1). Se volvió a conectar, "
                                            "pero la instrucción no se repitió: puede haberse ejecutado o no.")
                                 .arg(sqlErrorText(error)));
    if (!execute(text, values, error))
        throw EDatabaseError(sqlErrorText(error));
}

bool OdbcDataset::reconnectIfLost(const QSqlError& error)
{
    if (!connection_.lost())
        return false;
    const bool inTransaction = connection_.inTransaction();
    connection_.reconnect();
    if (inTransaction)
        throw EDatabaseError(QStringLiteral("Se perdió la conexión con la base de datos durante una transacción (%1). "
                                            "Se volvió a conectar; los cambios de la transacción no se guardaron.")
                                 .arg(sqlErrorText(error)));
    return true;
}
