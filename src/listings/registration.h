#pragma once
// The master-table windows in the window registry (each member under its
// class) and their entry points (the pickers, the chosen condition, the
// place of purchase, the model's documents). Called by the program's start.

namespace listings {

void RegistraVentanas();

}  // namespace listings
