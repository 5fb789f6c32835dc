#pragma once
// A loopback server written in Python, started by a test: the script prints
// "PORT <n>" once it listens, and ends when its standard input closes.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

inline QString sourceDir() { return qEnvironmentVariable("BRENVO_SOURCE_DIR"); }

class ScriptServer {
public:
    ScriptServer(const QString& script, const QStringList& args) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start("/usr/bin/python3", QStringList{script} + args);
        if (!proc_.waitForStarted(10000)) throw std::runtime_error("cannot start " + script.toStdString());
        while (port_ == 0) {
            if (!proc_.canReadLine() && !proc_.waitForReadyRead(15000))
                throw std::runtime_error("no port from " + script.toStdString());
            while (proc_.canReadLine()) {
                const QString line = QString::fromUtf8(proc_.readLine()).trimmed();
                if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
            }
        }
    }
    ~ScriptServer() {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    int port() const { return port_; }

private:
    QProcess proc_;
    int port_ = 0;
};

// A loopback port that nobody listens on (bound, then released).
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A self-signed certificate for "localhost" in `dir`
// (cert.pem, key.pem); the certificate is also the trust anchor of the tests.
inline void makeCertificate(const QString& dir) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
             "subjectAltName=DNS:localhost", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("openssl: " + p.readAll().toStdString());
}

}  // namespace test
