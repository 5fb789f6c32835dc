/*
 * Registers the supplier windows as modal windows in the window registry, each under a string
 * equal to its class name and with &DM passed along. The key is plain text, so renaming a class
 * does not rename its key.
 */
#include "suppliers/registration.h"

#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "suppliers/margins.h"
#include "suppliers/price_lists.h"
#include "suppliers/sheet_import.h"
#include "suppliers/supplier_card.h"

namespace suppliers {

void RegistraVentanas() {
    registry::RegistraModal<TFProveedores>("TFProveedores", &DM);
    registry::RegistraModal<TFTarifasProveedores>("TFTarifasProveedores", &DM);
    registry::RegistraModal<TFCrearTarifa>("TFCrearTarifa", &DM);
    registry::RegistraModal<TFImportacionTarifas>("TFImportacionTarifas", &DM);
    registry::RegistraModal<TFMargenes>("TFMargenes", &DM);
    registry::RegistraModal<TFCambiaPrecios>("TFCambiaPrecios", &DM);
}

}  // namespace suppliers
