#pragma once
// The fixed-width records of the Lumo import file, written straight into the
// file's Windows-1252 bytes. Building a record reads no database: the caller
// passes the codes it looked up.
#include "objetos.h"

#include <QByteArray>
#include <QString>

// The codes of a document's header, each already of its field's width. They
// are views of the texts the caller holds while the header is written.
struct TDatosCabecera {
    QStringView codigo_tipo;             // document type's external code
    QStringView moneda;                  // currency's Lumo code, 3
    QStringView codigo_contable_cliente; // 12
    QStringView ciudad;                  // 20
    QStringView direccion;               // 30
    QStringView tipo_documento_cliente;  // 3
    QStringView codigo_cliente;          // 12
};

// Each appends its record to the file's bytes, followed by CR LF.
void agrego_cabecera(QByteArray& archivo, const TDocumento& documento, const TDatosCabecera& datos);
void agrego_linea(QByteArray& archivo, const TLineaDocumento& linea, const QString& codigo_contable);

// The output folder, "LUMO", the eight-digit file number and ".txt".
QString nombre_archivo_lumo(const QString& directorio, int numero);
