#pragma once
// The webcam of the main window: a preview panel made as a child of the
// given window, the camera behind it, and the picture of the last frame
// grabbed. Every operation does nothing when the panel could not be made
// (or went with its parent); a computer without a camera is told so.

#include "platform/devices/camera.h"
#include "platform/devices/camera_view.h"

#include <QImage>
#include <QPointer>
#include <QString>

class QWidget;

class TWebcam {
public:
    TWebcam(const QString& WindowName, QWidget* ParentWnd, int Left, int Top, int Width, int Height,
            bool Visible = true, int WebcamID = 0);
    ~TWebcam();
    TWebcam(const TWebcam&) = delete;
    TWebcam& operator=(const TWebcam&) = delete;

    QPointer<devices::CameraView> CaptureWnd;  // null when it could not be made

    // Connects the first camera; false, after telling the user, when there
    // is none or it does not start.
    bool Connect();
    void Disconnect();
    bool Connected() const;
    void Preview(bool on);
    void PreviewRate(int ms);
    // Takes the camera's next frame and shows it in the panel.
    void GrabFrame();
    // The last grabbed frame as a bitmap file; false when there is none.
    bool SaveDIB(const QString& FileName);
    // The camera and picture format, in a dialog.
    void Configure();

    QImage Fotograma() const { return fotograma_; }
    devices::Camera* Camara() const { return camara_; }

private:
    QPointer<devices::Camera> camara_;
    QImage fotograma_;
    int indice_ = 0;
};
