#pragma once

namespace seleccion {

// The report-selection windows under their class names, and their entry points.
void RegistraVentanas();

}  // namespace seleccion
