/*
 * Sends one photo by HTTP from a child Python process and gives back the status and text of the
 * answer. The caller's thread runs an event loop meanwhile, so a receiver living in that thread
 * can serve the request.
 */
#pragma once
// A phone of the tests: posts bytes to the photo receiver from another
// process (Debian's python, raw sockets), so the receiver in this thread
// answers while the test waits.

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <QTimer>

namespace test {

struct PhoneAnswer {
    int status = 0;  // 0: no answer
    QString text;
};

inline PhoneAnswer postPhoto(quint16 port, const QByteArray& password, const QByteArray& bytes,
                             const QByteArray& path = "/foto") {
    QTemporaryFile body;
    body.open();
    body.write(bytes);
    body.flush();
    // A receiver may answer and close before taking the whole body, so a failed send is ignored
    // and the reply is still read.
    const QString script = QStringLiteral(
        "import socket, sys\n"
        "data = open(sys.argv[3], 'rb').read()\n"
        "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=10)\n"
        "head = 'POST %s HTTP/1.1\\r\\nHost: x\\r\\nX-Clave: %s\\r\\nContent-Length: %d\\r\\n\\r\\n' % "
        "(sys.argv[4], sys.argv[2], len(data))\n"
        "s.sendall(head.encode())\n"
        "try:\n"
        "    s.sendall(data)\n"
        "except OSError:\n"
        "    pass\n"
        "reply = b''\n"
        "try:\n"
        "    while True:\n"
        "        chunk = s.recv(65536)\n"
        "        if not chunk: break\n"
        "        reply += chunk\n"
        "except OSError:\n"
        "    pass\n"
        "sys.stdout.write(reply.decode('utf-8', 'replace'))\n");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, QString::number(port), QString::fromUtf8(password), body.fileName(),
                                 QString::fromUtf8(path)});
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A process that failed to start never emits `finished`, so the loop is entered only while it
    // runs; the timer ends the wait after 20 seconds.
    if (p.state() != QProcess::NotRunning) loop.exec();
    const QString reply = QString::fromUtf8(p.readAllStandardOutput());
    PhoneAnswer a;
    // "HTTP/1.1 401 ..." gives 401; an empty reply gives 0.
    a.status = reply.section(' ', 1, 1).toInt();
    a.text = reply.section("\r\n\r\n", 1).trimmed();
    return a;
}

}  // namespace test
