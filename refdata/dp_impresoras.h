#pragma once
// Document types, printers and preprinted-form numbering of the suite, kept in
// the tables IMPR0001 to IMPR0005 of one database. The module creates and seeds
// those tables when the database lacks them and registers the computer it runs on.
// The members that fill combos and lists are built with the windows
// (dp_impresoras_listas.cpp), so the rest needs no Qt Widgets.
#include "OrvQuery.h"

#include <QString>
#include <functional>
#include <memory>

class DBConn;
class TADOConnectionEx;
class QComboBox;
class QTreeWidget;

// Role of column 0 holding a printer row's image index: 1 marks this computer's default printer.
constexpr int kRolImagen = Qt::UserRole + 1;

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

    // The type names only, in code order; the first one selected.
    void cargo_combo_facturas(QComboBox& combo);
    void cargo_combo_notas(QComboBox& combo);
    // One row per type: caption the name, column 1 the external code, the type's code as the
    // item's data (an int in Qt::UserRole). Adds the column cod_ext when the table still lacks it.
    void cargoListaDocumentos(QTreeWidget& lista);

    void seteoCodigoExterno(int codigo, const QString& codExterno);

    // Printers: caption the name, the code as the item's data, the image index in kRolImagen.
    void cargo_lista(QTreeWidget& lista);
    // 0 when this computer has no printer row.
    int doy_id_predeterminada_de_la_pc();
    void seteo_nombre(int codigo, const QString& nombre);
    // Only updates: a computer without its row stays without one.
    void seteo_predeterminada(int codigo);

    // Numbering of preprinted forms per printer and document type. One row per type:
    // the name, the next number, the copies and "SI" on the default; the type code as data.
    void cargo_documentos(QTreeWidget& lista, int impresora);
    void cargo_numeros(int impresora, int documento, int& numero, int& vias, bool& defecto);
    void salvo_numeros(int impresora, int documento, int numero, int vias, bool defecto);
    // The stored next number of the type's row, else of the printer's default row; tipo_encontrado
    // names the row found (0 when none), the one actualizo_preimpreso writes back to.
    int doy_proximo_preimpreso_para_documento(int cod_impresora, int cod_documento, int& tipo_encontrado);
    int doy_cant_vias_para_documento(int cod_impresora, int cod_documento);
    void actualizo_preimpreso(int id_impresora, int tipo_encontrado, int numero_preimpreso);

    // The preprinted number given to each document.
    void salvo_preimpresos_de_documento(int tipo_doc, int cod_doc, int preimpreso);
    // "---" when the document has none.
    QString doy_preimpreso_por_documento(int codigo, int tipo);

    // Annulled preprinted numbers, kept in the suite's table C0000068.
    void anulo_preimpreso(int numero);
    // Neither used by a document nor annulled yet.
    bool puede_anular_preimpreso(int numero);
    bool preimpreso_anulado(int numero);
    void CargoLvAnulados(QTreeWidget& LV);
    // Used numbers within the bounds (0: no bound) and every annulled one: the number,
    // then the type name, document number, customer and date.
    void CargoLvPreimpresos(QTreeWidget& LV, int desde, int hasta);

private:
    // Right-aligned number text: blanks in front up to the width, never cut.
    static QString alineado(int valor, int ancho);
    // The numbering row of a printer and a document type.
    static QStringList lineas_numeracion(int impresora, int tipo);
    void inicio();
    bool existen_tablas();
    bool existe_tabla(const QString& tabla, const QString& condicion);
    void creo_tablas();
    // Creates a table, and seeds it only when this copy created it; false when
    // another copy had made it.
    bool creo_tabla(const QString& tabla, const QString& columnas, const std::function<void()>& semillas);
    // Waits a bounded time for the document types that the copy which made
    // their table is seeding.
    void espero_tipos_de_documento();
    void registro_pc();
    void ejecuto(const QStringList& lineas);
    void agrego_codigo_externo();
    // Opens the statement on a query; true when it has a first row.
    bool abro(TOrvQuery& consulta, const QStringList& lineas);
    int doy_impresora_de_pc(const QString& pc);
    // Stands cons on the type's numbering row, else on the printer's default one.
    bool abro_numeracion_o_defecto(int impresora, int tipo);
    void cargo_combo(QComboBox& combo);

    std::unique_ptr<TOrvQuery> cons;
    std::unique_ptr<TOrvQuery> cons1;
};
