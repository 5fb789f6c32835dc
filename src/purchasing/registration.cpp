#include "purchasing/registration.h"

#include "core/registry/window_factory.h"
#include "purchasing/article_lookup.h"

namespace purchasing {

void RegistraVentanas() {
    // Its creation reads the models: made once the main window has started.
    registry::RegistraPermanente("TVLocArt", VLocArt);
}

}  // namespace purchasing
