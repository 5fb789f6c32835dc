#pragma once
// The workshop's windows in the window registry: history deletion, model
// upkeep, the customers' devices rebuild, the quick intake and the report of
// the auxiliary tables. Called by the program's start.

namespace workshop {

void RegistraVentanas();

}  // namespace workshop
