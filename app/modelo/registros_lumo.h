#pragma once
// The fixed-width records of the Lumo import file and their encoding. Building
// a record reads no database: the caller passes the codes it looked up.
#include "ReglasTexto.h"
#include "objetos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The codes of a document's header, each already of its field's width.
struct TDatosCabecera {
    QString codigo_tipo;             // document type's external code
    QString moneda;                  // currency's Lumo code, 3
    QString codigo_contable_cliente; // 12
    QString ciudad;                  // 20
    QString direccion;               // 30
    QString tipo_documento_cliente;  // 3
    QString codigo_cliente;          // 12
};

// The number right-aligned in ancho characters with zeros for blanks; a longer
// number is written whole.
QString numero_con_ceros(qint64 numero, int ancho);

// The sign and the seventeen digits of an amount in hundred-thousandths.
QString importe_lumo(double importe);
// The same by the rule's own steps through decimal text; importe_lumo answers
// the same without them up to 10^12 and through them beyond.
QString importe_lumo_por_texto(double importe);

QString registro_cabecera(const TDocumento& documento, const TDatosCabecera& datos);
QString registro_linea(const TLineaDocumento& linea, const QString& codigo_contable);

// Appends a record to the file's bytes: in Windows-1252, followed by CR LF.
void agrego_registro(QByteArray& archivo, const QString& registro);

// The output folder, "LUMO", the eight-digit file number and ".txt".
QString nombre_archivo_lumo(const QString& directorio, int numero);
