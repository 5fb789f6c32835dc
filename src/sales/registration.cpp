/*
 * Connects the sales windows to the window registry, so that other code can open them through
 * registry entries without knowing their classes. RegistraVentanas registers the kept windows
 * through their global pointers and the modal ones with the address of DM, then fills the opener
 * slots with lambdas. Apart from the address search, which uses the kept chooser, each slot builds
 * its window on the stack, calls one method and returns its result.
 */
#include "sales/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "sales/bulk_deletion.h"
#include "sales/carrier_notes.h"
#include "sales/customer_orders.h"
#include "sales/delivery_address_search.h"
#include "sales/delivery_notes.h"
#include "sales/order_delivery_notes.h"
#include "sales/quotes.h"

namespace sales {

void RegistraVentanas() {
    using registry::FabricaVentanas;
    registry::RegistraPermanente("TFBuscaDirEnvio", FBuscaDirEnvio);
    registry::RegistraPermanente("TFListadoAlbaranesPedido", FListadoAlbaranesPedido);
    registry::Entradas& e = registry::entradas();
    e.TFBuscaDirEnvio.Busca = [](const QString& nombre, QString& codigo, QString& agencia) {
        // While the kept chooser does not exist, the answer is 2 and codigo and agencia stay as
        // the caller passed them. Otherwise both are copied out whatever the result, so a caller
        // has to look at the return value before using them.
        if (!FBuscaDirEnvio) return 2;
        const int r = FBuscaDirEnvio->Busca(nombre);
        codigo = FBuscaDirEnvio->Codigo;
        agencia = FBuscaDirEnvio->Agencia;
        return r;
    };

    // Each window is made for one showing and freed after it.
    registry::RegistraModal<TFAlbaranesVentas>("TFAlbaranesVentas", &DM);
    registry::RegistraModal<TFPedidosClientes>("TFPedidosClientes", &DM);
    registry::RegistraModal<TFPresupuestos>("TFPresupuestos", &DM);
    registry::RegistraModal<TFAlbaranesAgencia>("TFAlbaranesAgencia", &DM);
    // DM is read at each call and not at registration, so the slot can be filled before the data
    // module exists. While DM is null it returns 0, the value of QDialog::Rejected, and makes no
    // window. The other slots that need DM do the same.
    e.TFAlbaranesAgencia.Muestra = [](QWidget* propietario, const QString& documento) {
        if (!DM) return 0;
        TFAlbaranesAgencia v(*DM, propietario);
        return v.Muestra(documento);
    };
    e.TFAlbaranesAgencia.Envio = [](QWidget* propietario, const QString& agencia, const QString& nombre,
                                    const QString& documento, const QString& codigoEnvio) {
        if (!DM) return 0;
        TFAlbaranesAgencia v(*DM, propietario);
        // The slot takes documento before codigoEnvio, but the window's method wants them the
        // other way round. Both are strings, so the compiler would not notice a swap.
        return v.Envio(agencia, nombre, codigoEnvio, documento);
    };
    // This window needs no data module, hence no test of DM. rango is the caller's own object,
    // passed on by reference.
    e.TFSelAlbVentasEliminar.Pide = [](QWidget* propietario, registry::Entradas::RangoEliminacion& rango) {
        TFSelAlbVentasEliminar v(propietario);
        return v.Pide(rango);
    };
    e.TFPedidosClientes.CreaPedidoCliente = [](QWidget* propietario, const QString& cliente) {
        if (!DM) return 0;
        TFPedidosClientes v(*DM, propietario);
        return v.CreaPedidoCliente(cliente);
    };
    e.TFPedidosClientes.MuestraPedidoCliente = [](QWidget* propietario, int pedido) {
        if (!DM) return 0;
        TFPedidosClientes v(*DM, propietario);
        return v.MuestraPedidoCliente(pedido);
    };
    // The list of an order's delivery notes calls this slot on a double click, with itself as
    // owner of the note window.
    e.TFAlbaranesVentas.Muestra = [](QWidget* propietario, int numero) {
        if (!DM) return 0;
        TFAlbaranesVentas v(*DM, propietario);
        return v.Muestra(numero);
    };
    e.TFAlbaranesVentas.CreaAlbaranCliente = [](QWidget* propietario, const QString& cliente) {
        if (!DM) return 0;
        TFAlbaranesVentas v(*DM, propietario);
        return v.CreaAlbaranCliente(cliente);
    };
    e.TFAlbaranesVentas.CreaContado = [](QWidget* propietario) {
        if (!DM) return 0;
        TFAlbaranesVentas v(*DM, propietario);
        return v.CreaContado();
    };
}

}  // namespace sales
