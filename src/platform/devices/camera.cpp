/*
 * Makes Qt's asynchronous camera usable with plain calls: open() and grabFrame() run a nested
 * event loop until a signal or a timeout, so the thread's other events go on being handled
 * meanwhile. Frames flow from the capture session into the sink, whose handler keeps the newest
 * one, raises the count and emits frameArrived(). The session and sink live as long as the Camera,
 * while the QCamera is made by open() and destroyed by close().
 */
#include "platform/devices/camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace devices {

namespace {

// Runs the event loop until one of the signals `connect` hooks to the loop's
// quit arrives, or `ms` pass.
template <class Connect>
void waitFor(int ms, Connect connect) {
    // The caller isn't told whether a signal or the limit ended the wait, so it must check the
    // state afterwards. The hooks made on this local loop go away with it.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(loop);
    limit.start(ms);
    loop.exec();
}

}  // namespace

QString CameraFormat::text() const {
    return QString("%1 × %2, %3 imágenes/s").arg(resolution.width()).arg(resolution.height()).arg(qRound(maxFrameRate));
}

// close() leaves `frame` alone, so lastFrame() still gives the last picture after the camera is
// closed.
struct Camera::Impl {
    QMediaCaptureSession session;
    QVideoSink sink;
    std::unique_ptr<QCamera> camera;
    QVideoFrame frame;
};

Camera::Camera(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
    d_->session.setVideoSink(&d_->sink);
    connect(&d_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
        // Invalid frames are not counted, so a higher frameCount() means there is a new picture to
        // show.
        if (!f.isValid()) return;
        d_->frame = f;
        ++frames_;
        emit frameArrived();
    });
}

Camera::~Camera() { close(); }

// Positions here are the indexes open() takes, as both walk videoInputs(); plugging or unplugging
// a camera between the two calls can shift them.
QList<CameraInfo> Camera::cameras() {
    QList<CameraInfo> out;
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& c : QMediaDevices::videoInputs())
        out.append({c.id(), c.description(), c.id() == preferred.id()});
    return out;
}

bool Camera::open(int index, int timeoutMs) {
    close();
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        error_ = kNoCamera;
        return false;
    }
    if (index < 0 || index >= inputs.size()) {
        error_ = QString("No hay ninguna cámara número %1 en este equipo.").arg(index);
        return false;
    }
    // Emptied so that after the wait a text in error_ can only come from the handler below; the
    // generic message is used when there is none.
    error_.clear();
    d_->camera = std::make_unique<QCamera>(inputs[index]);
    QCamera* cam = d_->camera.get();
    d_->session.setCamera(cam);
    connect(cam, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& m) {
        error_ = QString("La cámara ha fallado: %1").arg(m);
        emit errorOccurred(error_);
    });

    cam->start();
    // If start() has already succeeded or failed, its signal is past and waiting for it would last
    // the whole timeout.
    if (!cam->isActive() && cam->error() == QCamera::NoError)
        waitFor(timeoutMs, [cam](QEventLoop& loop) {
            QObject::connect(cam, &QCamera::activeChanged, &loop, &QEventLoop::quit);
            QObject::connect(cam, &QCamera::errorOccurred, &loop, &QEventLoop::quit);
        });
    if (!cam->isActive()) {
        if (error_.isEmpty()) error_ = QString("La cámara «%1» no se pone en marcha.").arg(inputs[index].description());
        close();
        return false;
    }
    index_ = index;
    return true;
}

void Camera::close() {
    if (d_->camera) {
        d_->camera->stop();
        // The session lets go of the camera before it is destroyed.
        d_->session.setCamera(nullptr);
        d_->camera.reset();
    }
    index_ = -1;
}

bool Camera::isOpen() const { return d_->camera && d_->camera->isActive(); }

QList<CameraFormat> Camera::formats() const {
    QList<CameraFormat> out;
    if (!d_->camera) return out;
    for (const QCameraFormat& f : d_->camera->cameraDevice().videoFormats())
        out.append({f.resolution(), f.maxFrameRate()});
    return out;
}

// Gives -1 without a camera, and also when indexOf() doesn't find the camera's format in the
// device's list.
int Camera::currentFormat() const {
    if (!d_->camera) return -1;
    return int(d_->camera->cameraDevice().videoFormats().indexOf(d_->camera->cameraFormat()));
}

bool Camera::setFormat(int i) {
    if (!d_->camera) return false;
    const auto all = d_->camera->cameraDevice().videoFormats();
    if (i < 0 || i >= all.size()) return false;
    // The index is a position in formats(). True means the format was requested; nothing here
    // waits for it to take effect.
    d_->camera->setCameraFormat(all[i]);
    return true;
}

// The conversion to a picture happens on each call, so frames nobody asks for cost none.
QImage Camera::lastFrame() const { return d_->frame.isValid() ? d_->frame.toImage() : QImage(); }

QImage Camera::grabFrame(int timeoutMs) {
    if (isOpen()) {
        waitFor(timeoutMs, [this](QEventLoop& loop) {
            // frameArrived() is emitted after the frame is stored, so lastFrame() below already
            // sees the new one.
            connect(this, &Camera::frameArrived, &loop, &QEventLoop::quit);
            connect(this, &Camera::errorOccurred, &loop, &QEventLoop::quit);
        });
    }
    return lastFrame();
}

}  // namespace devices
