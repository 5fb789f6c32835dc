#include "purchasing/registration.h"

#include "core/registry/window_factory.h"

namespace purchasing {

void RegistraVentanas() {}

}  // namespace purchasing
