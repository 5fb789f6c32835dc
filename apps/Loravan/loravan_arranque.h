#pragma once
// What Loravan's main() runs between the application object and its event
// loop (the walks start the converter through it too).

#include <memory>

namespace converter {
class TMain;
}

// The translation, the engine's client, the name and the window shown.
std::unique_ptr<converter::TMain> ArrancaLoravan();
