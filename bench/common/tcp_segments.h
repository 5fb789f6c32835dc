#pragma once
// What the benchmarks over TCP share: the data segments this process has
// sent on its sockets to a server port (TCP_INFO tcpi_data_segs_out; the
// client library writes one request or batch and waits, so one segment is
// one round trip), and the answers of a user in a hurry to every question.

#include "platform/ui/messages.h"

#include <QDir>
#include <QFileInfo>

#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/socket.h>

namespace bench {

// Every question answered with its default, else No.
class Respuestas : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        if (m.buttons.contains(ui::Result::No)) return {ui::Result::No, {}};
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), m.value};
    }
};

inline qint64 segmentsTo(int port) {
    qint64 total = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (!fd.symLinkTarget().contains("socket:")) continue;
        const int n = fd.fileName().toInt();
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (getpeername(n, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        int p = 0;
        if (peer.ss_family == AF_INET) p = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6) p = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
        if (p != port) continue;
        tcp_info info{};
        socklen_t il = sizeof info;
        if (getsockopt(n, IPPROTO_TCP, TCP_INFO, &info, &il) == 0) total += info.tcpi_data_segs_out;
    }
    return total;
}

}  // namespace bench
