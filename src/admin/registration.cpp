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

// The windows on the data module's connection.
auto* conexion() { return DM ? &DM->DatabaseMAESTROS : nullptr; }

}  // namespace

void RegistraVentanas() {
    registry::RegistraModal<TFParametros>("TFParametros", conexion);
    // Every user: the engine holds each statement to the user's own rights.
    registry::RegistraModal<TFSQL>("TFSQL", conexion);
    registry::RegistraModal<TFCambioSerieyNumerosFactura>("TFCambioSerieyNumerosFactura", conexion);
    registry::RegistraModal<TFCambioSeries>("TFCambioSeries", conexion);
    // The main window shows the captions as they are now.
    registry::RegistraModal<TFTraduccion>("TFTraduccion", &DM, [](QWidget* propietario) {
        if (DM && propietario) DM->LeeTraduccionForm(propietario);
    });
    registry::RegistraModal<TFAccesos>("TFAccesos", &DM);
    registry::RegistraModal<TFTextosLegales>("TFTextosLegales", &DM);
    registry::RegistraModal<TFAlertas>("TFAlertas", conexion);
}

}  // namespace admin
