/*
 * Fills two sets of callbacks, one for the order's rules and one for its lines, through which the
 * rules reach the data module. The callbacks forward to an area of the module or to a free
 * function and keep no state of their own. Those that use the module hold a reference to it, so it
 * has to outlive both sets and their copies.
 */
#include "workshop/editing/dm_operations.h"

#include "core/utils/distance.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/stock_ops.h"
#include "workshop/editing/price_type.h"
#include "workshop/windows/models.h"

#include <QApplication>

namespace workshop {

OperacionesOrden OperacionesOrdenDM(TDM& dm) {
    OperacionesOrden o;
    // The area is asked for when the step runs, not when it is bound, so building the set calls
    // nothing on the module. `tabla` is the caller's dataset, passed straight through.
    o.CargaCliente = [&dm](const QString& nombre, db::Dataset& tabla) {
        dm.Reparaciones().CargaCliente(nombre, tabla);
    };
    o.RefrescaTablas = [&dm] { dm.Reparaciones().RefrescaTablas(); };
    o.BuscaCiudadProvincia = [&dm](const QString& codigo, db::Dataset& tabla) {
        dm.Clientes().BuscaCiudadProvincia(codigo, tabla);
    };
    o.BuscaCodigoProvincia = [&dm](const QString& pueblo, db::Dataset& tabla) {
        dm.Clientes().BuscaCodigoProvincia(pueblo, tabla);
    };
    // Needs nothing from the module. The active window is read at the moment of the call, so it is
    // the one in front then and not the one at binding time.
    o.EscogeModelo = [](const QList<ModeloCatalogo>& filas) {
        return EscogeModelo(filas, QApplication::activeWindow());
    };
    // The number travels back through `n`, by reference; the return value is handed on as it
    // comes.
    o.GetNumero = [&dm](const QString& nombre, int& n) { return dm.GetNumero(nombre, n); };
    o.BuscaAparatoYCliente = [&dm](const QString& serie) { dm.Clientes().BuscaAparatoYCliente(serie); };
    o.BuscaAparatoCliente = [&dm](const QString& nombre) { dm.Clientes().BuscaAparatoCliente(nombre); };
    o.BuscaClientePoliza = [&dm](const QString& poliza) { dm.Clientes().BuscaClientePoliza(poliza); };
    o.CargaCondicion = [&dm](const QString& condicion) { dm.Clientes().CargaCondicion(condicion); };
    o.CargaCondicionesEmpresaGarantia = [&dm](const QString& empresa) {
        dm.Reparaciones().CargaCondicionesEmpresaGarantia(empresa);
    };
    o.GetPlazoTipoAparato = [&dm](const QString& tipo) { return dm.Reparaciones().GetPlazoTipoAparato(tipo); };
    o.EstableceTipoReparacion = [&dm] { dm.Reparaciones().EstableceTipoReparacion(); };
    o.CalculosPresupuesto = [&dm] { dm.Reparaciones().CalculosPresupuesto(); };
    o.CalculosReparacion = [&dm] { dm.Reparaciones().CalculosReparacion(); };
    o.PortesHalcourier = [&dm](const QString& distrito, double peso, double peso2) {
        dm.Reparaciones().PortesHalcourier(distrito, peso, peso2);
    };
    o.ExisteRegistro = [&dm](const QString& tabla, const QString& indice, const QString& valor) {
        return dm.Reparaciones().ExisteRegistro(tabla, indice, valor);
    };
    o.CalculaDistancia = [](const QString& origen, const QString& destino, int decimales) {
        return utils::CalculaDistancia(origen, destino, decimales);
    };
    // The module's lookup window (the program installs it; without one nothing is picked).
    o.Localiza = [&dm](const QString& tabla, const QString& texto, QString& clave) {
        // The hook also takes an index name, which this callback does not offer, so it gets an
        // empty one. Without a hook the answer is 2 and `clave` stays as it came.
        return dm.Hooks.Localiza ? dm.Hooks.Localiza(tabla, QString(), texto, clave) : 2;
    };
    o.ColorAlertaCliente = [&dm](const QString& nombre) { return dm.Clientes().ColorAlertaCliente(nombre); };
    return o;
}

OperacionesLineas OperacionesLineasDM(TDM& dm) {
    OperacionesLineas o;
    // A free function, not a method of the module: binding the connection here leaves the caller
    // only the name to pass.
    o.BuscaTipoPrecio = [&dm](const QString& nombre) { return BuscaTipoPrecio(dm.DatabaseMAESTROS, nombre); };
    // Gives no answer back, so the caller has to look at `lineas` to see what came of the search.
    o.BuscaRecambios = [&dm](const QString& almacen, db::Dataset& lineas, int tipo, bool sinStock, bool barras) {
        dm.Articulos().BuscaRecambios(almacen, lineas, tipo, sinStock, barras);
    };
    o.BuscaRecambiosporDescripcion = [&dm](const QString& almacen, db::Dataset& lineas, int tipo, bool sinStock) {
        dm.Articulos().BuscaRecambiosporDescripcion(almacen, lineas, tipo, sinStock);
    };
    o.BuscaIRIS = [&dm](const QString& columna, db::Dataset& lineas) { dm.Reparaciones().BuscaIRIS(columna, lineas); };
    o.CalculosLinea = [&dm](db::Dataset& lineas) { dm.Stock().CalculosLinea(lineas); };
    // The caller decides the direction: `signo` goes on unchanged beside `unidades`.
    o.ActualizaStock = [&dm](const QString& almacen, const QString& codigo, double unidades, int signo) {
        dm.Stock().ActualizaStock(almacen, codigo, unidades, signo);
    };
    return o;
}

}  // namespace workshop
