#pragma once
// The progress window of batch jobs. The job runs on the window thread;
// the window is shown without blocking and every update lets the program
// repaint, at most every few milliseconds so long jobs stay fast. Other
// windows take no input meanwhile; a cancel button, when there is one, does.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& caption, QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void setCancellable(bool on);  // shows "Cancelar"
    bool cancelled() const { return cancelled_; }

    void start(int maximum = 0);  // shows it; 0: no known end
    void setText(const QString& text);
    void setMaximum(int maximum);
    void setValue(int value);
    void step(int by = 1) { setValue(value_ + by); }
    int value() const { return value_; }
    void finish();  // hides it

    // Repaints now, whatever the time since the last update.
    void refresh();

private:
    void maybeRefresh();

    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QElapsedTimer sinceRefresh_;
    int value_ = 0;
    bool cancelled_ = false;
    bool waiting_ = false;  // the wait cursor is ours
};

}  // namespace ui
