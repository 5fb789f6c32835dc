/*
 * Enters the report-selection windows in the program's registry: the repair window directly, the
 * others through the three calls at the end.
 */
#include "selection/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "selection/money_listings.h"
#include "selection/purchase_windows.h"
#include "selection/repair_listing.h"
#include "selection/sales_listings.h"

namespace seleccion {

void RegistraVentanas() {
    registry::FabricaVentanas::Registra("TFSelReparaciones", [](QWidget* propietario) {
        if (!DM) return;
        TFSelReparaciones v(*DM, propietario);
        v.SeleccionaInforme();
    });
    // Answers 2 without building a window while there is no data module; otherwise the window
    // lives just for this call.
    registry::entradas().TFSelReparaciones.SeleccionaDocumento = [](QWidget* propietario, const QString& carpeta) {
        if (!DM) return 2;
        TFSelReparaciones v(*DM, propietario);
        return v.SeleccionaDocumento(carpeta);
    };
    RegistraListadosEconomicos();
    RegistraVentanasCompras();
    RegistraVentanasVentas();
}

}  // namespace seleccion
