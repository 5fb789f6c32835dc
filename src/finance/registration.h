#pragma once

namespace finance {

// The finance windows under their class names, and their entry points.
void RegistraVentanas();

}  // namespace finance
