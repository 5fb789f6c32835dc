#pragma once
// The workshop's small windows in the window factory: history deletion,
// model upkeep, the customers' devices rebuild and the quick intake.

namespace workshop {

void RegistraVentanasTaller();

}  // namespace workshop
