#pragma once
// A program's answer to a lost database connection (the server stopped or
// restarted, the network fell): every action that meets it says so in
// Spanish, and attaches anew once the user asks and the server is back.

#include <functional>

namespace db {
class Connection;
}

namespace ui {

// From now on a window action (ui::guard) that fails on a lost connection
// says so: what it was saving was not saved (the server undid it), what
// is on screen unsaved is still there. On "Reintentar" the connection is
// attached again with the same settings, asking for the password only when
// the server refuses the one it had; `afterReconnect` then runs (windows
// read their rows again). "Cancelar" leaves it for the next action.
void watchConnection(db::Connection& connection, std::function<void()> afterReconnect = {});
// Stops watching (the program closes its connection).
void unwatchConnection();

}  // namespace ui
