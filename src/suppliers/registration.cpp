#include "suppliers/registration.h"

#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "suppliers/margins.h"
#include "suppliers/price_lists.h"
#include "suppliers/sheet_import.h"
#include "suppliers/supplier_card.h"

namespace suppliers {

namespace {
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
    registraModal<TFProveedores>("TFProveedores");
    registraModal<TFTarifasProveedores>("TFTarifasProveedores");
    registraModal<TFCrearTarifa>("TFCrearTarifa");
    registraModal<TFImportacionTarifas>("TFImportacionTarifas");
    registraModal<TFMargenes>("TFMargenes");
    registraModal<TFCambiaPrecios>("TFCambiaPrecios");
}

}  // namespace suppliers
