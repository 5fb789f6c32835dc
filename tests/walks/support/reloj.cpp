// The walks' clock: the second run of a road is the next day. The programs
// read today from Qt (QDate::currentDate and friends, in many places) and
// the engine from its own clock (CURRENT_DATE in procedures and triggers),
// all through these three calls of the C library. Defined in the walks'
// executable, they stand before the library's for every part of the
// process, the embedded engine included, and add the walk's days to the
// real time. BRENVO_WALK_DIA=N is the Nth day (1, the real one, by default).
// The monotonic clocks (timers, waits) are left alone.

#include "walks/support/reloj.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec*);
using Gettimeofday = int (*)(struct timeval*, void*);

std::atomic<long> desfase{-1};

long segundos() {
    long d = desfase.load(std::memory_order_relaxed);
    if (d < 0) {
        const char* v = std::getenv("BRENVO_WALK_DIA");
        const long dia = v ? std::atol(v) : 1;
        d = dia > 1 ? (dia - 1) * 86400L : 0;
        desfase.store(d, std::memory_order_relaxed);
    }
    return d;
}

ClockGettime realClockGettime() {
    static const auto f = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return f;
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t reloj, struct timespec* t) noexcept {
    const int r = realClockGettime()(reloj, t);
    // The C library declares `t` never null: a successful call filled it.
    if (r == 0 && (reloj == CLOCK_REALTIME || reloj == CLOCK_REALTIME_COARSE)) t->tv_sec += segundos();
    return r;
}

int gettimeofday(struct timeval* t, void* zona) noexcept {
    static const auto real = reinterpret_cast<Gettimeofday>(dlsym(RTLD_NEXT, "gettimeofday"));
    const int r = real(t, zona);
    if (r == 0) t->tv_sec += segundos();
    return r;
}

time_t time(time_t* t) noexcept {
    struct timespec ts;
    realClockGettime()(CLOCK_REALTIME, &ts);
    const time_t r = ts.tv_sec + segundos();
    if (t) *t = r;
    return r;
}

}  // extern "C"

namespace walk {

int diaDelReloj() { return int(segundos() / 86400L) + 1; }

qint64 segundosReales() {
    struct timespec t;
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &t);
    return qint64(t.tv_sec);
}

}  // namespace walk
