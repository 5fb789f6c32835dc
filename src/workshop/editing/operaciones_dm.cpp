/*
 * Binds the number counter, the distance calculation and the stock update to the callbacks used by
 * the order's rules; the other callbacks are left unset, and `dm` must outlive those that capture
 * it.
 */
#include "workshop/editing/operaciones_dm.h"

#include "core/utils/distance.h"
#include "datamodule/dm.h"

namespace workshop {

OperacionesOrden OperacionesOrdenDM(TDM& dm) {
    OperacionesOrden o;
    o.GetNumero = [&dm](const QString& nombre, int& n) { return dm.GetNumero(nombre, n); };
    o.CalculaDistancia = [](const QString& origen, const QString& destino, int decimales) {
        return utils::CalculaDistancia(origen, destino, decimales);
    };
    return o;
}

OperacionesLineas OperacionesLineasDM(TDM& dm) {
    OperacionesLineas o;
    o.ActualizaStock = [&dm](const QString& almacen, const QString& codigo, double unidades, int signo) {
        dm.ActualizaStock(almacen, codigo, unidades, signo);
    };
    return o;
}

}  // namespace workshop
