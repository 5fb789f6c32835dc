#pragma once
// The purchasing windows in the window registry (orders, supplier delivery
// notes and invoices, the order proposal, the delivery-note generation) and
// the registry's entry points they fill. Called by the program's start.

namespace purchasing {

void RegistraVentanas();

}  // namespace purchasing
