#pragma once
// Rows of a query read through the ODBC API in blocks: a statement handle of
// its own on the connection under Qt SQL's, every column bound once, a block
// of rows fetched at a time. A handle lives for one statement only, as a
// connection made again frees every handle of the old one. Values take the
// types and NULL rules Qt SQL's ODBC driver gives them, so a dataset reads the
// same whichever way its rows come. Texts are read as UTF-8 bytes where the
// connection's character set is UTF-8, as UTF-16 elsewhere, every character
// as the database holds it. Texts too long to bind in blocks (TEXT, LONGTEXT,
// wide varchar) are read whole after each row is fetched, a row at a time.
#include "Dataset.h"
#include "DateTime.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVector>

#include <sql.h>

#include <memory>
#include <optional>
#include <vector>

class OdbcBlockCursor {
public:
    // On the ODBC connection under db.
    explicit OdbcBlockCursor(const QSqlDatabase& db);
    ~OdbcBlockCursor();
    OdbcBlockCursor(const OdbcBlockCursor&) = delete;
    OdbcBlockCursor& operator=(const OdbcBlockCursor&) = delete;

    // What became of a statement given to run.
    enum class Run {
        InBlocks,  // it ran; its rows are read here, in blocks
        Failed,    // it did not run
        NoRows,    // it ran and returns no rows
        Unbound,   // it ran, but a column cannot be read here (binary data)
    };
    // Sends and runs the statement in one call, then binds its columns. A
    // statement prepared first costs the driver and the server a second pass
    // over its text, which for a long list of names is most of its time.
    // Each "?" of the text takes one of textParameters, sent as its UTF-8
    // bytes with their exact length: only for connections whose character
    // set is UTF-8 (bound as UTF-16, the MariaDB driver adds a NUL to a text
    // that holds a character beyond ASCII).
    Run run(const QString& text, const QStringList& textParameters = {});
    // Why the last statement did not run; no words at all when it never
    // reached the driver.
    const QSqlError& lastError() const { return lastError_; }
    // The rows the last statement changed, as the driver counts them.
    SQLLEN rowCount() const { return rowCount_; }
    const FieldDefList& fieldDefs() const { return defs_; }
    // Moves to the next row; false after the last. A failed fetch raises.
    bool next();
    QVariant value(int column) const;
    // A date-time column's value as the date-time value its QVariant reads
    // as, without making the local QDateTime; nothing when it is NULL, not a
    // date-time column, or the local time zone moves its clocks.
    std::optional<TDateTime> dateTime(int column) const;
    // What a dataset's stringAt, integerAt and floatAt make of the column's
    // QVariant, read from the buffer where the column's type makes that a
    // plain copy (a text's, an integer's or a double's own); nothing otherwise.
    std::optional<QString> text(int column) const;
    std::optional<int> integer(int column) const;
    std::optional<double> real(int column) const;
    // Ends the result.
    void close();
    // Forgets the handle without freeing it: its connection is gone, and the
    // driver may have handed the same handle to another statement since.
    void abandon() { statement_ = SQL_NULL_HSTMT; }

private:
    struct Column {
        QMetaType type;
        SQLSMALLINT cType = 0;
        SQLLEN width = 0;  // bytes of one row's value
        char* data = nullptr;
        SQLLEN* lengths = nullptr;
        int longText = -1;  // a long text's place in longTexts_, read by SQLGetData
    };
    // Room for every column's block of values and lengths, taken from the
    // rooms of statements that ended before, which are already paged in.
    struct Room {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    static std::vector<Room>& rooms();
    static Room takeRoom(std::size_t size);
    static void giveBackRoom(Room room);

    // The column at index, or nullptr outside the row.
    const Column* columnAt(int index) const
    {
        return index >= 0 && std::size_t(index) < columns_.size() ? &columns_[std::size_t(index)] : nullptr;
    }
    const char* bytesOf(const Column& column) const { return column.data + std::size_t(column.width) * row_; }
    bool nullIn(const Column& column) const { return column.lengths[row_] == SQL_NULL_DATA; }
    QString textOf(const Column& column) const;

    bool describe(SQLSMALLINT count);
    void bind();
    // The long texts of the row just fetched; false when the driver fails.
    bool readLongTexts();
    bool readLongText(SQLUSMALLINT number, Column& column);
    QSqlError error(const QString& step) const;

    SQLHDBC connection_ = SQL_NULL_HDBC;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    FieldDefList defs_;
    std::vector<Column> columns_;
    Room room_;
    std::vector<QString> longTexts_;
    std::vector<char> longBytes_;  // a long text's bytes as they come, kept for the next
    QSqlError lastError_;
    SQLLEN rowCount_ = -1;
    SQLULEN rowsPerBlock_ = 0;
    SQLULEN fetched_ = 0;
    SQLULEN row_ = 0;
    bool open_ = false;
    bool utf8_ = false;  // texts are read as UTF-8 bytes
};
