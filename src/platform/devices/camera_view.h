#pragma once
// The live picture of a camera in a panel, repainted at most once per
// preview interval; without a camera or before the first frame it says so.

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace devices {

class Camera;

class CameraView : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget* parent = nullptr);

    void setCamera(Camera* camera);
    Camera* camera() const { return camera_; }

    void setPreview(bool on);
    bool preview() const { return timer_.isActive(); }
    void setPreviewInterval(int ms);  // milliseconds between repaints
    int previewInterval() const { return timer_.interval(); }

    // Shows a picture (the camera's frames come this way).
    void showImage(const QImage& image);
    QImage image() const { return image_; }

    void setMessage(const QString& text);  // shown while there is no picture
    QString message() const { return message_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void tick();

    QPointer<Camera> camera_;
    QTimer timer_;
    QImage image_;
    QString message_;
    quint64 shown_ = 0;
};

}  // namespace devices
