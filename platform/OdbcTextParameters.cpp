/*
 * Runs one statement on a fresh ODBC statement handle. Each value is bound as a UTF-8 VARCHAR
 * input parameter and the statement is sent as UTF-16 text. The result is reported as a success
 * flag, the driver's row count and the first diagnostic on failure.
 */
#include "OdbcTextParameters.h"

#include <QByteArray>

#include <sqlext.h>

#include <memory>
#include <vector>

namespace {
// The first diagnostic record of a handle: the driver's own words.
QString firstDiagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, nullptr, 0, &length)))
        return {};
    std::vector<SQLWCHAR> text(std::size_t(length) + 1);
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, text.data(), SQLSMALLINT(text.size()), &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), length).trimmed();
}
}  // namespace

TextParametersRun runWithTextParameters(SQLHDBC connection, const QString& statement, const QStringList& values)
{
    TextParametersRun run;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle)))
        return run;
    // The handle is freed on every return, including the early ones after a failed bind.
    const std::unique_ptr<void, void (*)(void*)> owner(handle, [](void* h) { SQLFreeHandle(SQL_HANDLE_STMT, h); });
    std::vector<QByteArray> bytes;
    // The buffers and length slots are laid out before binding, so the pointers handed to the
    // driver stay fixed until execution.
    bytes.reserve(std::size_t(values.size()));
    std::vector<SQLLEN> lengths(std::size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QByteArray& value = bytes.emplace_back(values[i].toUtf8());
        SQLLEN& length = lengths[std::size_t(i)];
        length = SQLLEN(value.size());
        const SQLRETURN bound =
            SQLBindParameter(handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             SQLULEN(qMax<qsizetype>(value.size(), 1)), 0, const_cast<char*>(value.constData()), length,
                             &length);
        if (!SQL_SUCCEEDED(bound)) {
            run.error = firstDiagnostic(SQL_HANDLE_STMT, handle);
            return run;
        }
    }
    const SQLRETURN result = SQLExecDirectW(
        handle, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(statement.utf16())), SQLINTEGER(statement.size()));
    // SQL_NO_DATA, such as an UPDATE that matches nothing, still counts as success.
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
        run.error = firstDiagnostic(SQL_HANDLE_STMT, handle);
        return run;
    }
    SQLLEN rows = -1;
    // If the driver gives no count, a NO_DATA result reads as 0 rows and any other result keeps
    // -1.
    if (SQL_SUCCEEDED(SQLRowCount(handle, &rows)))
        run.rowsAffected = rows;
    else if (result == SQL_NO_DATA)
        run.rowsAffected = 0;
    run.ok = true;
    return run;
}
