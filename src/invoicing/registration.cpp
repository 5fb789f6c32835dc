/*
 * Puts the invoicing windows into the registry in two ways: by class name with the address of DM,
 * and as entry points that open TFFacturas with arguments. An entry point returns 0 without a data
 * module; otherwise it builds the window on the stack, runs one modal call and returns its result.
 */
#include "invoicing/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "invoicing/batch_window.h"
#include "invoicing/counters.h"
#include "invoicing/customer_invoices.h"
#include "invoicing/invoice_window.h"

namespace invoicing {

void RegistraVentanas() {
    registry::RegistraModal<TFFacturas>("TFFacturas", &DM);
    registry::RegistraModal<TFFacturacion>("TFFacturacionAlbaranes", &DM);
    registry::RegistraModal<TDlgFacCliente>("TDlgFacCliente", &DM);
    registry::RegistraModal<TFContadores>("TFContadores", &DM);
    registry::RegistraModal<TFContadoresEmpresa>("TFContadoresEmpresa", &DM);
    registry::RegistraModal<TFSeleccionEmpresa>("TFSeleccionEmpresa", &DM);

    // The lambdas read DM when they are called, not here, so these entries can be filled in before
    // the data module exists.
    registry::Entradas& e = registry::entradas();
    e.TFFacturas.Muestra = [](QWidget* propietario, const QString& serie, int numero) {
        if (!DM) return 0;
        TFFacturas v(*DM, propietario);
        return v.Muestra(serie, numero);
    };
    e.TFFacturas.CreaFacturaCliente = [](QWidget* propietario, const QString& cliente) {
        if (!DM) return 0;
        TFFacturas v(*DM, propietario);
        return v.CreaFacturaCliente(cliente);
    };
    e.TFFacturas.CreaContado = [](QWidget* propietario) {
        if (!DM) return 0;
        TFFacturas v(*DM, propietario);
        return v.CreaContado();
    };
}

}  // namespace invoicing
