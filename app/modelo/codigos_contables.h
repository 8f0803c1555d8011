#pragma once
// The accounting codes and customer data that the search and the export read
// from the suite's tables, one statement at a time, and the codes the user
// types stored back. Customers live in the warehouse database and are found by
// their name; concepts, invoice lines and the two code tables live in the
// invoicing database. Two lookups repair the schema on the way.
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class DBConn;
class TOrvQuery;

// A code of nothing but blanks or control characters is no code.
bool falta_codigo(const QString& codigo);

class TCodigosContables {
public:
    // fact: the invoicing database; depo: the warehouse database.
    TCodigosContables(DBConn* fact, DBConn* depo);
    ~TCodigosContables();
    TCodigosContables(const TCodigosContables&) = delete;
    TCodigosContables& operator=(const TCodigosContables&) = delete;

    // A text result always has its fixed width.
    QString doy_moneda_lumo(int moneda);
    QString doy_codigo_contable_cliente(const QString& cliente);
    QString doy_ciudad_cliente(const QString& cliente);
    QString doy_direccion_cliente(const QString& cliente);
    QString doy_tipo_documento_cliente(const QString& cliente);
    // The Lumo code of an identity-document type; creates its table when missing.
    QString doy_codigo_tipo_documento(int tipo);
    QString doy_codigo_cliente(const QString& cliente);
    QString doy_codigo_contable_concepto(int concepto);
    QString doy_nombre_concepto(int concepto);
    int doy_codigo_concepto(const QString& nombre);
    int doy_concepto_linea_factura(int factura, int renglon);

    // Empty when the code was stored, else why it was not, in words.
    QString seteo_codigo_contable_cliente(const QString& cliente, const QString& codigo);
    QString seteo_codigo_contable_concepto(const QString& nombre, const QString& codigo);

    // Created in this order: cons2, consDatos and consGene, cons3.
    std::unique_ptr<TOrvQuery> cons2;      // invoicing: the concept of an invoice line
    std::unique_ptr<TOrvQuery> consDatos;  // invoicing: currencies, concepts, identity-document types
    std::unique_ptr<TOrvQuery> consGene;   // warehouse: customers
    std::unique_ptr<TOrvQuery> cons3;      // warehouse: the customer-code column's upkeep

private:
    // A customer's text column, first row, of the given width.
    QString texto_cliente(const QString& cliente, const QString& columna, int ancho);
    // Every concept bearing the name, in the order the database answers.
    QVector<int> conceptos_con_nombre(const QString& nombre);
    // The declared length of DUA00004.cod_ext_lumo; nothing when it cannot be read.
    std::optional<int> largo_codigo_cliente();
};
