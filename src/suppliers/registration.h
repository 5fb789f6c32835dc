#pragma once
// The supplier card, the price lists and the price windows in the window
// registry. Called by the program's start.

namespace suppliers {

void RegistraVentanas();

}  // namespace suppliers
