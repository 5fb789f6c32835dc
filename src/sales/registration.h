#pragma once
// The sales windows in the window registry: the shipping-address chooser
// and the list of an order's delivery notes, both kept for the run, and the
// chooser's entry point. Called by the program's start.

namespace sales {

void RegistraVentanas();

}  // namespace sales
