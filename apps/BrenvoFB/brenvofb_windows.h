#pragma once
// The windows of the main program: each area registers its own, in the
// order the program's start has them (its tests register them the same way).

void RegistraVentanasBrenvoFB();

// What the program sets before its start-up, after the engine's client and
// the translation: name, version, locale, style, the parameter hooks and the
// windows (the walks start the program the same way).
void PreparaProgramaBrenvoFB();
