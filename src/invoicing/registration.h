#pragma once
// The sales invoice window, batch invoicing, the customer's invoices and
// the invoice series and counters in the window registry, with their entry
// points. Called by the program's start.

namespace invoicing {

void RegistraVentanas();

}  // namespace invoicing
