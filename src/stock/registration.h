#pragma once
// The warehouse and stock windows in the window registry, with the
// position chooser's entry point. Called by the program's start.

namespace stock {

void RegistraVentanas();

}  // namespace stock
