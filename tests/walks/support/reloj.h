#pragma once
// The walks' clock (reloj.cpp): BRENVO_WALK_DIA=N moves the process's wall
// clock N-1 days on, for the programs and the embedded engine alike.

#include <QtGlobal>

namespace walk {

// The day the clock shows, 1 the real one.
int diaDelReloj();

// The real time, past the walks' clock: seconds since 1970.
qint64 segundosReales();

}  // namespace walk
