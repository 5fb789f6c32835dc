#pragma once
// The notices of the repair workflow: a process or state change of the
// current order sends what that process or state names (SMS first, then
// e-mails), and whatever failed is told to the user in one message.

#include <functional>

#include <QStringList>

namespace db {
class Dataset;
}
namespace notify {
class AvisosReparacion;
}

namespace workshop {

struct ServiciosFlujo;

// `reparacion` is the dataset the workflow moves (its NUMERO is the order);
// `avisos` must outlive the workflow. `muestraErrores` defaults to a
// warning box.
void ConectaAvisos(ServiciosFlujo& s, db::Dataset& reparacion, notify::AvisosReparacion& avisos,
                   std::function<void(const QStringList& errores)> muestraErrores = {});

}  // namespace workshop
