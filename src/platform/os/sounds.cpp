#include "platform/os/sounds.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace os {

namespace {

// 16-bit mono PCM at 22050 Hz: a tone with a short fade out.
QByteArray tone(double hz, int ms, double volume) {
    const int rate = 22050;
    const int samples = rate * ms / 1000;
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i) {
        const double fade = 1.0 - double(i) / samples;
        out << qint16(std::lround(32767 * volume * fade * std::sin(2 * M_PI * hz * i / rate)));
    }
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    w.writeRawData("RIFF", 4);
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    w.writeRawData(pcm.constData(), pcm.size());
    return wav;
}

}  // namespace

QByteArray builtinSound(const QString& name) {
    const QString n = name.toUpper();
    if (n == "CLICK") return tone(1800, 25, 0.5);
    if (n == "OK") return tone(880, 180, 0.4);
    if (n == "EXCLAMACION") return tone(660, 300, 0.5);  // the warning beep
    return {};
}

void playSound(const QString& name) {
    const QByteArray wav = builtinSound(name);
    if (wav.isEmpty()) throw std::invalid_argument(QString("No existe el sonido «%1».").arg(name).toStdString());

    static QTemporaryDir dir;
    // Never freed at exit: the audio back end's own statics may be gone by then.
    static QSoundEffect* effect = nullptr;
    const QString file = dir.filePath(name.toUpper() + ".wav");
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size())
            return;  // nothing to play with; a sound is never worth an error
    }
    if (!effect) {
        effect = new QSoundEffect;
        // Freed before the application, whose audio back end it uses.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
                delete effect;
                effect = nullptr;
            });
    }
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
}

}  // namespace os
