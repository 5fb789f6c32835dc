/*
 * Starts a Python script as the local HTTP or HTTPS server that the tests send to, and reads back
 * the requests it recorded. The constructor makes the "in" folder and, with TLS, the certificate
 * before the script starts, because the script is given their paths as arguments. received()
 * rereads the numbered JSON files on each call, so it shows the requests on disk at that moment.
 */
#pragma once
// The loopback SMS gateway of the tests and what it received.

#include "platform/net/script_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace test {

struct GatewayRequest {
    QString method, path, version, body;
    QJsonObject headers;
    QByteArray bytes;  // the body as it came
    QString header(const QString& name) const { return headers[name.toLower()].toString(); }
};

class SmsGateway {
public:
    // With `tls` the gateway speaks HTTPS with a self-signed certificate for
    // "localhost" (certificate()).
    explicit SmsGateway(bool tls = false) {
        QDir(dir_.path()).mkdir("in");
        QStringList args{"--dir", dir_.filePath("in")};
        if (tls) {
            makeCertificate(dir_.path());
            args << "--cert" << certificate() << "--key" << dir_.filePath("key.pem");
        }
        server_ = std::make_unique<ScriptServer>(sourceDir() + "/tests/notify/sms_gateway.py", args);
    }
    QString url(const QString& host = "127.0.0.1") const {
        // No flag is kept for the scheme: cert.pem in the folder means https.
        return QString("%1://%2:%3").arg(QFile::exists(certificate()) ? "https" : "http", host).arg(server_->port());
    }
    QString certificate() const { return dir_.filePath("cert.pem"); }
    QList<GatewayRequest> received() const {
        QList<GatewayRequest> out;
        // Files count from 1 and the first missing one ends the list.
        for (int n = 1;; ++n) {
            QFile f(QString("%1/in/%2.json").arg(dir_.path()).arg(n));
            if (!f.open(QIODevice::ReadOnly)) break;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            out << GatewayRequest{o["method"].toString(),  o["path"].toString(),
                                  o["version"].toString(), o["body"].toString(),
                                  o["headers"].toObject(), QByteArray::fromHex(o["bodyHex"].toString().toLatin1())};
        }
        return out;
    }

private:
    // Declared before server_, so it is destroyed after it and the folder outlives the server
    // object.
    QTemporaryDir dir_;
    std::unique_ptr<ScriptServer> server_;
};

}  // namespace test
