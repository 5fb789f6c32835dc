/*
 * Keeps the place of each window in the database and puts it back when the window is next created
 * and shown. PositionSaver sits as an event filter on one window: its first Show calls restore,
 * which loads the row and moves the window, and a Hide made by the program calls store, which
 * saves the row. Rows are found by form name, user and machine. Move events also snap the window
 * to the screen's edges, with or without a store.
 */
#include "platform/ui/window_positions.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

namespace ui {

namespace {

// Not owned here: the store given to setDefault must outlive its use, since savers look it up
// again at their events.
PositionStore* defaultStore_ = nullptr;

// The key columns hold at most 60 characters; a longer machine name is cut.
constexpr int keyLength = 60;

// A rectangle stays as it is when at least 50 by 30 pixels of it lie on one screen. Otherwise it
// is cut to the main screen's free area and centred: 800 by 600 on a free area of 1920 by 1040 at
// 0,0 goes to 560,220.
QRect keptOnScreen(QRect r) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->availableGeometry().intersected(r).width() >= 50 && s->availableGeometry().intersected(r).height() >= 30)
            return r;
    // The screen it was on is gone: bring it back onto the main one.
    QScreen* main = QGuiApplication::primaryScreen();
    if (!main) return r;
    const QRect area = main->availableGeometry();
    r.setSize(r.size().boundedTo(area.size()));
    r.moveTopLeft(area.topLeft() + QPoint((area.width() - r.width()) / 2, (area.height() - r.height()) / 2));
    return r;
}

}  // namespace

PositionStore::PositionStore(db::Connection& connection, QString user, QString machine)
    : conn_(&connection),
      user_(std::move(user)),
      machine_(machine.isEmpty() ? QSysInfo::machineHostName() : std::move(machine)) {
    // Cut once here, so load and save use the same key.
    machine_ = machine_.left(keyLength);
}

std::optional<WindowPlacement> PositionStore::load(const QString& formName) const {
    db::Query q(*conn_,
                "SELECT POS_X, POS_Y, SIZE_WIDTH, SIZE_HEIGHT, WINDOW_STATE FROM ZPOSICIONES "
                "WHERE FORM_NAME = :FORM AND \"USER\" = :USUARIO AND MACHINE = :MACHINE");
    q.setParams({{"FORM", formName}, {"USUARIO", user_}, {"MACHINE", machine_}});
    q.execute();
    if (!q.next()) return std::nullopt;
    WindowPlacement p;
    p.geometry =
        QRect(int(q.value(0).asInt()), int(q.value(1).asInt()), int(q.value(2).asInt()), int(q.value(3).asInt()));
    p.state = int(q.value(4).asInt());
    return p;
}

// MATCHING names the three key columns, so a second save overwrites the row instead of adding one.
void PositionStore::save(const QString& formName, const WindowPlacement& p) const {
    db::Query::exec(*conn_,
                    "UPDATE OR INSERT INTO ZPOSICIONES (FORM_NAME, \"USER\", MACHINE, POS_X, POS_Y, "
                    "SIZE_WIDTH, SIZE_HEIGHT, WINDOW_STATE) VALUES (:FORM, :USUARIO, :MACHINE, :X, "
                    ":Y, :W, :H, :STATE) MATCHING (FORM_NAME, \"USER\", MACHINE)",
                    {{"FORM", formName},
                     {"USUARIO", user_},
                     {"MACHINE", machine_},
                     {"X", p.geometry.x()},
                     {"Y", p.geometry.y()},
                     {"W", p.geometry.width()},
                     {"H", p.geometry.height()},
                     {"STATE", p.state}});
}

bool PositionStore::restore(QWidget* window, const QString& formName) const {
    std::optional<WindowPlacement> p = load(formName);
    // A stored width or height of zero or less counts as nothing stored.
    if (!p || p->geometry.width() <= 0 || p->geometry.height() <= 0) return false;
    const QRect r = keptOnScreen(p->geometry);
    window->resize(r.size());
    window->move(r.topLeft());
    // A window closed while minimized comes back as it was before.
    if (p->state == 2) window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void PositionStore::store(const QWidget* window, const QString& formName) const {
    WindowPlacement p;
    const bool maximized = window->isMaximized();
    const bool minimized = window->isMinimized();
    // pos and size would describe the maximized or minimized window, so the place it goes back to
    // is stored instead.
    if (maximized || minimized) {
        p.geometry = window->normalGeometry();
    } else {
        p.geometry = QRect(window->pos(), window->size());
    }
    p.state = maximized ? 2 : minimized ? 1 : 0;
    save(formName, p);
}

void PositionStore::setDefault(PositionStore* store) { defaultStore_ = store; }
PositionStore* PositionStore::defaultStore() { return defaultStore_; }

PositionSaver::PositionSaver(QWidget* window, QString formName, const PositionStore* store)
    : QObject(window), window_(window), formName_(std::move(formName)), store_(store) {
    window->installEventFilter(this);
}

const PositionStore* PositionSaver::store() const { return store_ ? store_ : PositionStore::defaultStore(); }

// Left is tried before right and top before bottom, so a frame near both sides takes the first.
// QRect::right is left + width - 1, hence the + 1: a frame 800 wide on an area ending at 1919 goes
// to x 1120 and ends at 1919 too.
QPoint snapToEdges(const QRect& frame, const QRect& area, int magnet) {
    QPoint p = frame.topLeft();
    if (magnet <= 0) return p;
    if (qAbs(frame.left() - area.left()) < magnet) p.setX(area.left());
    else if (qAbs(frame.right() - area.right()) < magnet) p.setX(area.right() - frame.width() + 1);
    if (qAbs(frame.top() - area.top()) < magnet) p.setY(area.top());
    else if (qAbs(frame.bottom() - area.bottom()) < magnet) p.setY(area.bottom() - frame.height() + 1);
    return p;
}

bool PositionSaver::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    if (event->type() == QEvent::Move && magnet_ > 0 && !snapping_ && window_->isVisible() &&
        window_->windowState() == Qt::WindowNoState) {
        if (QScreen* s = window_->screen()) {
            const QRect frame = window_->frameGeometry();
            const QPoint to = snapToEdges(frame, s->availableGeometry(), magnet_);
            if (to != frame.topLeft()) {
                // move can send another Move event into this filter; the flag keeps it from
                // snapping again.
                snapping_ = true;
                window_->move(to);
                snapping_ = false;
            }
        }
    }
    if (!store()) return false;
    try {
        if (event->type() == QEvent::Show && !restored_) {
            // Set before restoring, so a failed read is not tried again at the next show.
            restored_ = true;
            store()->restore(window_, formName_);
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Closing by code, by the close box or by a dialog's buttons all
            // hide the window; minimizing does not come this way.
            store()->store(window_, formName_);
        }
    } catch (const db::Error& e) {
        qWarning("Posición de la ventana %s: %s", qPrintable(formName_), qPrintable(e.message()));
    }
    // false lets the window handle the event as usual.
    return false;
}

}  // namespace ui
