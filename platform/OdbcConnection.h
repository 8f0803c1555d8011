#pragma once
// ODBC connections in the three shapes the data-access code configures:
// a parameter list (FireDAC style), a connection string (ADO style) and a
// parameter list with driver and connection names (dbExpress style). Each
// keeps its settings exactly as set and translates them into one ODBC connect.
#include "StringList.h"

#include <QSqlDatabase>
#include <QString>

#include <sql.h>

// Where the ODBC connect goes: a data-source name or a DSN-less connection string.
struct OdbcTarget {
    QString databaseName;
    QString user;
    QString password;
    // A connection string the stand-in built itself; any other name is a data source.
    bool connectString = false;
};

// Whether a text can only be a data-source name: the ODBC driver takes a name
// holding "=", ";", a brace or ".dsn" as a connection string or a file data
// source, which may load a driver library that no driver list registers.
bool isDataSourceName(const QString& name);

QString sqlErrorText(const class QSqlError& error);

// The ODBC connection handle under an open Qt connection.
SQLHDBC odbcHandle(const QSqlDatabase& db);

// How the connected server reads a backslash inside a quoted text.
enum class BackslashReading {
    Unknown,  // its kind does not say
    Escape,   // it escapes the next character (MariaDB and MySQL by default)
    Literal,  // it stands for itself (SQLite; MariaDB with NO_BACKSLASH_ESCAPES)
};

class OdbcConnection {
public:
    OdbcConnection();
    virtual ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // The component name; it must be an identifier (letters, digits, "_", no leading digit).
    const QString& Name() const { return name_; }
    void setName(const QString& name);
    static bool isValidIdentifier(const QString& name);

    // Set as the data-access code sets it; no connect here ever prompts.
    bool LoginPrompt = true;

    // Raises EDatabaseError with the driver's own text on failure.
    void Open();
    void Close();
    bool Connected() const;

    // User tables and views of the open database.
    QStringList TableNames() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool inTransaction() const { return inTransaction_; }

    // After a failed statement: whether the connection itself is gone (the
    // server restarted or ended it). Drivers that cannot tell answer false.
    bool lost() const;
    // Opens the connection again with the same data source and credentials;
    // raises EDatabaseError saying so when the database cannot be reached.
    // A transaction that was open is gone with the old connection.
    void reconnect();
    // Lost, and not made again yet: the next statement tries again. A connection
    // closed on purpose is not pending.
    bool reconnectPending() const { return reconnectPending_; }
    // Counts the reconnections: a result of an earlier generation is gone.
    quint64 generation() const { return generation_; }

    QSqlDatabase database() const;

    // The server product the open connection reaches, as its driver reports it
    // ("MariaDB", "Microsoft SQL Server", ...); empty when closed.
    const QString& dbmsName() const { return dbmsName_; }
    // Learnt from the open connection's server; Unknown when closed.
    BackslashReading backslashReading() const { return backslashReading_; }
    // Whether a statement's text reaches the server with characters beyond the
    // Basic Multilingual Plane intact (the SQLite driver cuts them).
    bool takesSupplementaryCharacters() const { return supplementary_; }

protected:
    virtual OdbcTarget target() const = 0;
    // The open step; subclasses that learn something after opening extend it.
    virtual void DoConnect();

private:
    // Learns the server product and sets the session's reading of literals;
    // raises, with the connection closed, when texts cannot travel unchanged.
    void prepareSession();
    void prepareMariaDbSession();
    void learnSqliteStatements();

    QString name_;
    QString qtName_;
    QString dbmsName_;
    BackslashReading backslashReading_ = BackslashReading::Unknown;
    bool supplementary_ = true;
    bool inTransaction_ = false;
    bool reconnectPending_ = false;
    quint64 generation_ = 0;
};

// Kept as the data-access code sets them; the ODBC stand-in reads none of them.
struct FireDacOptions {
    bool AutoClose = false;
    bool Unidirectional = false;
    int RowsetSize = 50;
    QString FetchMode;
    QString AutoFetchAll;
    QString CursorKind;
    bool DetailOptimize = true;
    QString RecordCountMode;
    QString FetchItems;
    bool RequestLive = true;
    bool ReadOnly = false;
    bool MacroCreate = true;
    bool MacroExpand = true;
    bool DirectExecute = false;
};

class FireDacConnection : public OdbcConnection {
public:
    StringList Params;
    QString DriverName;
    FireDacOptions Options;

protected:
    OdbcTarget target() const override;
};

class AdoConnection : public OdbcConnection {
public:
    QString ConnectionString;
    // Kept as the data-access code sets them; the ODBC stand-in reads none of them.
    QString IsolationLevel = QStringLiteral("ilCursorStability");
    QString Mode = QStringLiteral("cmUnknown");
    bool KeepConnection = true;

    void BeginTrans() { StartTransaction(); }
    void CommitTrans() { Commit(); }

protected:
    OdbcTarget target() const override;
};

class DbxConnection : public OdbcConnection {
public:
    QString DriverName;
    QString ConnectionName;
    StringList Params;

protected:
    OdbcTarget target() const override;
};

// A value as one connection-string attribute: between braces, with "}" doubled,
// when it holds ";" or a brace; otherwise unchanged.
QString odbcAttributeValue(const QString& value);

// DSN-less connect string for a Microsoft Access file through the MDBTools driver.
QString accessFileConnectString(const QString& path);
