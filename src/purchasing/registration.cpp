/*
 * Makes the purchasing windows reachable through the window registry, so callers elsewhere need
 * the registry and not these classes. RegistraVentanas first registers five modal windows by name,
 * then fills function slots of registry::entradas() with lambdas. The slots that need the data
 * module test DM at the moment of the call, build their window on the stack, run it and hand back
 * its result.
 */
#include "purchasing/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "purchasing/deletion_dialogs.h"
#include "purchasing/order_proposal.h"
#include "purchasing/purchase_orders.h"
#include "purchasing/sales_note_generation.h"
#include "purchasing/supplier_documents.h"

#include <QCheckBox>

namespace purchasing {

void RegistraVentanas() {
    registry::RegistraModal<TFPedidos>("TFPedidos", &DM);
    registry::RegistraModal<TFAlbProv>("TFAlbProv", &DM);
    registry::RegistraModal<TFFactProv>("TFFactProv", &DM);
    registry::RegistraModal<TFSelPedidos>("TFSelPedidos", &DM);
    registry::RegistraModal<TFGeneraAlbaranes>("TFGeneraAlbaranes", &DM);

    registry::Entradas& e = registry::entradas();
    e.TFPedidos.Muestra = [](QWidget* propietario, int numero) {
        if (!DM) return 0;
        TFPedidos v(*DM, propietario);
        return v.Muestra(numero);
    };
    e.TFAlbProv.Muestra = [](QWidget* propietario, int numero) {
        if (!DM) return 0;
        TFAlbProv v(*DM, propietario);
        return v.Muestra(numero);
    };
    e.TFFactProv.Muestra = [](QWidget* propietario, const QString& serie, int numero) {
        if (!DM) return 0;
        TFFactProv v(*DM, propietario);
        return v.Muestra(serie, numero);
    };
    // Builds one handler for both choosers; compra is captured by value because the handler
    // outlives this call. The number is zeroed before anything else, and without a data module the
    // result is 2, which a caller that tests for 1 takes as nothing chosen.
    auto eligePedido = [](bool compra) {
        return [compra](QWidget* propietario, const QString& nombre, int& numero) {
            numero = 0;
            if (!DM) return 2;
            TFSeleccionPedidosProveedores v(*DM, propietario);
            const int r = compra ? v.SeleccionaPedidoCompra(nombre) : v.SeleccionaPedidoVenta(nombre);
            numero = v.NumeroPedido;
            return r;
        };
    };
    e.TFSeleccionPedidosProveedores.SeleccionaPedidoCompra = eligePedido(true);
    e.TFSeleccionPedidosProveedores.SeleccionaPedidoVenta = eligePedido(false);
    // The ranges of orders to delete: asked only, the caller deletes.
    auto pideRango = [](bool clientes) {
        return [clientes](QWidget* propietario, registry::Entradas::RangoEliminacion& rango) {
            RangoPedidosDlg d(clientes, propietario);
            if (d.exec() != QDialog::Accepted) return false;
            d.Rango(rango.primero, rango.ultimo);
            // When the check box is absent the flag is false. On cancel the caller's range is not
            // touched.
            rango.tambienPendientes = d.cbBorrarNoCompletos && d.cbBorrarNoCompletos->isChecked();
            return true;
        };
    };
    e.TSelPedidosAmacenDlg.Pide = pideRango(false);
    e.TFSelPedVentasEliminar.Pide = pideRango(true);
    e.TFMostrarPendientes.Muestra = [](QWidget* propietario, const QString& titulo, const QStringList& sentencia,
                                       const QVariantMap& parametros) {
        if (!DM) return 0;
        TFMostrarPendientes v(*DM, propietario);
        return v.Muestra(titulo, sentencia, parametros);
    };
}

}  // namespace purchasing
