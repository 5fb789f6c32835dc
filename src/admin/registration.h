#pragma once
// The administration windows in the window registry, under the classes the
// main menu names. Called by the program's start.

namespace admin {

void RegistraVentanas();

}  // namespace admin
