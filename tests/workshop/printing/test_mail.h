#pragma once
// The loopback SMTP server, behind a header of its own: its support header
// and the start-up fixture's both bring a printer of QString for gtest.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace test {

class MailServers;

struct CorreoPrueba {
    QString de;
    QStringList para;
    QString cuerpo;
};

class ServidorCorreo {
public:
    ServidorCorreo();
    ~ServidorCorreo();
    int puerto() const { return puerto_; }
    QList<CorreoPrueba> recibidos() const;

private:
    std::unique_ptr<MailServers> servidores_;
    int puerto_ = 0;
};

}  // namespace test
