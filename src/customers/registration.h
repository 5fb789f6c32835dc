#pragma once
// The customer card, the sales representatives and the message window in
// the window registry, with their entry points. Called by the program's start.

namespace customers {

void RegistraVentanas();

}  // namespace customers
