#pragma once
// The purchasing windows in the window registry: the article lookup window,
// kept for the run. Called by the program's start.

namespace purchasing {

void RegistraVentanas();

}  // namespace purchasing
