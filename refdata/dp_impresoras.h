#pragma once
// Document types, printers and preprinted-form numbering of the suite, kept in
// the tables IMPR0001 to IMPR0005 of one database. The module creates and seeds
// those tables when the database lacks them and registers the computer it runs on.
#include "OrvQuery.h"

#include <QString>
#include <memory>

class DBConn;
class TADOConnectionEx;
class QComboBox;
class QTreeWidget;

class __impresoras {
public:
    explicit __impresoras(DBConn* db);
    explicit __impresoras(TADOConnectionEx* ado);
    ~__impresoras();
    __impresoras(const __impresoras&) = delete;
    __impresoras& operator=(const __impresoras&) = delete;

    QString doy_nombre_por_tipo(int codigo);
    // Adds the column cod_ext when the table still lacks it.
    QString doy_codigo_externo_por_tipo(int codigo);
    int doy_codigo_tipo_factura(const QString& nombre);
    // The invoice type a note type belongs to; 0 when it has none.
    static int doy_tipo_fact_segun_tipo_nota(int tipo_doc);

    // Fillers carry each type's code as the item's data (an int in Qt::UserRole).
    void cargo_combo_facturas(QComboBox& combo);
    void cargo_combo_notas(QComboBox& combo);
    // One row per type: caption the name, column 1 the external code.
    void cargoListaDocumentos(QTreeWidget& lista);

    void seteoCodigoExterno(int codigo, const QString& codExterno);

private:
    void inicio();
    bool existen_tablas();
    void creo_tablas();
    void registro_pc();
    void ejecuto(const QString& sentencia);
    void cargo_combo(QComboBox& combo);

    std::unique_ptr<TOrvQuery> cons;
    std::unique_ptr<TOrvQuery> cons1;
};
