/*
 * Gives tests ODBC data sources by appending sections to this process's ODBC lists, keeps one
 * cached connection per alias, and offers helpers that run statements and read rows as text.
 * MariaDB databases are made through the VARNEL_MARIADB connection. SQLite files are kept in one
 * temporary folder that lasts for the whole process.
 */
#include "TestDatabases.h"

#include "DBobj.h"
#include "OrvQuery.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void appendSection(const QString& path, const QString& name, const QString& driver, const QStringList& attributes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("cannot write " + path).toStdString());
    // Appends a section, for example "[x]", "Driver=SQLite3", "Database=/tmp/x.db", without
    // checking for an existing section of that name.
    QString text = QStringLiteral("\n[%1]\nDriver=%2\n").arg(name, driver);
    for (const QString& attribute : attributes)
        text += attribute + QLatin1Char('\n');
    file.write(text.toUtf8());
}

std::map<QString, std::unique_ptr<DBConn>>& connections()
{
    static std::map<QString, std::unique_ptr<DBConn>> open;
    return open;
}
}  // namespace

DBConn& testConnection(const QString& alias)
{
    // Keys are uppercased, so "varnel" and "VARNEL" share one connection.
    auto& slot = connections()[alias.toUpper()];
    if (!slot) {
        slot = std::make_unique<DBConn>();
        TDBParameters parameters;
        parameters.Alias = alias;
        if (!slot->Connect(parameters))
            throw std::runtime_error(("cannot connect to " + alias).toStdString());
    }
    return *slot;
}

void releaseTestConnections()
{
    connections().clear();
}

void addUserDataSource(const QString& name, const QString& driver, const QStringList& attributes)
{
    appendSection(qEnvironmentVariable("ODBCINI"), name, driver, attributes);
}

void addSystemDataSource(const QString& name, const QString& driver, const QStringList& attributes)
{
    appendSection(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"), name, driver, attributes);
}

QString newSqliteDataSource(const QString& name)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(name + QStringLiteral(".db"));
    // Removing the old file first makes the database start empty even when the name was used
    // before.
    QFile::remove(path);
    addUserDataSource(name, QStringLiteral("SQLite3"), {QStringLiteral("Database=") + path});
    return path;
}

void execOn(const QString& alias, const QStringList& statements)
{
    TOrvQuery query(&testConnection(alias));
    execWith(query, statements);
}

QStringList statementsOfFile(const QString& relativePath)
{
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relativePath.toStdString());
    QStringList statements;
    // Splits at a ";" followed by optional blanks and a line end; a ";" with no line end after it
    // stays in its statement. Lines starting with "--" are dropped and blank pieces skipped. For
    // example, "create table a (x int);\n-- note\ninsert into a values (1);\n" gives two
    // statements.
    for (const QString& piece : QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
        QStringList lines;
        for (const QString& line : piece.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        if (!lines.join(QString()).trimmed().isEmpty())
            statements << lines.join(QLatin1Char('\n'));
    }
    return statements;
}

QString scalarOn(const QString& alias, const QString& sql)
{
    TOrvQuery query(&testConnection(alias));
    query.SQL().Add(sql);
    query.setActive(true);
    // Any column beyond the first and any row beyond the first are ignored.
    return query.Eof() ? QString() : query.Fields().first().AsString();
}

void emptyMariaDb(const QString& alias)
{
    TOrvQuery query(&testConnection(alias));
    query.SQL().Add(QStringLiteral("select table_name from information_schema.tables where table_schema = database()"));
    query.setActive(true);
    QStringList drops;
    // Table names are gathered and the select closed before any drop runs. The drops then go
    // through execOn on the same cached connection. Backticks let names with odd characters be
    // dropped.
    for (; !query.Eof(); query.Next())
        drops << QStringLiteral("drop table if exists `%1`").arg(query.Fields().first().AsString());
    query.setActive(false);
    execOn(alias, drops);
}

QString newMariaDbDataSource(const QString& database)
{
    // Goes through the VARNEL_MARIADB connection, so it needs that data source to reach the
    // server.
    execOn(kMariaDbAlias, {QStringLiteral("drop database if exists ") + database,
                           QStringLiteral("create database ") + database});
    addMariaDbDataSource(database, database);
    return database;
}

void addMariaDbDataSource(const QString& alias, const QString& database)
{
    // Driver, Server and Port are copied from the VARNEL_MARIADB section of the system list. Only
    // the database differs, and the character set is fixed at utf8mb4.
    QSettings systemList(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini"), QSettings::IniFormat);
    systemList.beginGroup(kMariaDbAlias);
    addUserDataSource(alias, systemList.value(QStringLiteral("Driver")).toString(),
                      {QStringLiteral("Server=") + systemList.value(QStringLiteral("Server")).toString(),
                       QStringLiteral("Port=") + systemList.value(QStringLiteral("Port")).toString(),
                       QStringLiteral("Database=") + database, QStringLiteral("CharSet=utf8mb4")});
}

void execWith(TOrvQuery& query, const QStringList& statements)
{
    for (const QString& statement : statements) {
        // Each statement starts on a closed, emptied query, so nothing from the caller's earlier
        // use of the query object is carried into it.
        query.setActive(false);
        query.SQL().Clear();
        query.SQL().Add(statement);
        query.ExecSQL();
    }
}

QList<QStringList> rowsWith(TOrvQuery& query, const QString& sql)
{
    // The query is closed both before and after, leaving it as execWith would find it.
    query.setActive(false);
    query.SQL().Clear();
    query.SQL().Add(sql);
    query.setActive(true);
    QList<QStringList> rows;
    for (; !query.Eof(); query.Next()) {
        QStringList row;
        for (const Field& field : query.Fields())
            row << field.AsString();
        rows << row;
    }
    query.setActive(false);
    return rows;
}

QString newDataSource(Motor motor, const QString& prefix)
{
    // One counter for both back ends, so every call in the process gets a new name: "m_1", then
    // "m_2", even when the engine changes.
    static int number = 0;
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(++number);
    if (motor == Motor::MariaDB)
        return newMariaDbDataSource(name);
    newSqliteDataSource(name);
    return name;
}

std::string motorName(const ::testing::TestParamInfo<Motor>& info)
{
    // Gives names usable as test instance suffixes, for example "SQLite".
    return info.param == Motor::SQLite ? "SQLite" : "MariaDB";
}
