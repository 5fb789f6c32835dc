#pragma once
// Window positions, sizes and states per window name, user and machine,
// kept in table ZPOSICIONES. A window restores its place when first shown
// and stores it when closed.

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace db {
class Connection;
}

namespace ui {

struct WindowPlacement {
    QRect geometry;  // position of the frame, size of the window
    int state = 0;   // 0 normal, 1 minimized, 2 maximized
    bool operator==(const WindowPlacement&) const = default;
};

class PositionStore {
public:
    // `machine` empty: this computer's name.
    PositionStore(db::Connection& connection, QString user, QString machine = {});

    std::optional<WindowPlacement> load(const QString& formName) const;
    void save(const QString& formName, const WindowPlacement& placement) const;

    // Places the window as stored (kept inside the screens); false when
    // nothing is stored.
    bool restore(QWidget* window, const QString& formName) const;
    void store(const QWidget* window, const QString& formName) const;

    const QString& user() const { return user_; }
    const QString& machine() const { return machine_; }

    // The store of the logged user, set at start-up; windows use it.
    static void setDefault(PositionStore* store);
    static PositionStore* defaultStore();

private:
    db::Connection* conn_;
    QString user_;
    QString machine_;
};

// Where a window whose frame is `frame` goes when its edges come within
// `magnet` pixels of the edges of `area` (the screen's free area): onto
// those edges; elsewhere it stays.
QPoint snapToEdges(const QRect& frame, const QRect& area, int magnet);

// Restores a window's place on its first show and stores it when the
// window closes (a dialog's buttons included). Moved near the edges of its
// screen, the window snaps onto them (the magnet, 32 pixels unless set).
// Without a store (none given and no default) it does nothing; a database
// failure is logged, never shown, and never stops the window.
class PositionSaver : public QObject {
    Q_OBJECT
public:
    PositionSaver(QWidget* window, QString formName, const PositionStore* store = nullptr);
    void setMagnet(int pixels) { magnet_ = pixels; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const PositionStore* store() const;

    QPointer<QWidget> window_;
    QString formName_;
    const PositionStore* store_;
    bool restored_ = false;
    int magnet_ = 32;
    bool snapping_ = false;
};

}  // namespace ui
