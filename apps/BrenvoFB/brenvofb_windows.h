#pragma once
// The windows of the main program: each area registers its own, in the
// order the program's start has them (its tests register them the same way).

void RegistraVentanasBrenvoFB();

// What the program sets before its start-up, after the engine's client and
// the translation: name, version, locale, style, the parameter hooks and the
// windows (the walks start the program the same way).
void PreparaProgramaBrenvoFB();

#include <memory>

class TSAT;

// What main() runs between the application object and its event loop: the
// translation, the engine's client, the start-up through its login, the
// windows that live for the whole run and the main window shown. Empty when
// the start-up ended the program, its message already shown; `salida` is
// then the program's exit code. The walks start the program through it.
std::unique_ptr<TSAT> ArrancaBrenvoFB(int& salida);
