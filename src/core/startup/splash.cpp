/*
 * Draws a frameless start window with a picture, a version text and a line for progress. Muestra
 * shows it and returns at once, for use while start-up work goes on; MuestraModal shows the same
 * window and waits until it is closed. A click on the picture closes it in either case.
 */
#include "core/startup/splash.h"

#include "common/login_dialog.h"
#include "core/startup/version.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

TSplashFrm* SplashFrm = nullptr;

namespace {

QPixmap imagenSplash() {
    QPixmap p = ImagenBrenvo(600, 400);
    QPainter g(&p);
    g.setRenderHint(QPainter::TextAntialiasing);
    QFont f("DejaVu Sans", 26, QFont::Bold);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(250, 110, 330, 120), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, kNombreProducto);
    return p;
}

// Centred across the parent, so the parent must already have its final width: 300 wide in 600
// gives x = 150.
QLabel* etiquetaCentrada(QWidget* padre, const QString& nombre, int y, int ancho, int alto) {
    auto* l = new QLabel(padre);
    l->setObjectName(nombre);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry((padre->width() - ancho) / 2, y, ancho, alto);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

}  // namespace

TSplashFrm::TSplashFrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("SplashFrm");
    setFixedSize(600, 400);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(rect());
    Image1->setPixmap(imagenSplash());
    Image1->installEventFilter(this);

    QFont version("DejaVu Sans", 14, QFont::Bold);
    Label1 = etiquetaCentrada(this, "Label1", 262, 300, 28);
    Label1->setFont(version);
    Label1->setStyleSheet("color: #3b2f6c; background: transparent;");
    // Same text as Label1, 3 pixels up and to the left (147, 259 against 150, 262). Created later,
    // it lies on top, and the darker Label1 shows as its shadow.
    Label2 = etiquetaCentrada(this, "Label2", 259, 300, 28);
    Label2->setFont(version);
    Label2->setStyleSheet("color: white; background: transparent;");
    Label2->move(Label1->x() - 3, Label2->y());
    LProceso = etiquetaCentrada(this, "LProceso", 320, 542, 24);
    LProceso->setStyleSheet("color: white; background: transparent;");

    // For an available area of 1920 by 1040 at the origin the centres are (959, 519) and (299,
    // 199), so the window goes to (660, 320).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// Freed with its owner, the main window: the global must not outlive it.
TSplashFrm::~TSplashFrm() {
    // Another instance being destroyed must not clear the pointer to the current one.
    if (SplashFrm == this) SplashFrm = nullptr;
}

void TSplashFrm::ponVersion(const QString& version) {
    Label1->setText("Versión " + version);
    Label2->setText("Versión " + version);
}

void TSplashFrm::Muestra(const QString& version) {
    ponVersion(version);
    show();
    // Paints immediately, without waiting for the event loop, which may not be running during
    // start-up.
    repaint();
}

int TSplashFrm::MuestraModal(const QString& version) {
    ponVersion(version);
    return exec();
}

bool TSplashFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
