/*
 * Shows a camera's frames by polling: on each timer tick the camera's frame count is compared with
 * the last one shown, and a picture is fetched only when it differs. Frames that arrive between
 * two ticks are skipped.
 */
#include "platform/devices/camera_view.h"

#include "platform/devices/camera.h"

#include <QPainter>

#include <algorithm>

namespace devices {

CameraView::CameraView(QWidget* parent) : QWidget(parent), message_(QStringLiteral("Sin cámara")) {
    // paintEvent() fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, &CameraView::tick);
}

void CameraView::setCamera(Camera* camera) {
    camera_ = camera;
    shown_ = 0;
}

void CameraView::setPreview(bool on) {
    if (on) timer_.start();
    else timer_.stop();
}

void CameraView::setPreviewInterval(int ms) { timer_.setInterval(std::max(1, ms)); }

void CameraView::tick() {
    // camera_ is a QPointer, so it reads as null once the camera is destroyed.
    if (!camera_ || camera_->frameCount() == shown_) return;
    shown_ = camera_->frameCount();
    showImage(camera_->lastFrame());
}

void CameraView::showImage(const QImage& image) {
    image_ = image;
    update();
}

void CameraView::setMessage(const QString& text) {
    message_ = text;
    update();
}

void CameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (image_.isNull()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const QImage scaled = image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centred: a 1280 × 720 picture in an 800 × 600 widget scales to 800 × 450 and is drawn at y =
    // 75.
    p.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

}  // namespace devices
