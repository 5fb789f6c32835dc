/*
 * Ties a preview panel to the camera behind it. The constructor makes both, Connect opens the
 * camera numbered indice_, and preview and grabbing need it open. GrabFrame leaves its picture in
 * fotograma_, which SaveDIB later writes without asking the camera again. Configure can change
 * indice_ and then reopens the camera only if it was open before.
 */
#include "core/windows/webcam.h"

#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

TWebcam::TWebcam(const QString& WindowName, QWidget* ParentWnd, int Left, int Top, int Width, int Height, bool Visible,
                 int WebcamID) {
    // Both pointers stay null here, which is what the later methods test for.
    if (!ParentWnd) return;
    CaptureWnd = new devices::CameraView(ParentWnd);
    CaptureWnd->setObjectName(WindowName);
    CaptureWnd->setWindowTitle(WindowName);
    CaptureWnd->setProperty("WebcamID", WebcamID);
    CaptureWnd->setGeometry(Left, Top, Width, Height);
    CaptureWnd->setVisible(Visible);
    camara_ = new devices::Camera(CaptureWnd);
    CaptureWnd->setCamera(camara_);
}

TWebcam::~TWebcam() { Disconnect(); }

bool TWebcam::Connect() {
    if (!CaptureWnd || !camara_) return false;
    // An open camera is kept as it is, so a new indice_ takes effect only after Disconnect, the
    // order Configure follows.
    if (camara_->isOpen()) return true;
    if (!camara_->open(indice_)) {
        CaptureWnd->setMessage(camara_->errorString());
        ui::Messages::warning(camara_->errorString());
        return false;
    }
    CaptureWnd->setMessage("Sin imagen");
    return true;
}

void TWebcam::Disconnect() {
    if (!CaptureWnd || !camara_) return;
    CaptureWnd->setPreview(false);
    camara_->close();
}

bool TWebcam::Connected() const { return camara_ && camara_->isOpen(); }

void TWebcam::Preview(bool on) {
    if (CaptureWnd) CaptureWnd->setPreview(on && Connected());
}

void TWebcam::PreviewRate(int ms) {
    if (CaptureWnd) CaptureWnd->setPreviewInterval(ms);
}

void TWebcam::GrabFrame() {
    if (!CaptureWnd || !Connected()) return;
    const QImage f = camara_->grabFrame();
    // A failed grab keeps the earlier picture, so SaveDIB can still write it.
    if (f.isNull()) return;
    fotograma_ = f;
    CaptureWnd->showImage(f);
}

bool TWebcam::SaveDIB(const QString& FileName) {
    if (!CaptureWnd || fotograma_.isNull()) return false;
    // The format is fixed to BMP whatever extension FileName has.
    return fotograma_.save(FileName, "BMP");
}

void TWebcam::Configure() {
    if (!CaptureWnd || !camara_) return;
    const QList<devices::CameraInfo> camaras = devices::Camera::cameras();
    if (camaras.isEmpty()) {
        ui::Messages::warning(devices::kNoCamera);
        return;
    }
    QDialog d(CaptureWnd->window());
    d.setWindowTitle("Formato de vídeo");
    auto* cbCamara = new QComboBox(&d);
    for (const auto& c : camaras) cbCamara->addItem(c.description);
    // With indice_ 2 and one camera left, the clamp selects 0; accepting then counts as a change
    // and stores 0.
    cbCamara->setCurrentIndex(std::clamp(indice_, 0, int(camaras.size()) - 1));
    auto* cbFormato = new QComboBox(&d);
    for (const auto& f : camara_->formats()) cbFormato->addItem(f.text());
    cbFormato->setCurrentIndex(camara_->currentFormat());
    cbFormato->setEnabled(Connected());
    auto* botones = new QDialogButtonBox(&d);
    botones->addButton("Aceptar", QDialogButtonBox::AcceptRole);
    botones->addButton("Cancelar", QDialogButtonBox::RejectRole);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* form = new QFormLayout(&d);
    form->addRow("Cámara", cbCamara);
    form->addRow("Formato", cbFormato);
    form->addRow(botones);
    if (d.exec() != QDialog::Accepted) return;
    if (cbCamara->currentIndex() != indice_) {
        const bool estaba = Connected();
        indice_ = cbCamara->currentIndex();
        if (estaba) {
            Disconnect();
            Connect();
        }
        // The format list came from the previous camera, so its selection is not applied to the
        // new one.
        return;
    }
    // An empty format list gives index -1, which must not reach setFormat.
    if (Connected() && cbFormato->currentIndex() >= 0) camara_->setFormat(cbFormato->currentIndex());
}
