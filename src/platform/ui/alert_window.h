#pragma once
// The alert window: one HTML message shown centred on the screen, sized to
// its text, fading in, hiding by itself after a while or on a click. It is
// not on top of other programs. Dragged by the user, it keeps that place
// for the rest of the run.

#include <QPoint>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace ui {

class AlertWindow : public QWidget {
    Q_OBJECT
public:
    explicit AlertWindow(QWidget* parent = nullptr);

    void clear();
    void setText(const QString& html);  // replaces the message
    void addLine(const QString& html);  // appends to it
    QString text() const { return html_; }

    void setDuration(int ms) { hideTimer_.setInterval(ms); }  // 5000 by default
    int duration() const { return hideTimer_.interval(); }
    // Opacity steps on a 0..255 scale: 0 to 180 in steps of 20 by default.
    void setFade(int from, int to, int step);

    // Shows the message (again, when it is showing).
    void popup();
    bool isShowing() const { return isVisible(); }

signals:
    void shown();
    void closed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void fadeStep();

    QLabel* label_;
    QString html_;
    QTimer hideTimer_;
    QTimer fadeTimer_;
    int fadeFrom_ = 0, fadeTo_ = 180, fadeStep_ = 20, opacity_ = 0;
    bool placed_ = false;  // the user moved it
    QPoint dragOffset_;
    bool dragging_ = false, dragged_ = false;
};

}  // namespace ui
