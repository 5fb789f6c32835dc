#include "admin/registration.h"

#include "admin/parameters_window.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"

namespace admin {

namespace {
using registry::FabricaVentanas;
}  // namespace

void RegistraVentanas() {
    FabricaVentanas::Registra("TFParametros", [](QWidget* propietario) {
        if (!DM) return;
        TFParametros v(DM->DatabaseMAESTROS, propietario);
        v.exec();
    });
}

}  // namespace admin
