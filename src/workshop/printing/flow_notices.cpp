/*
 * Fills the two notice callbacks of the workflow's services. Both go through one lambda, which
 * sends the notices for the order and reports failures only when there are some.
 */
#include "workshop/printing/flow_notices.h"

#include "notify/notices.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/messages.h"
#include "workshop/repair_flow.h"

namespace workshop {

void ConectaAvisos(ServiciosFlujo& s, db::Dataset& reparacion, notify::AvisosReparacion& avisos,
                   std::function<void(const QStringList&)> muestraErrores) {
    if (!muestraErrores)
        muestraErrores = [](const QStringList& errores) {
            ui::Messages::warning("No se han podido enviar todos los avisos:\n" + errores.join('\n'));
        };
    // NUMERO is read at each call, so the notice goes to the order the dataset is on then. The
    // dataset is held by reference and must outlive the callbacks.
    auto envia = [&reparacion, &avisos, muestraErrores](notify::OrigenAviso o, int tag) {
        const notify::ResultadoAvisos r = avisos.AvisaCambio(reparacion["NUMERO"].value().asInt(), o, tag);
        if (!r.errores.isEmpty()) muestraErrores(r.errores);
    };
    s.EnviaAvisosProceso = [envia](int proceso) { envia(notify::OrigenAviso::Proceso, proceso); };
    s.EnviaAvisosEstado = [envia](int estado) { envia(notify::OrigenAviso::Estado, estado); };
}

}  // namespace workshop
