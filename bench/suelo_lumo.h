#pragma once
// The floor the program is measured against: the same selection and the same
// export file, read with a handful of set-based statements through ODBC block
// cursors, with no window and no query object in between.
#include "objetos.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <sql.h>

// The customer's columns an export header needs, as the warehouse holds them.
struct ClienteSuelo {
    QString codigo_contable;
    QString ciudad;
    QString direccion;
    QString tipo_documento;
    QString codigo;
};

class SueloLumo {
public:
    // dsn names the invoicing database; its server also holds the warehouse's.
    SueloLumo(const QString& dsn, const QString& usuario, const QString& password, const QString& base_deposito);
    ~SueloLumo();
    SueloLumo(const SueloLumo&) = delete;
    SueloLumo& operator=(const SueloLumo&) = delete;

    // The documents not yet exported from the first SQL date literal on and
    // before the second (the first instant after the range), with their lines
    // and every code their records need.
    void busco(const QString& desde_sql, const QString& fin_sql);

    // Writes the error-free documents to the export file in directorio and
    // marks them with id_exportacion, all in one transaction.
    void exporto(const QString& directorio, int numero_archivo, int id_exportacion);

    // Drops what the last search read, so that it weighs nothing on the program's next run.
    void olvido();

    int documentos() const { return documentos_.Count(); }
    int exportados() const;
    quint64 sentencias() const { return sentencias_; }

private:
    class Cursor;

    void ejecuto(const QString& sentencia);
    void leo_cabeceras(const QString& desde_sql, const QString& fin_sql);
    void leo_lineas(const QString& desde_sql, const QString& fin_sql);
    void leo_codigos(const QString& desde_sql, const QString& fin_sql);
    bool sin_errores(const TDocumento& documento) const;
    void marco(const QString& tabla, const QVector<int>& codigos, int id_exportacion);

    SQLHENV entorno_ = SQL_NULL_HENV;
    SQLHDBC conexion_ = SQL_NULL_HDBC;
    QString base_deposito_;
    quint64 sentencias_ = 0;
    TDocumentos documentos_;
    QHash<int, QString> conceptos_;
    QHash<int, QString> tipos_;
    QHash<int, QString> monedas_;
    QHash<QString, ClienteSuelo> clientes_;
};
