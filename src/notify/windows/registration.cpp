/*
 * Ties three modal windows to the names they are opened by; the two template windows also take
 * &DM, the data module they read.
 */
#include "notify/windows/registration.h"

#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "notify/windows/sms_window.h"
#include "notify/windows/message_templates.h"

namespace notify {

void RegistraVentanas() {
    registry::RegistraModal<TFConfigSMS>("TFConfigSMS");
    registry::RegistraModal<TFMantenimientoSMS>("TFMantenimientoSMS", &DM);
    registry::RegistraModal<TFMantenimientoEmails>("TFMantenimientoEmails", &DM);
}

}  // namespace notify
