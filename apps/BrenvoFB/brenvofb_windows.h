#pragma once
// The windows of the main program: each area registers its own, in the
// order the program's start has them (its tests register them the same way).

void RegistraVentanasBrenvoFB();
