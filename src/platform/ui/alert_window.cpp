/*
 * Shows a small frameless notice that fades in, hides itself after five seconds and can be dragged
 * or clicked away. Text gathers in html_ and popup() lays it out, places it and starts both
 * timers. Each way of hiding ends in hideEvent(), which stops the timers and emits closed().
 */
#include "platform/ui/alert_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

AlertWindow::AlertWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), label_(new QLabel(this)) {
    setObjectName("AlertWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    label_->setObjectName("AlertText");
    label_->setTextFormat(Qt::RichText);
    label_->setWordWrap(false);
    layout->addWidget(label_);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(5000);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    fadeTimer_.setInterval(30);
    connect(&fadeTimer_, &QTimer::timeout, this, &AlertWindow::fadeStep);
}

void AlertWindow::clear() { setText({}); }

void AlertWindow::setText(const QString& html) {
    html_ = html;
    label_->setText(html_);
}

void AlertWindow::addLine(const QString& html) { setText(html_ + html); }

// Opacity runs from 0 to 255. A step of at least 1 ensures that the fade ends.
void AlertWindow::setFade(int from, int to, int step) {
    fadeFrom_ = qBound(0, from, 255);
    fadeTo_ = qBound(0, to, 255);
    fadeStep_ = qMax(1, step);
}

// Calling it while visible restarts the fade and the five seconds, but does not emit shown()
// again.
void AlertWindow::popup() {
    label_->setText(html_);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Long lines wrap rather than run off the screen.
    label_->setWordWrap(false);
    if (label_->sizeHint().width() > area.width() * 2 / 3) {
        label_->setWordWrap(true);
        label_->setFixedWidth(area.width() * 2 / 3);
    } else {
        // Undoes the fixed width an earlier long text may have left.
        label_->setMinimumWidth(0);
        label_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    adjustSize();
    // Once dragged, the window keeps the user's place.
    if (!placed_) move(area.center() - rect().center());
    opacity_ = fadeFrom_;
    setWindowOpacity(opacity_ / 255.0);
    const bool wasShowing = isVisible();
    show();
    raise();
    fadeTimer_.start();
    hideTimer_.start();
    if (!wasShowing) emit shown();
}

void AlertWindow::fadeStep() {
    // From 0 to 255 by 10 takes 26 ticks of 30 ms, about 0.8 s, the last one capped at 255.
    opacity_ = qMin(fadeTo_, opacity_ + fadeStep_);
    setWindowOpacity(opacity_ / 255.0);
    if (opacity_ >= fadeTo_) fadeTimer_.stop();
}

void AlertWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        dragged_ = false;
        dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void AlertWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    dragged_ = true;
    placed_ = true;
    move(e->globalPosition().toPoint() - dragOffset_);
}

void AlertWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = false;
    if (!dragged_) hide();  // a plain click dismisses it
}

void AlertWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    hideTimer_.stop();
    fadeTimer_.stop();
    emit closed();
}

}  // namespace ui
