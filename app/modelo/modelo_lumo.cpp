/*
 * Builds the model from its three connections and hands out what each command needs: the code
 * lookups and an export bound to the invoicing connection. It also stores a code entered in the
 * error review and drops errors of one kind and name from every document.
 */
#include "modelo_lumo.h"

#include "DBobj.h"
#include "OrvQuery.h"
#include "dp_impresoras.h"
#include "exportacion_lumo.h"
#include "ob_monedas.h"

// Members are built in their declared order: both queries on the invoicing database, the
// accounting codes on invoicing and warehouse, the printers on invoicing and the currencies on
// customs.
TModeloLumo::TModeloLumo(DBConn* fact, DBConn* depo, DBConn* aduana)
    : cons(std::make_unique<TOrvQuery>(fact, true)),
      cons1(std::make_unique<TOrvQuery>(fact, true)),
      contables(fact, depo),
      _impresoras(std::make_unique<__impresoras>(fact)),
      _monedas(std::make_unique<__monedas>(aduana)),
      fact_(fact)
{
}

TModeloLumo::~TModeloLumo() = default;

TCodigosComando TModeloLumo::codigos_comando(TCodigosComando::Clientes clientes)
{
    return TCodigosComando(contables, *_impresoras, *_monedas, clientes);
}

// The export keeps references to cons and to the invoicing backend, so it must not outlive this
// model.
TExportacion TModeloLumo::exportacion(std::function<void()> pulso)
{
    return TExportacion(*cons, *fact_->backend(), std::move(pulso));
}

// An error goes only once the code the export will read is there: the stored
// code is read back. A document type's external code is kept in the
// document-types window, so such an error is never fixed here.
QString TModeloLumo::guardo_codigo(int tipo, const QString& nombre, const QString& codigo)
{
    if (tipo == kErrorDato)
        return QStringLiteral("ese dato del documento se corrige en Facturacion; un codigo no lo arregla");
    if (tipo != kErrorCliente && tipo != kErrorConcepto)
        return QStringLiteral("el codigo de un tipo de documento se ingresa en Configuracion, Documentos");
    if (falta_codigo(codigo))
        return QStringLiteral("el codigo ingresado para ") + nombre + QStringLiteral(" esta en blanco");
    const bool cliente = tipo == kErrorCliente;
    const QString aviso = cliente ? contables.seteo_codigo_contable_cliente(nombre, codigo)
                                  : contables.seteo_codigo_contable_concepto(nombre, codigo);
    if (!aviso.isEmpty())
        return aviso;
    // A concept's code is read back through the concept number found from its name.
    const QString guardado = cliente ? contables.doy_codigo_contable_cliente(nombre)
                                     : contables.doy_codigo_contable_concepto(contables.doy_codigo_concepto(nombre));
    if (falta_codigo(guardado))
        return QStringLiteral("el codigo de ") + nombre + QStringLiteral(" no quedo guardado");
    return {};
}

void TModeloLumo::borro_errores(int tipo, const QString& nombre)
{
    const int cantidad = documentos.Count();
    for (int i = 0; i < cantidad; ++i) {
        TErrores& errores = documentos.get_item(i)->errores;
        int posicion = 0;
        // The position advances only when nothing is deleted, because Delete moves the next error
        // into that position. For example, deleting X from errors X, X, Y checks position 0 three
        // times and leaves Y.
        while (posicion < errores.Count()) {
            const TError* error = errores.get_item(posicion);
            if (error->tipo == tipo && error->nombre == nombre)
                errores.Delete(posicion);
            else
                ++posicion;
        }
    }
}
