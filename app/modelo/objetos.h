#pragma once
// What one search finds, held in memory: the documents to export, their lines
// and the accounting codes found missing on each of them.
#include "DateTime.h"

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// How a collection keeps its items. Apart: each in an allocation of its own,
// so that a pointer to an item holds while the item is in the collection.
// Together: side by side in one array, for small items made by the thousand,
// which then cost one allocation a collection to make and to free; a pointer
// to such an item holds until the next item is added.
enum class Guardado { Aparte, Juntos };

// An ordered collection that owns its items: positions count from 0, a new
// item goes at the end, and an item deleted leaves the collection, the items
// after it moving up one position.
template <class Item, Guardado kGuardado = Guardado::Aparte>
class TColeccion {
public:
    TColeccion() = default;
    TColeccion(const TColeccion&) = delete;
    TColeccion& operator=(const TColeccion&) = delete;

    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    void Delete(int i)
    {
        comprobar_posicion(i);
        items_.erase(items_.begin() + i);
    }
    // Deletes every item the condition holds for, in one pass that asks it of
    // each item once, in order; the others keep their order.
    template <class Condicion>
    void quito_si(Condicion&& condicion)
    {
        auto queda = items_.begin();
        for (auto item = items_.begin(); item != items_.end(); ++item)
            if (!condicion(*de_la_celda(*item)))
                *queda++ = std::move(*item);
        items_.erase(queda, items_.end());
    }
    // The item at position i; a position outside the list raises std::out_of_range.
    Item* get_item(int i) const
    {
        comprobar_posicion(i);
        return de_la_celda(items_[std::size_t(i)]);
    }

protected:
    Item* agrego()
    {
        if constexpr (kGuardado == Guardado::Juntos)
            items_.emplace_back();
        else
            items_.push_back(std::make_unique<Item>());
        return de_la_celda(items_.back());
    }

private:
    using Celda = std::conditional_t<kGuardado == Guardado::Juntos, Item, std::unique_ptr<Item>>;

    static Item* de_la_celda(Celda& celda)
    {
        if constexpr (kGuardado == Guardado::Juntos)
            return &celda;
        else
            return celda.get();
    }

    void comprobar_posicion(int i) const
    {
        if (i < 0 || i >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
    }

    // A collection read only still hands out its items to change, kept apart or not.
    mutable std::vector<Celda> items_;
};

// What a missing accounting code belongs to; kErrorDato, a text of the
// document that cannot be looked up as it stands (a NUL in it).
enum TipoError { kErrorTipoDocumento = 0, kErrorCliente = 1, kErrorConcepto = 2, kErrorDato = 3 };

// One missing accounting code, or a text that cannot be looked up; tipo is a TipoError.
class TError {
public:
    int id = 0;
    int tipo = kErrorTipoDocumento;
    QString nombre;
};

class TErrores : public TColeccion<TError> {
public:
    TError* add() { return agrego(); }
    // The last error carrying that id, or nullptr.
    TError* get_id(int id) const;
    // Whether an error of that kind carries exactly that name.
    bool esta_error(int tipo, const QString& nombre) const;
};

class TLineaDocumento {
public:
    int concepto = 0;
    double importe = 0;
    QString descripcion;
};

class TLineasDocumento : public TColeccion<TLineaDocumento, Guardado::Juntos> {
public:
    TLineaDocumento* add() { return agrego(); }
};

enum TipoDocumento { kFactura = 1, kNota = 2 };
// The suite's table of a kind of document: C1000014 for invoices, C0000022 for notes.
QString tabla_documento(int tipo_doc);

// tipo_doc is a TipoDocumento.
class TDocumento {
public:
    int tipo_doc = 0;
    int tipo = 0;
    int codigo = 0;
    QString numero;
    QString cliente;
    TDateTime fecha = 0;
    int moneda = 0;
    int plazo = 0;
    QString transporte;
    TLineasDocumento lineas;
    TErrores errores;
};

class TDocumentos : public TColeccion<TDocumento> {
public:
    TDocumento* add() { return agrego(); }
};
