#pragma once
// What TalioraCP's main() runs between the application object and its event
// loop (the walks start the link through it too).

#include <memory>

namespace accounting_link {
class TFMain;
}

// The translation, the engine's client, the name and style, the link's own
// start (it attaches as the administrator) and its window shown. Empty when
// the start failed, its message already shown.
std::unique_ptr<accounting_link::TFMain> ArrancaTalioraCP();
