#include "admin/registration.h"

#include "admin/access_rights.h"
#include "admin/alerts_window.h"
#include "admin/legal_texts.h"
#include "admin/parameters_window.h"
#include "admin/series_change.h"
#include "admin/sql_console.h"
#include "admin/translations_window.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "platform/ui/messages.h"

namespace admin {

namespace {

using registry::FabricaVentanas;

// A window made on the data module's connection, shown modally and freed.
template <class Ventana>
FabricaVentanas::Abridor sobreConexion() {
    return [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(DM->DatabaseMAESTROS, propietario);
        v.exec();
    };
}

// A window over the data module's datasets.
template <class Ventana>
FabricaVentanas::Abridor sobreModulo() {
    return [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.exec();
    };
}

}  // namespace

void RegistraVentanas() {
    FabricaVentanas::Registra("TFParametros", sobreConexion<TFParametros>());
    // Every user: the engine holds each statement to the user's own rights.
    FabricaVentanas::Registra("TFSQL", sobreConexion<TFSQL>());
    FabricaVentanas::Registra("TFCambioSerieyNumerosFactura", sobreConexion<TFCambioSerieyNumerosFactura>());
    FabricaVentanas::Registra("TFCambioSeries", sobreConexion<TFCambioSeries>());
    FabricaVentanas::Registra("TFTraduccion", [](QWidget* propietario) {
        sobreModulo<TFTraduccion>()(propietario);
        // The main window shows the captions as they are now.
        if (DM && propietario) DM->LeeTraduccionForm(propietario);
    });
    FabricaVentanas::Registra("TFAccesos", sobreModulo<TFAccesos>());
    FabricaVentanas::Registra("TFTextosLegales", sobreModulo<TFTextosLegales>());
    FabricaVentanas::Registra("TFAlertas", sobreConexion<TFAlertas>());
}

}  // namespace admin
