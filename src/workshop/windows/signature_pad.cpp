/*
 * Captures a signature drawn by hand and stores it as a bitmap, and shows a photo from a file.
 * LienzoFirma draws each stroke into an image it keeps, and painting only copies that image to the
 * screen. TFFirma wraps the pad in a dialog worked by keys: GetFirma clears the sheet and waits,
 * and Enter makes guarda write the file before the dialog is accepted. TFVerFoto stands apart from
 * these two.
 */
#include "workshop/windows/signature_pad.h"

#include "common/parameters.h"
#include "core/utils/error.h"
#include "platform/ui/messages.h"
#include "workshop/repair_documents.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace workshop {

LienzoFirma::LienzoFirma(QWidget* parent) : QWidget(parent) {
    setObjectName("PaintBox1");
    setMinimumSize(480, 200);
    // Tells Qt that the contents stay fixed to the top left corner, which holds because
    // resizeEvent copies the old sheet to 0, 0.
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
}

void LienzoFirma::limpia() {
    imagen_.fill(Qt::white);
    update();
}

void LienzoFirma::resizeEvent(QResizeEvent* e) {
    // The sheet only grows: what is drawn stays where it was.
    if (width() > imagen_.width() || height() > imagen_.height()) {
        // Each side takes the larger value: a sheet of 560 × 200 in a widget of 500 × 300 becomes
        // 560 × 300. The first resize starts from a null image and so creates the sheet.
        QImage nueva(std::max(width(), imagen_.width()), std::max(height(), imagen_.height()), QImage::Format_RGB32);
        nueva.fill(Qt::white);
        QPainter(&nueva).drawImage(0, 0, imagen_);
        imagen_ = nueva;
    }
    QWidget::resizeEvent(e);
}

void LienzoFirma::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, imagen_); }

void LienzoFirma::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    trazando_ = true;
    ultimo_ = e->position().toPoint();
}

void LienzoFirma::mouseMoveEvent(QMouseEvent* e) {
    // The button state is tested as well, so a release that never reached the pad does not leave
    // the pen drawing.
    if (!trazando_ || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint ahora = e->position().toPoint();
    QPainter p(&imagen_);
    p.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins close the gaps where the short segments of a curve meet.
    p.setPen(QPen(Qt::black, anchoPluma, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(ultimo_, ahora);
    ultimo_ = ahora;
    update();
}

void LienzoFirma::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) trazando_ = false;
}

TFFirma::TFFirma(QWidget* parent) : QDialog(parent) {
    setObjectName("FFirma");
    setWindowTitle("Firma del cliente");
    // The widgets are made without a parent; the layout set on the dialog adopts them.
    Lienzo = new LienzoFirma;
    Image1 = new QLabel;
    Image1->setObjectName("Image1");
    Image1->setVisible(false);
    auto* ayuda = new QLabel(QStringLiteral("Firme en el recuadro. Intro: guardar · Supr: borrar · Esc: salir"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Lienzo, 1);
    v->addWidget(ayuda);
    v->addWidget(Image1);
    resize(560, 280);
}

int TFFirma::GetFirma(int ANum) {
    numero_ = ANum;
    Lienzo->anchoPluma = 10;
    Lienzo->limpia();
    return exec() == QDialog::Accepted ? 1 : 2;
}

bool TFFirma::guarda() {
    // After the window has shrunk the sheet is larger than the pad, so only the visible part is
    // taken.
    const QImage dibujo = Lienzo->imagen().copy(Lienzo->rect());
    const QPixmap imagen =
        QPixmap::fromImage(dibujo).scaled(Lienzo->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(imagen);
    const QString carpeta = Parametros.GetDirectorioDocumentos();
    QDir().mkpath(carpeta);
    const QString fichero = QDir(carpeta).filePath(NombreFirma(numero_));
    // Failure leaves as an exception, never as false; the guard in keyPressEvent catches it and
    // the dialog is not accepted.
    if (!imagen.save(fichero, "BMP"))
        throw utils::Error(QStringLiteral("No se puede guardar la firma en «%1».").arg(fichero));
    return true;
}

void TFFirma::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A file that cannot be written keeps the pad open, with the signature.
        if (ui::guard([this] { guarda(); })) accept();
        return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Delete: Lienzo->limpia(); return;
    default: QDialog::keyPressEvent(e);
    }
}

TFVerFoto::TFVerFoto(QWidget* parent) : QDialog(parent) {
    setObjectName("FVerFoto");
    setWindowTitle(QStringLiteral("Foto Tamaño 1:1"));
    Imagen = new QLabel;
    Imagen->setObjectName("Image1");
    auto* cerrar = new QPushButton("X");
    cerrar->setObjectName("bCerrar");
    cerrar->setFixedWidth(28);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(cerrar, 0, Qt::AlignRight);
    v->addWidget(Imagen, 1);
}

int TFVerFoto::MuestraFoto(const QString& AFoto, int Awidth, int AHeight) {
    QPixmap foto;
    // Loading comes first, so a bad file throws before the label or the window changes.
    if (!foto.load(AFoto)) throw utils::Error(QStringLiteral("No se puede cargar la imagen «%1».").arg(AFoto));
    Imagen->setPixmap(foto);
    // The label does not scale its contents: a picture larger than the given size is cut, not
    // shrunk. adjustSize then fits the dialog around it.
    Imagen->setFixedSize(Awidth, AHeight);
    adjustSize();
    return exec();
}

}  // namespace workshop
