#include "OdbcConnection.h"
#include "DatabaseError.h"
#include "OdbcBlockCursor.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QSqlError>

#include <clocale>
#include <langinfo.h>
#include <memory>
#include <sql.h>
#include <sqlext.h>

namespace {
QAtomicInteger<quint64> connectionCounter;

// The value of a key in a connection string such as "Provider=...;Data Source=...";
// a value between braces may hold ";" and writes "}" as "}}".
QString connectionStringValue(const QString& text, const QString& key)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            return {};
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        if (semicolon >= 0 && semicolon < eq) {
            i = semicolon + 1;
            continue;
        }
        const QString name = text.mid(i, eq - i).trimmed();
        QString value;
        i = eq + 1;
        if (i < text.size() && text[i] == QLatin1Char('{')) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == QLatin1Char('}')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? text.size() : end + 1;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

}  // namespace

SQLHDBC odbcHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    return *static_cast<const SQLHDBC*>(handle.constData());
}

QString sqlErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // An error box is never empty, even when the driver gave no words.
    return text.isEmpty() ? QStringLiteral("La base de datos no pudo ejecutar la instrucción y no dio el motivo")
                          : text;
}

QString odbcAttributeValue(const QString& value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{'))
        && !value.contains(QLatin1Char('}'));
    if (plain)
        return value;
    QString braced = value;
    braced.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

bool isDataSourceName(const QString& name)
{
    for (const QChar c : {QLatin1Char('='), QLatin1Char(';'), QLatin1Char('{'), QLatin1Char('}')})
        if (name.contains(c))
            return false;
    return !name.contains(QLatin1String(".dsn"), Qt::CaseInsensitive);
}

QString accessFileConnectString(const QString& path)
{
    return QStringLiteral("DRIVER={MDBTools};DBQ=") + odbcAttributeValue(path);
}

OdbcConnection::OdbcConnection()
    : qtName_(QStringLiteral("orv_odbc_%1").arg(++connectionCounter))
{
    QSqlDatabase::addDatabase(QStringLiteral("QODBC"), qtName_);
}

OdbcConnection::~OdbcConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(qtName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(qtName_);
}

bool OdbcConnection::isValidIdentifier(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

void OdbcConnection::setName(const QString& name)
{
    if (!isValidIdentifier(name))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid component name").arg(name));
    name_ = name;
}

QSqlDatabase OdbcConnection::database() const
{
    return QSqlDatabase::database(qtName_, false);
}

void OdbcConnection::Open()
{
    DoConnect();
}

namespace {
// The driver manager turns wide texts into narrow ones, and back, for a driver
// without wide functions (the SQLite one) in the character set of LC_CTYPE;
// such drivers take UTF-8, and under the "C" locale of a session without LANG
// every character beyond ASCII would be cut to a byte.
void useUtf8CharacterType()
{
    static const bool done = [] {
        if (qstricmp(nl_langinfo(CODESET), "UTF-8") != 0 && !std::setlocale(LC_CTYPE, "C.UTF-8"))
            std::setlocale(LC_CTYPE, "C.utf8");
        return true;
    }();
    Q_UNUSED(done);
}
}  // namespace

void OdbcConnection::DoConnect()
{
    useUtf8CharacterType();
    QSqlDatabase db = database();
    if (db.isOpen())
        return;
    const OdbcTarget where = target();
    if (where.databaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("No data source or database file to connect to"));
    if (!where.connectString && !isDataSourceName(where.databaseName))
        throw EDatabaseError(QStringLiteral("'%1' is not a data-source name").arg(where.databaseName));
    // The MariaDB and MySQL drivers take the connection's character set from the
    // connect string before the data source's, and never reconnect on their own
    // (a session made again would lose the settings prepareSession makes);
    // other drivers ignore attributes they do not know.
    db.setDatabaseName(where.connectString ? where.databaseName
                                           : where.databaseName + QStringLiteral(";CHARSET=utf8mb4;AUTO_RECONNECT=0"));
    // The ODBC driver appends "UID=" and "PWD=" unchanged: a value holding ";" or
    // a brace would end early or add attributes of its own, so it goes braced.
    db.setUserName(odbcAttributeValue(where.user));
    db.setPassword(odbcAttributeValue(where.password));
    if (!db.open())
        throw EDatabaseError(sqlErrorText(db.lastError()));
    prepareSession();
}

namespace {
QString infoText(SQLHDBC connection, SQLUSMALLINT item)
{
    SQLCHAR text[256] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, item, text, sizeof text - 1, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// MariaDB and MySQL read text literals by the session's sql_mode: with
// NO_BACKSLASH_ESCAPES a backslash is plain text, with ANSI_QUOTES a double
// quote starts a name. The statements and literals of the system are written
// for the default reading, so the session is set to it. Combination modes that
// would bring ANSI_QUOTES back are dropped with it. The character sets are
// set again because a server's init_connect may change them after the driver
// chose utf8mb4 (the driver refuses SET NAMES).
const char kSesionMariaDb[] =
    "SET SESSION character_set_client = utf8mb4, character_set_connection = utf8mb4, "
    "character_set_results = utf8mb4, sql_mode = TRIM(BOTH ',' FROM "
    "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
    "CONCAT(',', @@SESSION.sql_mode, ','), "
    "',NO_BACKSLASH_ESCAPES,', ','), ',ANSI_QUOTES,', ','), ',ANSI,', ','), ',DB2,', ','), "
    "',MAXDB,', ','), ',MSSQL,', ','), ',ORACLE,', ','), ',POSTGRESQL,', ','))";

// Characters that a wrong character set anywhere on the way changes: Latin-1,
// Windows-1252, the Chinese and Japanese sets and four bytes of UTF-8.
const QString kTextoPrueba = QStringLiteral("\u00DA\u20AC\u30BD\u4E2D\u529F\U0001D11E");

QString hexUtf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

bool isMariaDb(const QString& dbmsName)
{
    return dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
        || dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive);
}

// Runs a statement the way every other goes, past the driver's misreading of
// some letters in its text; its first row, each column as text, or none when
// it returns no rows. Raises the database's error.
QStringList firstRow(const QSqlDatabase& db, const QString& statement)
{
    OdbcBlockCursor cursor(db);
    const OdbcBlockCursor::Run run = cursor.run(statement);
    if (run == OdbcBlockCursor::Run::Failed)
        throw EDatabaseError(sqlErrorText(cursor.lastError()));
    QStringList row;
    if (run == OdbcBlockCursor::Run::InBlocks && cursor.next())
        for (int i = 0; i < int(cursor.fieldDefs().size()); ++i)
            row << cursor.value(i).toString();
    return row;
}

// The one row a statement answers; raises when it answers none.
QStringList singleRow(const QSqlDatabase& db, const QString& statement)
{
    const QStringList row = firstRow(db, statement);
    if (row.isEmpty())
        throw EDatabaseError(QStringLiteral("The server answered no row to: ") + statement);
    return row;
}
}  // namespace

void OdbcConnection::prepareSession()
{
    QSqlDatabase db = database();
    dbmsName_ = infoText(odbcHandle(db), SQL_DBMS_NAME);
    backslashReading_ = BackslashReading::Unknown;
    supplementary_ = true;
    try {
        if (isMariaDb(dbmsName_))
            prepareMariaDbSession();
        else if (dbmsName_.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
            learnSqliteStatements();
    } catch (const EDatabaseError&) {
        db.close();
        dbmsName_.clear();
        backslashReading_ = BackslashReading::Unknown;
        throw;
    }
}

// Every text sent must be what the caller gave and every text read what the
// database holds: the session speaks utf8mb4 on both ways, which a probe
// text's bytes on arrival confirm, or the connection is refused.
void OdbcConnection::prepareMariaDbSession()
{
    const QSqlDatabase db = database();
    const QString source = target().databaseName;
    const QString remedy = QStringLiteral(" Ponga CHARSET=utf8mb4 en el origen de datos %1 (o quite CHARSET) y que "
                                          "el init_connect del servidor no cambie los juegos de caracteres.")
                               .arg(source);
    QStringList session;
    try {
        firstRow(db, QString::fromLatin1(kSesionMariaDb));
        session = singleRow(db, QStringLiteral("select @@character_set_client, @@character_set_connection, "
                                               "@@character_set_results, @@sql_mode, hex('")
                                    + kTextoPrueba + QStringLiteral("')"));
    } catch (const EDatabaseError& error) {
        throw EDatabaseError(QStringLiteral("La base de datos %1 no pudo trabajar en Unicode: %2.").arg(source, error.message())
                             + remedy);
    }
    const bool unicode = session.mid(0, 3) == QStringList(3, QStringLiteral("utf8mb4"))
        && session.value(4) == hexUtf8(kTextoPrueba);
    if (!unicode)
        throw EDatabaseError(QStringLiteral("La base de datos %1 no trabaja en Unicode: la sesión quedó con "
                                           "character_set_client=%2, character_set_connection=%3 y "
                                           "character_set_results=%4, y un texto de prueba llegó cambiado.")
                                 .arg(source, session.value(0), session.value(1), session.value(2))
                             + remedy);
    backslashReading_ = session.value(3).split(QLatin1Char(',')).contains(QLatin1String("NO_BACKSLASH_ESCAPES"))
        ? BackslashReading::Literal
        : BackslashReading::Escape;
}

// SQLite reads a backslash as itself; its driver may cut characters beyond
// the Basic Multilingual Plane out of a statement, which the probe shows.
void OdbcConnection::learnSqliteStatements()
{
    backslashReading_ = BackslashReading::Literal;
    const QString probe = QStringLiteral("\U0001D11E");
    supplementary_ = singleRow(database(), QStringLiteral("select hex('") + probe + QStringLiteral("')")).value(0)
        == hexUtf8(probe);
}

void OdbcConnection::Close()
{
    reconnectPending_ = false;
    dbmsName_.clear();
    backslashReading_ = BackslashReading::Unknown;
    supplementary_ = true;
    QSqlDatabase db = database();
    db.close();
}

bool OdbcConnection::Connected() const
{
    return database().isOpen();
}

QStringList OdbcConnection::TableNames() const
{
    // Asked for the open database's catalog: with none named, some drivers
    // (MariaDB) list the tables of every database on the server.
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return {};
    SQLHDBC connection = odbcHandle(db);
    SQLCHAR catalog[512] = {0};
    SQLINTEGER catalogLength = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog - 1,
                                         &catalogLength)))
        catalog[0] = 0;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        throw EDatabaseError(QStringLiteral("Cannot list the tables of the database"));
    const std::unique_ptr<void, void (*)(void*)> owner(statement, [](void* h) { SQLFreeHandle(SQL_HANDLE_STMT, h); });
    SQLCHAR types[] = "TABLE,VIEW";
    const SQLRETURN listed = SQLTables(statement, catalog[0] ? catalog : nullptr, catalog[0] ? SQL_NTS : 0, nullptr, 0,
                                      nullptr, 0, types, SQL_NTS);
    if (!SQL_SUCCEEDED(listed))
        throw EDatabaseError(QStringLiteral("Cannot list the tables of the database"));
    QStringList names;
    SQLCHAR name[512];
    SQLLEN nameLength = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        if (SQL_SUCCEEDED(SQLGetData(statement, 3, SQL_C_CHAR, name, sizeof name, &nameLength))
            && nameLength != SQL_NULL_DATA)
            names << QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    return names;
}

void OdbcConnection::StartTransaction()
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw EDatabaseError(sqlErrorText(db.lastError()));
    inTransaction_ = true;
}

void OdbcConnection::Commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw EDatabaseError(sqlErrorText(db.lastError()));
    inTransaction_ = false;
}

void OdbcConnection::Rollback()
{
    QSqlDatabase db = database();
    inTransaction_ = false;
    if (!db.rollback())
        throw EDatabaseError(sqlErrorText(db.lastError()));
}

bool OdbcConnection::lost() const
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(odbcHandle(db), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE;
}

void OdbcConnection::reconnect()
{
    ++generation_;
    Close();
    inTransaction_ = false;
    reconnectPending_ = true;
    try {
        DoConnect();
        reconnectPending_ = false;
    } catch (const EDatabaseError& error) {
        throw EDatabaseError(QStringLiteral("Se perdió la conexión con la base de datos %1 y no se puede volver a "
                                            "conectar: %2")
                                 .arg(target().databaseName, error.message()));
    }
}

OdbcTarget FireDacConnection::target() const
{
    const QString driverId = Params.Values(QStringLiteral("DriverID"));
    OdbcTarget where{{}, Params.Values(QStringLiteral("User_Name")), Params.Values(QStringLiteral("Password"))};
    if (driverId.compare(QLatin1String("MSAcc"), Qt::CaseInsensitive) == 0
        || DriverName.compare(QLatin1String("MSAcc"), Qt::CaseInsensitive) == 0) {
        // The Access driver takes the file alone; it has no users.
        return {accessFileConnectString(Params.Values(QStringLiteral("DataBase"))), {}, {}, true};
    }
    where.databaseName = Params.Values(QStringLiteral("DataSource"));
    return where;
}

OdbcTarget AdoConnection::target() const
{
    const QString provider = connectionStringValue(ConnectionString, QStringLiteral("Provider"));
    const QString source = connectionStringValue(ConnectionString, QStringLiteral("Data Source"));
    if (provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
        return {accessFileConnectString(source), {}, {}, true};
    return {source, connectionStringValue(ConnectionString, QStringLiteral("User ID")),
            connectionStringValue(ConnectionString, QStringLiteral("Password"))};
}

OdbcTarget DbxConnection::target() const
{
    return {Params.Values(QStringLiteral("DataBase")), Params.Values(QStringLiteral("User_Name")),
            Params.Values(QStringLiteral("Password"))};
}
