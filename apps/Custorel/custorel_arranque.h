#pragma once
// What Custorel's main() runs between the application object and its event
// loop (the walks start the backup program through it too).

#include <memory>

namespace backup {
class TFCustorel;
}

// Whether the program runs with no screen to show messages on: the daily
// schedule's automatic backup from cron.
bool CustorelSinPantalla(bool automatico);

// The translation, the engine's client, the name and style and the window
// shown; `automatico` makes one backup by itself and closes. With no screen
// the messages go to standard error and a failed backup ends the program
// with code 1.
std::unique_ptr<backup::TFCustorel> ArrancaCustorel(bool automatico);
