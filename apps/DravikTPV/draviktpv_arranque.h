#pragma once
// What DravikTPV's main() runs between the application object and its event
// loop (the walks start the till through it too).

#include <memory>

namespace pos {
class TMain;
}

// The translation, the engine's client, the name and style, the login and
// the till shown maximized. Empty when the user left at the login.
std::unique_ptr<pos::TMain> ArrancaDravikTPV();
