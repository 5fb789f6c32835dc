#pragma once
// What the loopback SMTP server received, read back with Python's mail parser.

#include "platform/net/script_server.h"
#include "platform/os/qt_print.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace test {

struct ReceivedMail {
    QJsonObject headers;
    QString body;
    QJsonArray attachments;
    QJsonObject envelope;  // "from", "rcpt"
    QString header(const QString& name) const { return headers[name.toLower()].toString(); }
};

// The mails in `dir`, in the order they arrived.
inline QList<ReceivedMail> receivedMails(const QString& dir)
{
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
inline QByteArray samplePdf()
{
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj<</Type/Catalog>>endobj\n";
    for (int i = 0; i < 3000; ++i) pdf += char(i * 37 % 256);
    pdf += "\n%%EOF\n";
    return pdf;
}

}  // namespace test
