#include "platform/os/termination.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace os {

namespace {

// The handler only writes the signal's number to a socket; the window thread
// reads it there, where closing windows is allowed.
int fds[2] = {-1, -1};
std::atomic<int> received{0};

void onSignal(int sig) {
    const int saved = errno;
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(fds[0], &c, 1);
    errno = saved;
}

void onSignalExit(int sig) { ::_exit(128 + sig); }

void install(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

void closeProgram(int sig) {
    const bool first = received.exchange(sig) == 0;
    // A second signal while the windows close ends the loops at once.
    if (first && qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::closeAllWindows();
    QCoreApplication::exit(128 + sig);
}

}  // namespace

void closeOnTermination() {
    if (fds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
        auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char c = 0;
            int sig = 0;
            while (::read(fds[1], &c, 1) == 1) sig = c;
            if (sig) closeProgram(sig);
        });
    }
    install(onSignal);
}

void exitOnTermination() { install(onSignalExit); }

int exitCode(int code) {
    const int sig = received;
    return sig ? 128 + sig : code;
}

}  // namespace os
