#include "OdbcBlockCursor.h"
#include "DatabaseError.h"
#include "OdbcConnection.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlext.h>

namespace {
constexpr SQLULEN kRowsPerBlock = 256;
// Longer texts are read after each row: a block of them would take too much room.
constexpr SQLULEN kLongestBoundText = 1024;
// The first read of a long text; a longer one takes the room its length asks for.
constexpr std::size_t kFirstLongRead = 4096;

// The text of UTF-8 bytes, every character kept: Qt's decoding drops a
// leading U+FEFF as a byte-order mark, which in a value is a character.
QString textFromUtf8(const char* bytes, qsizetype size)
{
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
            .decode(QByteArrayView(bytes, size));
    return QString::fromUtf8(bytes, size);
}

// The text of UTF-16 units as they are: QString::fromUtf16 drops a leading
// U+FEFF and reads a leading U+FFFE as swapping the bytes of every unit.
QString textFromUtf16(const char* bytes, qsizetype units)
{
    return QString(reinterpret_cast<const QChar*>(bytes), units);
}

// Runs the statement text. MariaDB Connector/ODBC 3.1 measures a text given
// with its length by the low byte of each UTF-16 unit, taking a unit whose low
// byte is D8-DB (Ú Ø Ù Û, Hebrew and Cyrillic letters) for the first of a
// surrogate pair: it reads on past the text, one unit for each, through the
// terminator into whatever memory follows. Blanks there make that reading harmless.
SQLRETURN executeDirect(SQLHSTMT statement, const QString& text)
{
    const auto readsPast = [](QChar c) { return (c.unicode() & 0xFC) == 0xD8; };
    const qsizetype past = std::count_if(text.cbegin(), text.cend(), readsPast);
    const QString padded = past == 0 ? text : text + QString(past, QLatin1Char(' '));
    return SQLExecDirectW(statement, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(padded.utf16())),
                          SQLINTEGER(text.size()));
}

// Whether the driver reads a column by SQLGetData after a later column it binds.
bool readsAnyColumn(SQLHDBC connection)
{
    SQLUINTEGER extensions = 0;
    return SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))
           && (extensions & SQL_GD_ANY_COLUMN);
}

// The diagnostic texts of a handle joined as Qt SQL joins them, so an error
// reads the same whichever way its statement ran.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QString result;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, state, &native, nullptr, 0, &length)))
            break;
        QVector<SQLWCHAR> text(length + 1);
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()),
                                          &length)))
            break;
        const QString message = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), length);
        if (result != message) {
            if (!result.isEmpty())
                result += QLatin1Char(' ');
            result += message;
        }
    }
    return result;
}

// The value type Qt SQL's ODBC driver gives a column of that SQL type. Byte-sized
// integers, bits and decimals are left to it: how it reads them, NULLs above
// all, depends on the driver.
QMetaType valueType(SQLSMALLINT sqlType, bool isSigned)
{
    switch (sqlType) {
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return QMetaType::fromType<double>();
    case SQL_SMALLINT: case SQL_INTEGER:
        return isSigned ? QMetaType::fromType<int>() : QMetaType::fromType<uint>();
    case SQL_BIGINT:
        return isSigned ? QMetaType::fromType<qlonglong>() : QMetaType::fromType<qulonglong>();
    case SQL_DATE: case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_TIME: case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_GUID:
        return QMetaType::fromType<QString>();
    default:
        return QMetaType::fromType<QByteArray>();
    }
}
// Whether the connection's character set is UTF-8, as the MariaDB driver names
// it in the collation it reports. Texts then come as the server's own bytes:
// the driver converts nothing, value by value, as it does for UTF-16.
bool handsUtf8(SQLHDBC connection)
{
    SQLWCHAR collation[128] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_COLLATION_SEQ, collation, SQLSMALLINT(sizeof collation), &bytes)))
        return false;
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(collation),
                                            std::min<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), std::size(collation)));
    return name.startsWith(QLatin1String("utf8"), Qt::CaseInsensitive);
}
}  // namespace

OdbcBlockCursor::OdbcBlockCursor(const QSqlDatabase& db) : connection_(db.isOpen() ? odbcHandle(db) : SQL_NULL_HDBC)
{
    if (connection_ != SQL_NULL_HDBC && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_)))
        statement_ = SQL_NULL_HSTMT;
    utf8_ = statement_ != SQL_NULL_HSTMT && handsUtf8(connection_);
}

OdbcBlockCursor::~OdbcBlockCursor()
{
    if (statement_ != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    giveBackRoom(std::move(room_));
}

namespace {
// The rooms kept for the statements to come, at most kRoomsKept of them, on
// the thread whose statements used them.
constexpr std::size_t kRoomsKept = 8;
}  // namespace

std::vector<OdbcBlockCursor::Room>& OdbcBlockCursor::rooms()
{
    // Never destroyed: a cursor may end after the thread's objects are gone.
    thread_local auto* kept = new std::vector<Room>;
    return *kept;
}

OdbcBlockCursor::Room OdbcBlockCursor::takeRoom(std::size_t size)
{
    std::vector<Room>& kept = rooms();
    auto best = kept.end();
    for (auto room = kept.begin(); room != kept.end(); ++room)
        if (room->size >= size && (best == kept.end() || room->size < best->size))
            best = room;
    if (best == kept.end())
        return {std::make_unique_for_overwrite<char[]>(size), size};
    Room room = std::move(*best);
    kept.erase(best);
    return room;
}

void OdbcBlockCursor::giveBackRoom(Room room)
{
    if (!room.bytes)
        return;
    std::vector<Room>& kept = rooms();
    kept.push_back(std::move(room));
    if (kept.size() > kRoomsKept)
        kept.erase(std::min_element(kept.begin(), kept.end(),
                                    [](const Room& a, const Room& b) { return a.size < b.size; }));
}

OdbcBlockCursor::Run OdbcBlockCursor::run(const QString& text, const QStringList& textParameters)
{
    lastError_ = QSqlError();
    rowCount_ = -1;
    if (statement_ == SQL_NULL_HSTMT)
        return Run::Failed;
    close();
    SQLFreeStmt(statement_, SQL_UNBIND);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    defs_.clear();
    columns_.clear();
    longTexts_.clear();
    giveBackRoom(std::move(room_));
    room_ = {};
    // The bytes and lengths stay where they were bound until the statement ran.
    std::vector<QByteArray> bytes;
    std::vector<SQLLEN> lengths(std::size_t(textParameters.size()));
    bytes.reserve(std::size_t(textParameters.size()));
    for (qsizetype i = 0; i < textParameters.size(); ++i) {
        const QByteArray& value = bytes.emplace_back(textParameters[i].toUtf8());
        SQLLEN& length = lengths[std::size_t(i)];
        length = SQLLEN(value.size());
        if (!SQL_SUCCEEDED(SQLBindParameter(statement_, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                            SQLULEN(qMax<qsizetype>(value.size(), 1)), 0,
                                            const_cast<char*>(value.constData()), length, &length))) {
            lastError_ = error(QStringLiteral("Unable to bind value"));
            return Run::Failed;
        }
    }
    const SQLRETURN result = executeDirect(statement_, text);
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
        lastError_ = error(QStringLiteral("Unable to execute statement"));
        return Run::Failed;
    }
    SQLRowCount(statement_, &rowCount_);
    open_ = true;
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_, &count)) || count <= 0) {
        close();
        return Run::NoRows;
    }
    if (!describe(count)) {
        close();
        return Run::Unbound;
    }
    bind();
    return Run::InBlocks;
}

bool OdbcBlockCursor::describe(SQLSMALLINT count)
{
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(statement_, i, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType,
                                           &size, &digits, &nullable)))
            return false;
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttributeW(statement_, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        Column column;
        column.type = valueType(sqlType, isUnsigned == SQL_FALSE);
        switch (column.type.id()) {
        case QMetaType::Double: column.cType = SQL_C_DOUBLE; column.width = sizeof(double); break;
        case QMetaType::Int: column.cType = SQL_C_SLONG; column.width = sizeof(SQLINTEGER); break;
        case QMetaType::UInt: column.cType = SQL_C_ULONG; column.width = sizeof(SQLUINTEGER); break;
        case QMetaType::LongLong: column.cType = SQL_C_SBIGINT; column.width = sizeof(SQLBIGINT); break;
        case QMetaType::ULongLong: column.cType = SQL_C_UBIGINT; column.width = sizeof(SQLUBIGINT); break;
        case QMetaType::QDate: column.cType = SQL_C_TYPE_DATE; column.width = sizeof(SQL_DATE_STRUCT); break;
        case QMetaType::QTime: column.cType = SQL_C_TYPE_TIME; column.width = sizeof(SQL_TIME_STRUCT); break;
        case QMetaType::QDateTime:
            column.cType = SQL_C_TYPE_TIMESTAMP;
            column.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case QMetaType::QString:
            if (size == 0 || size > kLongestBoundText) {
                if (longTexts_.empty() && !readsAnyColumn(connection_))
                    return false;
                column.cType = utf8_ ? SQL_C_CHAR : SQL_C_WCHAR;
                column.longText = int(longTexts_.size());
                longTexts_.emplace_back();
            } else if (utf8_) {
                // A character takes up to four bytes.
                column.cType = SQL_C_CHAR;
                column.width = SQLLEN(4 * size + 1);
            } else {
                // A character may take two UTF-16 units.
                column.cType = SQL_C_WCHAR;
                column.width = SQLLEN((2 * size + 1) * sizeof(SQLWCHAR));
            }
            break;
        default:
            return false;
        }
        // Qt SQL describes a small integer column as one, though it reads its values as int.
        defs_.append({QString::fromUtf16(reinterpret_cast<const char16_t*>(name), nameLength),
                      sqlType == SQL_SMALLINT ? ftSmallint : fieldTypeOf(column.type), int(size)});
        columns_.push_back(std::move(column));
    }
    return true;
}

void OdbcBlockCursor::bind()
{
    SQLSetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    // A long text is read with its row fetched alone: drivers read no value
    // of a row inside a block.
    rowsPerBlock_ = longTexts_.empty() ? kRowsPerBlock : 1;
    SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowsPerBlock_), 0);
    SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
    // Each column's values, aligned for their type, then its lengths.
    const auto aligned = [](std::size_t bytes) { return (bytes + alignof(SQLLEN) - 1) / alignof(SQLLEN) * alignof(SQLLEN); };
    std::size_t size = 0;
    for (const Column& column : columns_)
        size += aligned(std::size_t(column.width) * rowsPerBlock_) + sizeof(SQLLEN) * rowsPerBlock_;
    room_ = takeRoom(size);
    char* next = room_.bytes.get();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        column.data = next;
        next += aligned(std::size_t(column.width) * rowsPerBlock_);
        column.lengths = reinterpret_cast<SQLLEN*>(next);
        next += sizeof(SQLLEN) * rowsPerBlock_;
        if (column.longText >= 0)
            continue;
        if (!SQL_SUCCEEDED(SQLBindCol(statement_, SQLUSMALLINT(i + 1), column.cType, column.data, column.width,
                                      column.lengths)))
            throw EDatabaseError(sqlErrorText(error(QStringLiteral("Unable to bind column"))));
    }
}

bool OdbcBlockCursor::next()
{
    if (!open_)
        return false;
    if (row_ + 1 < fetched_) {
        ++row_;
        return true;
    }
    const SQLRETURN result = SQLFetch(statement_);
    if (result == SQL_NO_DATA) {
        close();
        return false;
    }
    if (!SQL_SUCCEEDED(result) || (fetched_ > 0 && !readLongTexts()))
        throw EDatabaseError(sqlErrorText(error(QStringLiteral("Unable to fetch next"))));
    row_ = 0;
    return fetched_ > 0;
}

bool OdbcBlockCursor::readLongTexts()
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].longText >= 0 && !readLongText(SQLUSMALLINT(i + 1), columns_[i]))
            return false;
    return true;
}

// Part after part until the driver says the text is whole. Each part but the
// last fills the room given but the terminator the driver adds; the length
// it answers is what was left before that part, or not known.
bool OdbcBlockCursor::readLongText(SQLUSMALLINT number, Column& column)
{
    const std::size_t terminator = column.cType == SQL_C_CHAR ? 1 : sizeof(SQLWCHAR);
    if (longBytes_.size() < kFirstLongRead)
        longBytes_.resize(kFirstLongRead);
    std::size_t kept = 0;
    for (;;) {
        const std::size_t room = longBytes_.size() - kept;
        SQLLEN length = 0;
        const SQLRETURN result =
            SQLGetData(statement_, number, column.cType, longBytes_.data() + kept, SQLLEN(room), &length);
        if (result == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(result))
            return false;
        if (length == SQL_NULL_DATA) {
            column.lengths[0] = SQL_NULL_DATA;
            return true;
        }
        const std::size_t part = room - terminator;
        if (result == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || std::size_t(length) > part)) {
            kept += part;
            const std::size_t left = length == SQL_NO_TOTAL ? longBytes_.size() : std::size_t(length) - part;
            longBytes_.resize(kept + left + terminator);
            continue;
        }
        kept += std::min(std::size_t(length), part);
        break;
    }
    column.lengths[0] = SQLLEN(kept);
    longTexts_[std::size_t(column.longText)] = column.cType == SQL_C_CHAR
                                                   ? textFromUtf8(longBytes_.data(), qsizetype(kept))
                                                   : textFromUtf16(longBytes_.data(), qsizetype(kept / sizeof(SQLWCHAR)));
    return true;
}

QVariant OdbcBlockCursor::value(int index) const
{
    if (index < 0 || std::size_t(index) >= columns_.size())
        return {};
    const Column& column = columns_[std::size_t(index)];
    const SQLLEN length = column.lengths[row_];
    // Qt SQL's NULLs: no value at all for a text, a typed NULL otherwise, signed
    // whichever the column's sign.
    if (length == SQL_NULL_DATA) {
        switch (column.type.id()) {
        case QMetaType::QString: return QVariant();
        case QMetaType::UInt: return QVariant(QMetaType::fromType<int>());
        case QMetaType::ULongLong: return QVariant(QMetaType::fromType<qlonglong>());
        default: return QVariant(column.type);
        }
    }
    const char* data = column.data + std::size_t(column.width) * row_;
    switch (column.type.id()) {
    case QMetaType::Double: return *reinterpret_cast<const double*>(data);
    case QMetaType::Int: return int(*reinterpret_cast<const SQLINTEGER*>(data));
    case QMetaType::UInt: return uint(*reinterpret_cast<const SQLUINTEGER*>(data));
    case QMetaType::LongLong: return qlonglong(*reinterpret_cast<const SQLBIGINT*>(data));
    case QMetaType::ULongLong: return qulonglong(*reinterpret_cast<const SQLUBIGINT*>(data));
    case QMetaType::QDate: {
        const auto& d = *reinterpret_cast<const SQL_DATE_STRUCT*>(data);
        return QDate(d.year, d.month, d.day);
    }
    case QMetaType::QTime: {
        const auto& t = *reinterpret_cast<const SQL_TIME_STRUCT*>(data);
        return QTime(t.hour, t.minute, t.second);
    }
    case QMetaType::QDateTime: {
        const auto& t = *reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(data);
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
    }
    default:
        return textOf(column);
    }
}

QString OdbcBlockCursor::textOf(const Column& column) const
{
    if (column.longText >= 0)
        return longTexts_[std::size_t(column.longText)];
    const SQLLEN length = column.lengths[row_];
    // The buffer holds room for every character the column declares.
    if (column.cType == SQL_C_CHAR)
        return textFromUtf8(bytesOf(column), std::min<SQLLEN>(length, column.width - 1));
    const SQLLEN units = std::min<SQLLEN>(length, column.width - SQLLEN(sizeof(SQLWCHAR))) / SQLLEN(sizeof(SQLWCHAR));
    return textFromUtf16(bytesOf(column), units);
}

// NULL reads as empty text and as 0, as the generic reading of its QVariant.
std::optional<QString> OdbcBlockCursor::text(int index) const
{
    const Column* c = columnAt(index);
    if (!c || c->type.id() != QMetaType::QString)
        return std::nullopt;
    return nullIn(*c) ? QString() : textOf(*c);
}

std::optional<int> OdbcBlockCursor::integer(int index) const
{
    const Column* c = columnAt(index);
    if (!c)
        return std::nullopt;
    switch (c->type.id()) {
    case QMetaType::Int: return nullIn(*c) ? 0 : int(*reinterpret_cast<const SQLINTEGER*>(bytesOf(*c)));
    case QMetaType::Double: return nullIn(*c) ? 0 : int(std::llround(*reinterpret_cast<const double*>(bytesOf(*c))));
    default: return std::nullopt;
    }
}

std::optional<double> OdbcBlockCursor::real(int index) const
{
    const Column* c = columnAt(index);
    if (!c)
        return std::nullopt;
    switch (c->type.id()) {
    case QMetaType::Double: return nullIn(*c) ? 0 : *reinterpret_cast<const double*>(bytesOf(*c));
    case QMetaType::Int: return nullIn(*c) ? 0 : double(*reinterpret_cast<const SQLINTEGER*>(bytesOf(*c)));
    default: return std::nullopt;
    }
}

namespace {
// Whether local time keeps one offset from UTC: a local date and time then
// read back exactly as given, with no gap to move them. Asked again when TZ
// changes.
bool localTimeWithoutShifts()
{
    thread_local bool asked = false;
    thread_local bool zoneSet = false;
    thread_local std::string zoneAsked;
    thread_local bool withoutShifts = false;
    const char* zone = std::getenv("TZ");
    if (!asked || zoneSet != (zone != nullptr) || (zone && zoneAsked != zone)) {
        const QTimeZone system = QTimeZone::systemTimeZone();
        withoutShifts = system.isValid()
                        && !system.nextTransition(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)).atUtc.isValid();
        asked = true;
        zoneSet = zone != nullptr;
        zoneAsked = zone ? zone : "";
    }
    return withoutShifts;
}
}  // namespace

std::optional<TDateTime> OdbcBlockCursor::dateTime(int index) const
{
    if (index < 0 || std::size_t(index) >= columns_.size())
        return std::nullopt;
    const Column& column = columns_[std::size_t(index)];
    if (column.type.id() != QMetaType::QDateTime || column.lengths[row_] == SQL_NULL_DATA)
        return std::nullopt;
    const auto& t = *reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(column.data + std::size_t(column.width) * row_);
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second, int(t.fraction / 1000000));
    if (!date.isValid() || !time.isValid() || !localTimeWithoutShifts())
        return std::nullopt;
    return DateTimeFromQt(QDateTime(date, time, Qt::UTC));
}

void OdbcBlockCursor::close()
{
    if (open_)
        SQLFreeStmt(statement_, SQL_CLOSE);
    open_ = false;
    fetched_ = 0;
    row_ = 0;
}

QSqlError OdbcBlockCursor::error(const QString& step) const
{
    return QSqlError(QStringLiteral("QODBC: ") + step, diagnostics(SQL_HANDLE_STMT, statement_), QSqlError::StatementError);
}
