#pragma once
// What the loopback SMTP server received, read back with Python's mail parser.

#include "platform/net/script_server.h"
#include "support/qt_print.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace test {

struct ReceivedMail {
    QJsonObject headers;
    QString body;
    QJsonArray attachments;
    QJsonObject envelope;  // "from", "rcpt"
    QString header(const QString& name) const { return headers[name.toLower()].toString(); }
};

// The mails in `dir`, in the order they arrived.
inline QList<ReceivedMail> receivedMails(const QString& dir) {
    QList<ReceivedMail> out;
    for (int n = 1; QFile::exists(QString("%1/%2.eml").arg(dir).arg(n)); ++n) {
        const QString base = QString("%1/%2").arg(dir).arg(n);
        QProcess p;
        p.start("/usr/bin/python3", {sourceDir() + "/tests/platform/net/read_mail.py", base + ".eml"});
        p.waitForFinished(30000);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QFile env(base + ".json");
        env.open(QIODevice::ReadOnly);
        out << ReceivedMail{o["headers"].toObject(), o["body"].toString(), o["attachments"].toArray(),
                            QJsonDocument::fromJson(env.readAll()).object()};
    }
    return out;
}

// A small PDF with binary bytes, to check an attachment arrives intact.
inline QByteArray samplePdf() {
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj<</Type/Catalog>>endobj\n";
    for (int i = 0; i < 3000; ++i) pdf += char(i * 37 % 256);
    pdf += "\n%%EOF\n";
    return pdf;
}

// Loopback SMTP servers sharing one temporary folder and one self-signed
// certificate; each keeps what it receives in a subfolder named after it.
class MailServers {
public:
    MailServers() { makeCertificate(dir_.path()); }

    // `tls`: STARTTLS (TLS from the start with `implicit`); a user makes the
    // server require that login. Returns the port.
    int start(const QString& name, bool tls = false, bool implicit = false, const QString& user = {},
              const QString& password = {}) {
        QDir(dir_.path()).mkdir(name);
        QStringList args{"--dir", path(name)};
        if (tls) args << "--cert" << certificate() << "--key" << dir_.filePath("key.pem");
        if (implicit) args << "--implicit";
        if (!user.isEmpty()) args << "--user" << user << "--password" << password;
        auto& server = servers_[name];
        server = std::make_unique<ScriptServer>(sourceDir() + "/tests/platform/net/smtp_server.py", args);
        return server->port();
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString certificate() const { return dir_.filePath("cert.pem"); }
    QList<ReceivedMail> received(const QString& name) const { return receivedMails(path(name)); }
    // Forgets what every server received.
    void clear() {
        for (const auto& [name, server] : servers_)
            for (const QString& f : QDir(path(name)).entryList(QDir::Files)) QFile::remove(path(name) + "/" + f);
    }
    // A file beside the servers' folders.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private:
    QTemporaryDir dir_;
    std::map<QString, std::unique_ptr<ScriptServer>> servers_;
};

}  // namespace test
