#pragma once
// The suite's currency table D0000010 of one database: created and seeded when
// missing, and answering names and codes through a cache of earlier answers.
#include "OrvQuery.h"

#include <QString>
#include <deque>
#include <memory>

class DBConn;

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

    std::unique_ptr<TOrvQuery> cons;
    std::unique_ptr<TOrvQuery> cons1;
};
