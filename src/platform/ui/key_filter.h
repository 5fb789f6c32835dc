#pragma once
// A window's keys before its controls: the window binds keys to actions
// (function keys, Ctrl+navigation), may swallow them, and Enter moves the
// focus to the next control as Tab does, grids included, memos excepted.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;

namespace ui {

class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Watches the keys of every control of `window` (nullptr: of every window
    // of the program). The filter is a child of the window, or of `parent`.
    explicit KeyFilter(QWidget* window, QObject* parent = nullptr);
    ~KeyFilter() override;

    // `action` runs on the press of `key`; with `consume` the focused control
    // never sees it. An empty action only swallows the key.
    void onKey(QKeyCombination key, std::function<void()> action, bool consume = true);
    void onRelease(QKeyCombination key, std::function<void()> action, bool consume = true);
    // Seen before the bindings; returns true to consume the key.
    void setHandler(std::function<bool(QKeyEvent*)> handler);
    void setEnterMovesFocus(bool on) { enterMoves_ = on; }

    // A multi-line text control, which keeps its Enter key. Other widgets
    // can claim it with the property "memo" set to true.
    static bool isMemo(const QWidget* w);
    // Moves the focus from the focused control to the next one in tab
    // order within its window; a grid or a compound control counts as one.
    static bool focusNext(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QKeyCombination key;
        bool release;
        std::function<void()> action;
        bool consume;
    };
    const Binding* find(QKeyEvent* e, bool release) const;
    bool isTarget(QObject* watched) const;
    bool entersNext(QKeyEvent* e, QWidget* target) const;

    QPointer<QWidget> window_;
    bool anyWindow_;
    std::vector<Binding> bindings_;
    std::function<bool(QKeyEvent*)> handler_;
    bool enterMoves_ = true;
    // The press being delivered and the control it started at.
    const QEvent* pressed_ = nullptr;
    QPointer<QWidget> pressedAt_;
};

}  // namespace ui
