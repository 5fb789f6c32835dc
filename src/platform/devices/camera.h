#pragma once
// A camera through Qt Multimedia: the cameras of this computer, one of them
// opened, its picture formats, and its frames as pictures. A computer with
// no camera is a normal case: open() answers false with kNoCamera.

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

namespace devices {

inline const QString kNoCamera = QStringLiteral("No hay ninguna cámara conectada a este equipo.");

struct CameraInfo {
    QByteArray id;
    QString description;
    bool isDefault = false;
};

struct CameraFormat {
    QSize resolution;
    float maxFrameRate = 0;
    QString text() const;  // "1280 × 720, 30 imágenes/s"
};

class Camera : public QObject {
    Q_OBJECT
public:
    explicit Camera(QObject* parent = nullptr);
    ~Camera() override;

    static QList<CameraInfo> cameras();

    // Opens camera `index` of cameras() and waits until it runs or fails
    // (up to `timeoutMs`); false with errorString() otherwise.
    bool open(int index = 0, int timeoutMs = 5000);
    void close();
    bool isOpen() const;
    int index() const { return index_; }
    QString errorString() const { return error_; }

    QList<CameraFormat> formats() const;  // of the open camera
    int currentFormat() const;            // -1 when unknown
    bool setFormat(int i);

    // The last frame the camera gave; a null picture before the first.
    QImage lastFrame() const;
    quint64 frameCount() const { return frames_; }
    // A frame newer than those seen so far (waiting up to `timeoutMs`), or
    // the last one when none comes in time.
    QImage grabFrame(int timeoutMs = 2000);

signals:
    void frameArrived();
    void errorOccurred(const QString& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    int index_ = -1;
    QString error_;
    quint64 frames_ = 0;
};

}  // namespace devices
