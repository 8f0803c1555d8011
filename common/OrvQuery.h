#pragma once
// The query object through which every statement of the system runs. It hides
// the back end of its connection and adds textual parameters, the guard against
// an UPDATE without WHERE, derived row counts and the dialect's SQL literals.
#include "DBobj.h"
#include "Dataset.h"
#include "DateTime.h"
#include "MemTable.h"
#include "OdbcDataset.h"

#include <QHash>

#include <memory>
#include <utility>

// Why a text cannot go to the database in a statement.
enum class TextoRechazado {
    Ninguno,
    Nulo,            // drivers and servers end a text at NUL or refuse it
    Suplementarios,  // characters outside the BMP, which this driver cuts
};

class TOrvQuery {
public:
    explicit TOrvQuery(DBConn* Db, bool UniDirectional = true);
    TOrvQuery(AdoConnection* Db, bool UniDirectional);
    TOrvQuery(DbxConnection* Db, bool UniDirectional);
    TOrvQuery(FireDacConnection* Db, bool UniDirectional);
    ~TOrvQuery();
    TOrvQuery(const TOrvQuery&) = delete;
    TOrvQuery& operator=(const TOrvQuery&) = delete;

    // The statement lines; changing them closes the query.
    StringList& SQL();
    // Replaces the lines; an equal text leaves the query untouched.
    void setSQL(const QStringList& Value);
    // Closes the query and makes lineas its statement, one clause a line.
    void preparo(const QStringList& lineas);

    bool Active() const;
    void setActive(bool V);
    bool Eof() const;
    int RecordCount();
    int RecordCountX();
    Dataset* dataset() const;
    StringList& Parameters() { return FParams; }
    const QString& Driver() const { return TDriver; }
    void setDriver(const QString& value) { TDriver = value; }
    const FieldDefList& FieldDefs() const;
    FieldList Fields() const;
    bool ValidarUpdate() const { return FValidarUpdate; }
    void setValidarUpdate(bool value) { FValidarUpdate = value; }
    TDBAccess tipo() const { return Tipo; }
    DBConn* database() const { return Database; }

    bool VerMensajeError = false;

    void ParamByName(const QString& Param, const QString& Value);
    void Next();
    void Last();
    void Close();
    void Disconnect();
    Field FieldByName(const QString& FieldName) const;
    // The position of a field, for reading it row after row by FieldByIndex.
    int FieldIndex(const QString& FieldName) const;
    Field FieldByIndex(int Index) const;
    QString FieldName(const QString& Name) const;
    void GetFieldNames(StringList& List) const;
    void CopyToMemTable(MemTable& Destination);
    void copio_a_memTable(MemTable& Tabla);
    QString ExecSQL();
    // The rows the last ExecSQL changed on a database back end; -1 when unknown
    // (the data service does not say).
    int RowsAffected() const;
    // False for an UPDATE without WHERE, read as a server of that dialect reads it.
    static bool tieneWhere(const QString& consulta, const QString& driver = QString());

    // Dialect literals and schema changes.
    QString fecha_sql(TDateTime f) const;
    QString bool_sql(bool valor) const;
    QString DoubleDef() const;
    QString StrQuoted(const QString& s, bool ReplaceQuote = true, bool btrim = true) const;
    // What StrQuoted would refuse in s on this query's connection.
    TextoRechazado doy_texto_rechazado(const QString& s) const;
    QString FloatToStr(double valor) const;
    TDateTime strYYYYMMDDtodate(const QString& s) const;
    bool verificar_campo(const QString& campo, const QString& tabla, TFieldType Tipo_dato, int largo,
                         const QString& Condicion_where = QString());
    bool verificar_campo_existencia(const QString& campo, const QString& tabla, TFieldType Tipo_dato, int largo,
                                    const QString& Condicion_where = QString());
    bool set_value_for_all(const QString& campo, const QString& tabla, const QString& value, TFieldType Tipo_dato);

    // Change stamps of the tables in TABLESUPDATE, written while ValidarUpdate is on.
    bool Datos_Vigentes(const QString& tabla);
    void Seteo_Vigencia(const QString& tabla, const QString& Vigencia);
    // Next codes: the table's maximum plus one, reserved at once by inserting a row with only the key.
    int ProximoCodigo(const QString& Tabla, int ValorID, const QString& nombre_clave);
    int ProximoCodigoNombre(const QString& Tabla, const QString& campo, int ValorID);
    // The table a statement changes, upper-cased; public so its rules can be checked.
    static QString doy_tabla_sql(const QString& sentencia);

    // The COUNT statements the row counts derive; public so their rules can be checked.
    static QString sentencia_cuento_registros(const QString& texto);
    static QString sentencia_cuento_registros_x(const QString& texto);

    // Statements sent to a database or to the data service since the process started,
    // whichever way they went (the next-code allocation reaches its dataset directly).
    static quint64 sentencias_enviadas();

private:
    // Runs the statement lines and closes the query; false when it raised an error.
    bool ejecuto_sin_error(const QStringList& lineas);
    void sustituyo_parametros();
    int cuento_con(const QString& sentencia);
    int cuento_registros();
    int cuento_registros_x();
    // Posts the statement lines as a request of that kind and returns the answer.
    QString envio_remoto(TDBAction accion);
    void abro_remoto();
    QString ejecuto_remoto();
    // Loads a remote ACTIVE answer into the memory table.
    void cargo_xml_memtable(const QString& respuesta, MemTable& tabla);
    OdbcDataset* countDataset() const;
    // tieneWhere, read as the connected server reads backslashes where it is known.
    static bool tiene_where(const QString& consulta, const QString& driver, BackslashReading barras);
    // The statement with each literal StrQuoted made, where the server is known
    // to read it so, as a "?", and the texts they stand for, in order; the
    // statement unchanged and no texts otherwise.
    std::pair<QString, QStringList> literales_a_parametros(const QString& texto) const;
    // The open ODBC connection under the query; nullptr for other kinds or when closed.
    const OdbcConnection* conexion_abierta() const;

    bool log = false;
    std::unique_ptr<OdbcDataset> consAdo;
    std::unique_ptr<OdbcDataset> ConsSql;
    std::unique_ptr<OdbcDataset> ConsSqlRecordCount;
    std::unique_ptr<OdbcDataset> ConsFDc;
    std::unique_ptr<OdbcDataset> ConsFDcRecordCount;
    StringList FParams;
    QString TDriver;
    TDBAccess Tipo = BDUnDefined;
    DBConn* Database = nullptr;
    std::unique_ptr<MemTable> ConsWeb;
    StringList WebSql;
    // Kept as given: the cursor kind is chosen when the datasets are made.
    bool FUniDirectional = true;
    bool FValidarUpdate = false;
    QString LastUpdate;
    // The literals StrQuoted made since a statement last ran, and the texts
    // they stand for: a statement that carries them sends those texts as
    // parameters where it can.
    mutable QHash<QString, QString> FLiterales;
};

// Every run of two or more blanks becomes one blank.
QString quito_dobles_espacios(const QString& texto);

// The field type a remote answer's type name stands for.
TFieldType doy_tipo_campo(const QString& nombre);
