#pragma once
// The main window's options and keys that open the windows of other areas
// with the current order's values (invoice, bills, delivery notes, customer,
// article, cash box, economic movements, carrier note), through the
// registry's entry points and window classes: each works once its area has
// registered it.

#include "workshop/key_map.h"

class TSAT;

namespace workshop {

// Fills the window's key actions with these windows, each available while
// its window is registered.
void LlenaEntradas(TSAT& sat);

}  // namespace workshop
