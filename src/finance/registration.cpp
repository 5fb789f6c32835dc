/*
 * Puts the finance windows and their entry points into the shared registry. The lambdas stored
 * there read the global DM when they are called, not when they are registered, and those that
 * build a window return 0 while DM is null. Each such window is a local of its lambda, destroyed
 * as soon as its result is returned.
 */
#include "finance/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/areas/cash.h"
#include "datamodule/dm.h"
#include "finance/accounts.h"
#include "finance/cash_windows.h"
#include "finance/movements_window.h"
#include "finance/portfolio_window.h"

namespace finance {

void RegistraVentanas() {
    registry::RegistraModal<TFConsultaCajas>("TFConsultaCajas", &DM);
    registry::RegistraModal<TFAperturasCajon>("TFAperturasCajon", &DM);
    registry::RegistraModal<TFMantenimientoMovimientos>("TFMantenimientoMovimientos", &DM);
    registry::RegistraModal<TFCartera>("TFCartera", &DM);
    registry::RegistraModal<TFGenerarCuentas>("TFGenerarCuentas", &DM);
    registry::RegistraModal<TFActualizarSubcuentasFacturas>("TFActualizarSubcuentasFacturas", &DM);

    // Must stay a reference: entries assigned to a copy would be lost when this function returns.
    registry::Entradas& e = registry::entradas();
    e.TFCaja.Entrada = [](QWidget* propietario, const QString& serie, int documento, double importe,
                          const QString& concepto, const QString& formaPago) {
        if (!DM) return 0;
        TFCaja v(*DM, propietario);
        return v.Entrada(serie, documento, importe, concepto, formaPago);
    };
    e.TFCartera.MuestraEfectosCliente = [](QWidget* propietario, const QString& cliente, const QString& serie,
                                           int numero) {
        if (!DM) return 0;
        TFCartera v(*DM, propietario);
        return v.MuestraEfectosCliente(cliente, serie, numero);
    };
    // The braces are positional, so the registry's fields must be listed in the order the first
    // parameter of Muestra expects; orden goes apart.
    e.TFMantenimientoMovimientos.Muestra = [](QWidget* propietario, const registry::MovimientoDocumento& m) {
        if (!DM) return 0;
        TFMantenimientoMovimientos v(*DM, propietario);
        return v.Muestra({m.cliente, m.serie, m.documento, m.descripcion, m.fecha, m.tipo, m.importe}, m.orden);
    };
    e.TFMantenimientoMovimientos.MuestraSinAlta = [](QWidget* propietario, const QString& cliente) {
        if (!DM) return 0;
        TFMantenimientoMovimientos v(*DM, propietario);
        return v.MuestraSinAlta(cliente);
    };
    // Builds nothing: it recalculates in the window that abierta() returns and does nothing when
    // there is none.
    e.TFMantenimientoMovimientos.CalculaSaldo = [] {
        if (TFMantenimientoMovimientos* v = TFMantenimientoMovimientos::abierta()) v->CalculaSaldo();
    };
}

}  // namespace finance
