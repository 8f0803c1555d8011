#pragma once
// A query over an ODBC connection: statement lines, open and walk the rows,
// or execute a statement that yields none. Statements go as plain text.
#include "Dataset.h"
#include "OdbcBlockCursor.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

class OdbcConnection;

class OdbcDataset : public Dataset {
public:
    enum class Cursor {
        ForwardOnly,  // rows are fetched as the caller walks them
        Client,       // the whole result is fetched at open, as a client-side cursor
    };

    explicit OdbcDataset(OdbcConnection& connection, Cursor cursor = Cursor::ForwardOnly);

    // Changing the lines closes an open dataset.
    StringList& SQL() { return sql_; }
    OdbcConnection& connection() const { return connection_; }

    bool Active() const override { return active_; }
    void setActive(bool value) override;
    bool Eof() const override;
    void First() override;
    void Next() override;
    void Last() override;
    int RecordCount() const override;
    const FieldDefList& fieldDefs() const override { return defs_; }
    QVariant value(int index) const override;

    // Runs the statement text; raises the database's error.
    void ExecSQL();
    // Runs text, the statement with a "?" where each of values goes, bound as
    // exactly that text (see OdbcBlockCursor::run); raises as ExecSQL does.
    void ExecSQL(const QString& text, const QStringList& values);
    // The rows the last ExecSQL changed, as the driver counts them.
    int RowsAffected() const { return rowsAffected_; }

    // Statements handed to a database by any dataset since the process started.
    static quint64 statementsSent();

protected:
    std::optional<TDateTime> directDateTime(int index) const override;
    std::optional<QString> directString(int index) const override;
    std::optional<int> directInteger(int index) const override;
    std::optional<double> directFloat(int index) const override;

private:
    void open();
    // Opens through the block reader; false when the result has columns only
    // Qt SQL reads (binary data). Raises when the statement fails.
    bool openInBlocks(const QString& text);
    void openThroughQt(const QString& text);
    // Runs a statement through a handle of its own; false, with the error, when it fails.
    bool execute(const QString& text, const QStringList& values, QSqlError& error);
    // Ends the block reader; one of a connection made again since is dropped unfreed.
    void releaseBlocks();
    void fetchCurrent();
    // The block reader of the current row, when it gives the values of a
    // forward-only read; nullptr otherwise.
    const OdbcBlockCursor* blockRow() const
    {
        return block_ && cursor_ == Cursor::ForwardOnly && !eof_ ? block_.get() : nullptr;
    }
    // An open connection, or one lost earlier and made again now; raises otherwise.
    void requireConnection();
    // After a failed statement: when the connection was lost, opens it again
    // once and answers true (the statement may be run again); raises in words
    // when it cannot, or when a transaction was lost with it.
    bool reconnectIfLost(const QSqlError& error);
    // Fetches the next row into row_; false at the end of the rows; raises on a fetch error.
    bool nextRow();

    OdbcConnection& connection_;
    Cursor cursor_;
    StringList sql_;
    // Rows that can be read in blocks are; the others come through Qt SQL.
    std::unique_ptr<OdbcBlockCursor> block_;
    QSqlQuery query_;
    bool active_ = false;
    FieldDefList defs_;
    QVector<QVariant> row_;
    QVector<QVector<QVariant>> rows_;  // client cursor only
    int position_ = 0;                  // rows passed so far
    quint64 generation_ = 0;            // of the connection the result came from
    bool eof_ = true;
    int rowsAffected_ = -1;
};
