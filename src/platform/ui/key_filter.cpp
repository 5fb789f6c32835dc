#include "platform/ui/key_filter.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

namespace {

QKeyCombination combination(const QKeyEvent* e, bool keepKeypad) {
    Qt::KeyboardModifiers mods = e->modifiers();
    if (!keepKeypad) mods &= ~Qt::KeypadModifier;
    return QKeyCombination(mods, Qt::Key(e->key()));
}

bool isEnter(const QKeyEvent* e) {
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The control the focus sits in: the grid around a cell editor, the spin
// box around its line edit.
QWidget* controlOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p)) return p;
    }
    while (w->parentWidget() && !w->isWindow() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
    return w;
}

// Ctrl+A, C, V, X, Z (and Ctrl+Shift+Z): the text editing keys, which a
// focused text editor keeps whatever the window binds to them.
bool isEditingKey(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier && !(mods == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() == Qt::Key_Z))
        return false;
    switch (e->key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z: return true;
    default: return false;
    }
}

bool isTextEditor(const QWidget* w) {
    for (int up = 0; w && up < 2; ++up, w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
    }
    return false;
}

bool accepts(QWidget* w, QWidget* window) {
    return w->window() == window && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}

}  // namespace

KeyFilter::KeyFilter(QWidget* window, QObject* parent)
    : QObject(parent ? parent : window), window_(window), anyWindow_(window == nullptr) {
    qApp->installEventFilter(this);
}

KeyFilter::~KeyFilter() {
    if (qApp) qApp->removeEventFilter(this);
}

void KeyFilter::onKey(QKeyCombination key, std::function<void()> action, bool consume) {
    bindings_.push_back({key, false, std::move(action), consume});
}

void KeyFilter::onRelease(QKeyCombination key, std::function<void()> action, bool consume) {
    bindings_.push_back({key, true, std::move(action), consume});
}

void KeyFilter::setHandler(std::function<bool(QKeyEvent*)> handler) { handler_ = std::move(handler); }

bool KeyFilter::isMemo(const QWidget* w) {
    if (!w) return false;
    if (w->property("memo").toBool()) return true;
    // The viewport of a text edit can hold the focus too.
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QTextEdit*>(p)) return true;
    return false;
}

bool KeyFilter::focusNext(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window) return false;
    QWidget* control = controlOf(focus);
    for (QWidget* w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (control->isAncestorOf(w) || !accepts(w, window)) continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

const KeyFilter::Binding* KeyFilter::find(QKeyEvent* e, bool release) const {
    for (bool keepKeypad : {true, false}) {
        QKeyCombination k = combination(e, keepKeypad);
        for (const Binding& b : bindings_)
            if (b.release == release && b.key == k) return &b;
    }
    return nullptr;
}

// A key travels from the focused control up through its parents, and the
// filter sees it at each step: act only where it starts.
bool KeyFilter::isTarget(QObject* watched) const {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (!anyWindow_ && (!window_ || w->window() != window_)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (w == focus) return true;
    return !(focus && w->isAncestorOf(focus));
}

bool KeyFilter::entersNext(QKeyEvent* e, QWidget* target) const { return enterMoves_ && isEnter(e) && !isMemo(target); }

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    if (!isTarget(watched)) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    auto* target = static_cast<QWidget*>(watched);
    if (type == QEvent::KeyRelease) {
        pressed_ = nullptr;
    } else if (type == QEvent::KeyPress) {
        // A press the control let through climbs to its parents; when its
        // action opened a window the focus is not back yet, and a parent
        // would pass for where the key started and act again.
        if (event == pressed_ && watched != pressedAt_ && pressedAt_ && target->isAncestorOf(pressedAt_)) return false;
        pressed_ = event;
        pressedAt_ = target;
    }
    if (isEditingKey(e) && isTextEditor(target)) return false;

    if (type == QEvent::ShortcutOverride) {
        // Claim bound keys as plain presses so no menu shortcut takes them first.
        const Binding* b = find(e, false);
        if ((b && b->consume) || entersNext(e, target)) {
            e->accept();
            return true;
        }
        return false;
    }
    if (type == QEvent::KeyRelease) {
        const Binding* b = find(e, true);
        if (!b) return false;
        if (b->action) b->action();
        return b->consume;
    }
    if (handler_ && handler_(e)) return true;
    if (const Binding* b = find(e, false)) {
        // Copy: the action may rebind keys of this filter.
        auto action = b->action;
        bool consume = b->consume;
        if (action) action();
        return consume;
    }
    if (entersNext(e, target)) {
        focusNext(target->window());
        return true;
    }
    return false;
}

}  // namespace ui
