#include "notify/windows/registration.h"

#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "notify/windows/sms_window.h"
#include "notify/windows/message_templates.h"

namespace notify {

namespace {
template <class Ventana>
void abreConDM(QWidget* propietario) {
    if (!DM) return;
    Ventana v(*DM, propietario);
    v.exec();
}
}  // namespace

void RegistraVentanas() {
    using registry::FabricaVentanas;
    FabricaVentanas::Registra("TFConfigSMS", [](QWidget* propietario) {
        TFConfigSMS v(propietario);
        v.exec();
    });
    FabricaVentanas::Registra("TFMantenimientoSMS", abreConDM<TFMantenimientoSMS>);
    FabricaVentanas::Registra("TFMantenimientoEmails", abreConDM<TFMantenimientoEmails>);
}

}  // namespace notify
