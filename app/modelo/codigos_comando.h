#pragma once
// The codes and customer data of one command (a search with its list refill,
// or an export), each looked up once. The first lookup of each kind runs its
// own statements, so the schema repairs they make still happen; customers are
// then read in sets that keep the server's matching of names.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <vector>

class TCodigosContables;
enum class TextoRechazado;
class __impresoras;
class __monedas;

// A customer as the export header takes it, each text of its field's width.
struct TDatosCliente {
    QString codigo_contable;  // 12
    QString ciudad;           // 20
    QString direccion;        // 30
    QString tipo_documento;   // 3
    QString codigo;           // 12
};

class TCodigosComando {
public:
    enum class Clientes {
        SoloCodigo,  // the search checks the accounting code only
        Completos,   // the export writes every customer field
    };

    TCodigosComando(TCodigosContables& contables, __impresoras& impresoras, __monedas& monedas, Clientes clientes);

    // Why a customer's name cannot be looked up in the warehouse database,
    // which would not receive it as it is: it has no row to find.
    TextoRechazado cliente_rechazado(const QString& nombre) const;

    // Reads the customers of these names that were not read yet; each name's
    // position, for cliente.
    QVector<int> leo_clientes(const QStringList& nombres);
    // Each answer stands until the next customer is read.
    const TDatosCliente& cliente(int posicion) const { return clientes_[std::size_t(posicion)]; }
    // The name read at that position, as the first of its texts that asked for it.
    const QString& nombre_cliente(int posicion) const { return nombres_[std::size_t(posicion)]; }
    // Reads the codes and names of these concepts that were not read yet.
    void leo_conceptos(const QList<int>& conceptos);

    // From here on every answer comes from what was read: a code not read yet
    // raises instead, so that the answers can be taken on another thread.
    void cierro_lectura() { lectura_cerrada_ = true; }

    // Each answer stands until the next code of its kind is read.
    const QString& codigo_contable_concepto(int concepto);
    const QString& nombre_concepto(int concepto);
    const QString& codigo_externo_tipo(int tipo);
    const QString& nombre_tipo(int tipo);
    const QString& moneda_lumo(int moneda);
    const QString& nombre_moneda(int moneda);

private:
    // A customer's row as read, before its texts take their widths.
    struct TFilaCliente {
        TDatosCliente datos;
        int tipo = 0;
    };
    // The customer of that name and row (an empty row for a name without one),
    // its texts of their fields' widths, at the next position.
    void agrego_cliente(const QString& nombre, const TFilaCliente& fila);
    QVector<std::optional<TFilaCliente>> leo_tanda(const QStringList& nombres);
    void leo_sueltos(const QStringList& nombres, QVector<std::optional<TFilaCliente>>& filas);
    QString columnas_cliente() const;
    // The rows of a statement whose orden_lumo gives each row's position.
    QVector<std::optional<TFilaCliente>> leo_filas_clientes(const QStringList& lineas, qsizetype posiciones);
    const QString& codigo_tipo_documento(int tipo);
    void leo_tanda_conceptos(const QList<int>& conceptos);

    TCodigosContables& contables_;
    __impresoras& modulo_impresoras_;
    __monedas& modulo_monedas_;
    Clientes alcance_;
    // The customers read, in order, and each name's position among them.
    std::vector<TDatosCliente> clientes_;
    std::vector<QString> nombres_;
    QHash<QString, int> posiciones_;
    QHash<int, QString> codigos_concepto_;
    QHash<int, QString> nombres_concepto_;
    QHash<int, QString> codigos_tipo_;
    QHash<int, QString> nombres_tipo_;
    QHash<int, QString> monedas_;
    QHash<int, QString> nombres_moneda_;
    QHash<int, QString> tipos_documento_;
    // The code column was looked up once, adding or widening it as needed.
    bool columna_codigo_vista_ = false;
    bool lectura_cerrada_ = false;
};
