#pragma once
// The main window's options and keys that open the windows of other areas
// with the current order's values (invoice, bills, delivery notes, customer,
// article, cash box, economic movements, carrier note), through the
// registry's entry points and window classes: each works once its area has
// registered it.

#include "workshop/key_map.h"

class TSAT;

namespace workshop {

// Whether the window of `a` is registered now; false for other actions.
bool EntradaDisponible(AccionTecla a);
// Opens it for the current order; false when `a` is none of these actions
// or its window is not registered.
bool AbreEntrada(TSAT& sat, AccionTecla a);

}  // namespace workshop
