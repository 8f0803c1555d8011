#pragma once
// Real databases for tests: SQLite files through the SQLite3 ODBC driver and
// the private MariaDB server that ctest starts, reached by data-source name.
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <QStringList>

class TOrvQuery;

// The MariaDB data sources of the test build (system list), dialect "MYSQL".
inline const QString kMariaDbAlias = QStringLiteral("VARNEL_MARIADB");

// Adds a data source to this test process's user list.
void addUserDataSource(const QString& name, const QString& driver, const QStringList& attributes = {});
// Adds a data source to a system list of this process's own, made on first use.
void addSystemDataSource(const QString& name, const QString& driver, const QStringList& attributes = {});

// A fresh SQLite database file with a user data source of that name; returns its path.
QString newSqliteDataSource(const QString& name);

// One open connection per data source for the whole test process.
class DBConn;
DBConn& testConnection(const QString& alias);
// Closes them; the test main calls it before the application goes.
void releaseTestConnections();

// Runs statements on a data source through a plain connection (set-up and checks).
void execOn(const QString& alias, const QStringList& statements);
// The statements of a file of the project's, each ending with ";" at the end of a line.
QStringList statementsOfFile(const QString& relativePath);
// The first column of the first row of a query, as text; empty text when no row.
QString scalarOn(const QString& alias, const QString& query);

// Drops every table of the MariaDB database behind an alias.
void emptyMariaDb(const QString& alias);

// A fresh MariaDB database of that name on the private server (dropped first when
// it exists), with a user data source of the same name; returns the alias.
QString newMariaDbDataSource(const QString& database);
// A user data source of another name on an existing database of the private server.
void addMariaDbDataSource(const QString& alias, const QString& database);

// Statements and rows through a query object of the caller's own connection, so
// that they share its locks (SQLite) and see what it sees.
void execWith(TOrvQuery& query, const QStringList& statements);
// Every row of a query, each column as text.
QList<QStringList> rowsWith(TOrvQuery& query, const QString& sql);

// The two real back ends a test can run on.
enum class Motor { SQLite, MariaDB };
// A fresh database on that back end with a data source of its own, named prefix_N.
QString newDataSource(Motor motor, const QString& prefix);
// Names the instances of a test parameterised by back end.
std::string motorName(const ::testing::TestParamInfo<Motor>& info);
