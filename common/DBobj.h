#pragma once
// Database connections over the supported back ends, the SQL dialect of each
// data source, and the process-wide connections of the export application.
#include "OdbcConnection.h"
#include "StringList.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <span>

class THttpsClient;
namespace pugi { class xml_document; }

enum TDBAccess { BDAdo, BDSqlConn, BDFireDac, BDParadox, BDBDE, BDUnDefined, BdWebData };

enum TDBAction { DbConnect, DbActive, DbExecSql };

struct TDBParameters {
    QString Alias;
    QString Username;
    QString Password;
    TDBAccess Tipo = BDFireDac;
    QString Server;
    QString Path;
    bool UniDirectional = false;
};

// The request object of a remote data-service connection: it builds the XML
// request bodies and posts them to Host.
class TDBRequest {
public:
    TDBRequest();
    ~TDBRequest();

    QString Alias;
    QString UserName;
    QString Password;
    QString Host;
    StringList Query;

    // The request body for the action, in the ANSI code page.
    QByteArray CreateRequest(TDBAction Operacion) const;
    // Posts a body to Host and returns the answer text. A transfer failure, an
    // answer over the size bound or an HTTP status outside 2xx raises EDatabaseError.
    QString Execute(const QByteArray& body);

private:
    std::unique_ptr<THttpsClient> Pag;
};

class DBConn {
public:
    DBConn();
    ~DBConn();
    DBConn(const DBConn&) = delete;
    DBConn& operator=(const DBConn&) = delete;

    bool Connect(TDBParameters Parameters, const QString& dbName = QString());
    bool IsConnected() const;
    void DeConnect();
    void GetTableNames(StringList& l) const;
    void BeginTransaction();
    void EndTransaction();
    DbxConnection* SqlDatabase() const { return SDB.get(); }

    AdoConnection* ADODB() const { return ADB.get(); }
    DbxConnection* SQLDB() const { return SDB.get(); }
    FireDacConnection* FDCDB() const { return FDB.get(); }
    const QString& _usuario() const { return Usuario; }

    // The back-end connection of the current kind, or nullptr (remote and undefined kinds).
    OdbcConnection* backend() const;

    QString Usuario;
    QString Password;
    QString Alias;
    QString TipoMotor;
    int version = 0;
    TDBAccess tipo = BDFireDac;
    bool UniDirectional = false;
    QString Host;
    std::unique_ptr<TDBRequest> Request;
    int IDExterno = 0;

private:
    bool connectRemote();

    std::unique_ptr<DbxConnection> SDB;
    std::unique_ptr<FireDacConnection> FDB;
    std::unique_ptr<AdoConnection> ADB;
    std::unique_ptr<pugi::xml_document> Xml;
};

// A driver-name fragment and the dialect it stands for.
struct DialectRow {
    const char* fragment;
    const char* kind;
};
using TablaDialectos = std::span<const DialectRow>;
// The connections' table, and the ADO connection's, which knows no MySQL or dBASE driver.
extern const TablaDialectos kDialectosConexion;
extern const TablaDialectos kDialectosAdo;

// The dialect kind of a data source, from its driver in the user, then the system list.
QString doy_tipo_motor(const QString& alias, TablaDialectos tabla = kDialectosConexion);
// The dialect kind a driver name stands for; the last matching row of the table wins.
QString tipo_motor_de_driver(const QString& driverName, TablaDialectos tabla = kDialectosConexion);
// The dialect kind of the server product a connection reaches (its ODBC DBMS
// name); empty for any other server. On Linux a driver's registered name is the
// packager's choice, so the server decides when the name says nothing.
QString tipo_motor_de_servidor(const QString& dbmsName);

// An SQL text literal: quotes and backquotes removed, double quotes optionally
// blanked, optionally trimmed, then between single quotes.
QString cadena_sql(const QString& texto, bool sinComillasDobles, bool recortar);

void log_sql(const StringList& lineas);
const QStringList& lista_log_sql();

// The credentials a connection uses when its parameters leave them empty.
QString usuario_por_defecto();
QString password_por_defecto();

// The data service's default endpoint: the setting HOST_DATOS, or a built-in address.
QString host_por_defecto();

// Process-wide connections of the export application.
extern DBConn* db_fact;
extern DBConn* db_depo;
extern DBConn* db_aduana;
