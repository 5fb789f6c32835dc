#pragma once
// The customer's signature on screen (drawn with the mouse, or a finger on
// a touch screen, whose touches reach the pad as mouse moves), kept as a
// bitmap of the order in the documents folder; and the photo viewer at
// full size.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

class QLabel;

namespace workshop {

// The drawing surface: a white sheet, strokes of the pen width in black.
class LienzoFirma : public QWidget {
    Q_OBJECT
public:
    explicit LienzoFirma(QWidget* parent = nullptr);
    void limpia();
    const QImage& imagen() const { return imagen_; }
    int anchoPluma = 10;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage imagen_;
    QPoint ultimo_;
    bool trazando_ = false;
};

class TFFirma : public QDialog {
    Q_OBJECT
public:
    explicit TFFirma(QWidget* parent = nullptr);
    // Shows the pad for order `ANum`; 1 when the signature was saved as
    // "<ANum>_Firma.bmp" in the documents folder, else 2.
    int GetFirma(int ANum);

    LienzoFirma* Lienzo = nullptr;
    QLabel* Image1 = nullptr;  // the picture saved

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool guarda();
    int numero_ = 0;
};

class TFVerFoto : public QDialog {
    Q_OBJECT
public:
    explicit TFVerFoto(QWidget* parent = nullptr);
    // The picture file in a client area of Awidth × AHeight; utils::Error
    // before the window opens when the file is no picture.
    int MuestraFoto(const QString& AFoto, int Awidth, int AHeight);
    QLabel* Imagen = nullptr;
};

}  // namespace workshop
