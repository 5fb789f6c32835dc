/*
 * Keeps a job's progress on screen while the job itself holds the window thread. start shows the
 * window and the wait cursor, updates pass through refresh now and then to let pending events run,
 * and finish undoes both. A cancel click only raises a flag, so the job has to ask cancelled()
 * between its steps and stop by itself.
 */
#include "platform/ui/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {
constexpr int refreshMs = 40;
}

ProgressWindow::ProgressWindow(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancelar"), this)) {
    setObjectName("ProgressWindow");
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        cancel_->setEnabled(false);
    });
}

// A job left by an exception still gets its cursor back this way.
ProgressWindow::~ProgressWindow() { finish(); }

void ProgressWindow::setCancellable(bool on) { cancel_->setVisible(on); }

void ProgressWindow::start(int maximum) {
    cancelled_ = false;
    cancel_->setEnabled(true);
    value_ = 0;
    bar_->setRange(0, maximum);
    bar_->setValue(0);
    show();
    // Override cursors stack, and finish takes off one; a second start without a finish must not
    // push another.
    if (!waiting_) QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting_ = true;
    refresh();
}

void ProgressWindow::setText(const QString& text) {
    label_->setText(text);
    maybeRefresh();
}

void ProgressWindow::setMaximum(int maximum) {
    bar_->setMaximum(maximum);
    maybeRefresh();
}

void ProgressWindow::setValue(int value) {
    value_ = value;
    // With maximum 10, a value of 12 shows 10 while value() and step go on from 12; at maximum 0
    // the bar is left alone as a busy sign.
    if (bar_->maximum() > 0) bar_->setValue(qMin(value, bar_->maximum()));
    maybeRefresh();
}

void ProgressWindow::finish() {
    if (waiting_) QApplication::restoreOverrideCursor();
    waiting_ = false;
    hide();
}

void ProgressWindow::maybeRefresh() {
    if (!sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= refreshMs) refresh();
}

void ProgressWindow::refresh() {
    sinceRefresh_.start();
    // Input reaches only this window (it is modal), so the cancel button
    // works and nothing else can start while the job runs.
    QCoreApplication::processEvents(cancel_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ui
