#pragma once
// The suite's currency table D0000010 of one database: created and seeded when
// missing, and answering names and codes through a cache of earlier answers.
// The members that fill combos and lists are built with the windows
// (ob_monedas_listas.cpp), so the rest needs no Qt Widgets.
#include "OrvQuery.h"

#include <QString>
#include <deque>
#include <memory>

class DBConn;
class QComboBox;
class QTableWidget;
class QTreeWidget;

// One cached answer.
class TMoneda_Reg {
public:
    QString nombre;
    int codigo = 0;
    // Filled only by a lookup by name.
    QString signo;
};

// The cache: items in the order they were added; the last match answers.
class TMonedas_Reg {
public:
    TMoneda_Reg& add();
    TMoneda_Reg& get_item(int i);
    int Count() const { return int(items.size()); }
    void Clear() { items.clear(); }

    // 0 when no item has that name (letter case counts).
    int doy_codigo(const QString& nombre) const;
    // Empty text when no item has that code.
    QString doy_nombre(int codigo) const;

private:
    std::deque<TMoneda_Reg> items;
};

class __monedas {
public:
    explicit __monedas(DBConn* db);
    ~__monedas();
    __monedas(const __monedas&) = delete;
    __monedas& operator=(const __monedas&) = delete;

    // Empties the cache and the current-currency record.
    void inicializar();
    int doy_codigo(const QString& nombre);
    QString doy_nombre(int codigo);

    // Signs and codes in outside code lists; 0 or empty text when no row matches.
    QString doy_signo(const QString& nombre);
    QString doy_signo_codigo(int cod);
    int doy_codigo_latu(const QString& nom);
    int doy_codigo_latu_por_cod(int cod);
    QString doy_nombre_latu(int codigo);
    int doy_codigo_brou(const QString& nom);
    QString doy_codigo_dna(int codigo);
    QString doy_codigo_dgi(int codigo);
    QString doy_codigo_externo(int codigo);
    int doy_codigo_segun_externo(const QString& externo);
    int doy_codigo_porexterno(const QString& cod_externo);

    void set_codigo_externo(int codigo, const QString& cod_externo);
    void seteoMonedaFact(int codMoneda, bool esFacturacion);
    // True for the euro.
    static bool Divide(int codigo);
    void importar() {}

    // Combo fillers: the name as text and the code as the item's data (an int in Qt::UserRole).
    void cargo_monedas_fact(QComboBox& combo);
    void cargo_combo(QComboBox& combo);
    void cargo_combo_latu(QComboBox& combo);
    // List fillers append after the rows already there. Code in column 0, name in column 1.
    void listoCodigoDescripcion(QTreeWidget& lista);
    // Name in column 0, ticked when offered for invoicing; the code as the item's data.
    void cargoListaMonedasCheck(QTreeWidget& lista);
    // The names of every currency but the US dollar into column 0, in name order.
    void cargo_stringGrig_arbitrajes(QTableWidget& lista);

    TMonedas_Reg registros;
    // The current-currency record.
    int codigo = 0;
    QString moneda;
    QString signo;

private:
    bool existe_tabla();
    void creo_tabla();
    void creo_indice();
    void cargo_monedas_iniciales();
    void ejecuto(const QString& sentencia);
    QString doy_texto(const QStringList& lineas, const QString& columna);
    int doy_entero(const QStringList& lineas, const QString& columna);
    void lleno_combo(QComboBox& combo, const QStringList& lineas, const QString& columnaNombre);

    std::unique_ptr<TOrvQuery> cons;
    std::unique_ptr<TOrvQuery> cons1;
};
