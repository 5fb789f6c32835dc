#include "invoicing/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "invoicing/batch_window.h"
#include "invoicing/counters.h"
#include "invoicing/customer_invoices.h"
#include "invoicing/invoice_window.h"

namespace invoicing {

namespace {

// A window of this area made for one showing and freed afterwards.
template <class Ventana>
void registraModal(const char* clase) {
    registry::FabricaVentanas::Registra(clase, [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.exec();
    });
}

}  // namespace

void RegistraVentanas() {
    registraModal<TFFacturas>("TFFacturas");
    registraModal<TFFacturacion>("TFFacturacionAlbaranes");
    registraModal<TDlgFacCliente>("TDlgFacCliente");
    registraModal<TFContadores>("TFContadores");
    registraModal<TFContadoresEmpresa>("TFContadoresEmpresa");
    registraModal<TFSeleccionEmpresa>("TFSeleccionEmpresa");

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
