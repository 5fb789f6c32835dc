#pragma once
// Database events (POST_EVENT) delivered on the thread that owns the alerter.

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

namespace Firebird {
class IEvents;
}

namespace db {

class Connection;

namespace detail {
struct EventShared;
}

class EventAlerter : public QObject {
    Q_OBJECT
public:
    explicit EventAlerter(Connection& connection, QObject* parent = nullptr);
    ~EventAlerter() override;

    void setNames(const QStringList& names);  // at most 15 names
    QStringList names() const { return names_; }

    // Registers the names on the open connection; stops by itself before
    // the connection closes.
    void start();
    void stop();
    bool isActive() const { return active_; }

signals:
    // One signal per event name whose count grew; count is by how much.
    void alert(const QString& name, int count);
    // The registration is in place: events posted from now on are delivered.
    void armed();

private:
    void queue(const std::vector<unsigned char>& buffer);
    void deliver();

    Connection* conn_;
    QStringList names_;
    bool active_ = false;
    bool baseline_ = true;
    std::map<QString, quint32> counts_;
    std::shared_ptr<detail::EventShared> shared_;
    Firebird::IEvents* events_ = nullptr;
};

}  // namespace db
