// A LAN between the benchmarks and a server on this machine: a relay on a
// free port of 127.0.0.1 that hands every byte on to 127.0.0.1:PORT, and
// the answers back, each DELAY_US microseconds after it arrived, in order
// (what a switch and two cables add to every packet, whatever its size).
// It prints the port it listens on, then serves until SECONDS have passed,
// so a benchmark that hangs does not keep it alive.
//   bench_relay PORT DELAY_US SECONDS

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

timespec espera(Clock::duration d) {
    if (d < Clock::duration::zero()) d = Clock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return {time_t(ns / 1000000000), long(ns % 1000000000)};
}

bool escribeTodo(int fd, const std::string& datos) {
    size_t hecho = 0;
    while (hecho < datos.size()) {
        const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += size_t(n);
    }
    return true;
}

// One way of a connection: what arrives on `de` is queued with the time it
// is due and written to `a` then; the queue drained, the end passed on.
void bombea(int de, int a, Clock::duration retardo) {
    std::deque<std::pair<Clock::time_point, std::string>> cola;
    bool abierta = true;
    char buf[65536];
    while (abierta || !cola.empty()) {
        const timespec ts = espera(cola.empty() ? std::chrono::milliseconds(200) : cola.front().first - Clock::now());
        pollfd p{de, POLLIN, 0};
        const int r = ppoll(&p, abierta ? 1 : 0, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(de, buf, sizeof buf);
            if (n > 0) cola.emplace_back(Clock::now() + retardo, std::string(buf, size_t(n)));
            else if (n == 0 || errno != EINTR) abierta = false;
        }
        while (!cola.empty() && cola.front().first <= Clock::now()) {
            if (!escribeTodo(a, cola.front().second)) return;
            cola.pop_front();
        }
    }
    ::shutdown(a, SHUT_WR);
}

sockaddr_in local(int puerto) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(uint16_t(puerto));
    s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return s;
}

void sinNagle(int fd) {
    const int uno = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
}

void atiende(int cliente, int puerto, Clock::duration retardo) {
    const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in s = local(puerto);
    if (servidor < 0 || ::connect(servidor, reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0) {
        std::perror("bench_relay: connect");
        ::close(cliente);
        if (servidor >= 0) ::close(servidor);
        return;
    }
    sinNagle(cliente);
    sinNagle(servidor);
    std::thread ida(bombea, cliente, servidor, retardo);
    bombea(servidor, cliente, retardo);
    ida.join();
    ::close(cliente);
    ::close(servidor);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "uso: bench_relay PUERTO RETARDO_US SEGUNDOS\n");
        return 2;
    }
    const int puerto = std::atoi(argv[1]);
    const auto retardo = std::chrono::microseconds(std::atol(argv[2]));
    const auto fin = Clock::now() + std::chrono::seconds(std::atol(argv[3]));
    const int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in s = local(0);
    socklen_t len = sizeof s;
    if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0 || ::listen(l, 16) != 0 ||
        ::getsockname(l, reinterpret_cast<sockaddr*>(&s), &len) != 0) {
        std::perror("bench_relay");
        return 1;
    }
    std::printf("%d\n", ntohs(s.sin_port));
    std::fflush(stdout);
    while (Clock::now() < fin) {
        pollfd p{l, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const int c = ::accept(l, nullptr, nullptr);
        if (c >= 0) std::thread(atiende, c, puerto, retardo).detach();
    }
    std::fprintf(stderr, "bench_relay: fin del tiempo\n");
    return 0;
}
