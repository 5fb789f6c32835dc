/*
 * Holds one replaceable source function and calls it again on every read, so callers get its
 * current values, or the defaults while it is empty.
 */
#include "core/utils/parameters.h"

namespace utils {

namespace {
FuenteParametros& fuente() {
    static FuenteParametros f;
    return f;
}
}  // namespace

void instalaParametros(FuenteParametros f) { fuente() = std::move(f); }

ValoresParametros parametrosActuales() { return fuente() ? fuente()() : ValoresParametros{}; }

bool GetCalcularNIF() { return parametrosActuales().calcularNIF; }
QString GetCajaUsuario() { return parametrosActuales().caja; }

}  // namespace utils
