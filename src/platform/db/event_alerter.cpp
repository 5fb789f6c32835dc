/*
 * Turns Firebird's event counters into Qt signals. A request carries the names and the counts
 * already known; the engine answers on its own thread, where the callback stores the new counts
 * and posts deliver() to the owner's thread. deliver() queues the next request, since each one
 * fires once, and signals the differences. The mutex in EventShared covers what both threads
 * touch: the owner, the result and the generation.
 */
#include "platform/db/event_alerter.h"

#include "platform/db/connection.h"
#include "platform/db/firebird.h"

#include <QMetaObject>

#include <atomic>
#include <cstring>
#include <mutex>

namespace db {

using namespace Firebird;

namespace detail {

// State shared with Firebird's event thread.
struct EventShared {
    std::mutex mutex;
    EventAlerter* owner = nullptr;  // cleared when the alerter goes
    std::vector<unsigned char> result;
    int generation = 0;  // bumps at every queue; stale callbacks are dropped
};

// One is made for each request. It starts with its creator's reference and deletes itself when the
// last one is released; holding EventShared by shared_ptr lets it outlive the alerter.
class EventCallback : public IEventCallbackImpl<EventCallback, ThrowStatusWrapper> {
public:
    EventCallback(std::shared_ptr<EventShared> s, int generation, std::function<void()> deliver)
        : shared_(std::move(s)), generation_(generation), deliver_(std::move(deliver)) {}

    void addRef() { ++refs_; }
    int release() {
        // The count is kept in a local because refs_ is gone once the object deletes itself.
        int r = --refs_;
        if (r == 0) delete this;
        return r;
    }

    void eventCallbackFunction(unsigned length, const unsigned char* events) {
        // Held until the call is posted: the destructor needs the same lock to clear owner, so the
        // alerter cannot go between the check and invokeMethod.
        std::lock_guard lock(shared_->mutex);
        if (!shared_->owner || generation_ != shared_->generation || length == 0 || !events) return;
        shared_->result.assign(events, events + length);
        // Hand over to the owner's thread; Qt drops the call if the owner is gone.
        QMetaObject::invokeMethod(shared_->owner, deliver_, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<EventShared> shared_;
    int generation_;
    std::function<void()> deliver_;
    std::atomic<int> refs_{1};
};

}  // namespace detail

namespace {

// Layout: a version byte, then for each name its length in one byte, its UTF-8 bytes and its count
// in four bytes, lowest first. "ABC" with count 258 gives 1, 3, 'A', 'B', 'C', 2, 1, 0, 0.
std::vector<unsigned char> buildBuffer(const QStringList& names, const std::map<QString, quint32>& counts) {
    std::vector<unsigned char> b{1};  // EPB_version1
    for (const QString& n : names) {
        QByteArray name = n.toUtf8();
        b.push_back((unsigned char)name.size());
        b.insert(b.end(), name.begin(), name.end());
        auto it = counts.find(n);
        quint32 c = it == counts.end() ? 0 : it->second;
        for (int i = 0; i < 4; ++i) b.push_back((unsigned char)((c >> (8 * i)) & 0xff));
    }
    return b;
}

std::map<QString, quint32> parseBuffer(const std::vector<unsigned char>& b) {
    std::map<QString, quint32> out;
    size_t i = 1;
    while (i < b.size()) {
        size_t len = b[i++];
        // A cut-off entry ends the reading; the entries before it are kept.
        if (i + len + 4 > b.size()) break;
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(&b[i]), qsizetype(len));
        i += len;
        quint32 c = 0;
        for (int k = 0; k < 4; ++k) c |= quint32(b[i + size_t(k)]) << (8 * k);
        i += 4;
        out[name] = c;
    }
    return out;
}

}  // namespace

EventAlerter::EventAlerter(Connection& connection, QObject* parent)
    : QObject(parent), conn_(&connection), shared_(std::make_shared<detail::EventShared>()) {
    shared_->owner = this;
    connect(conn_, &Connection::beforeDisconnect, this, &EventAlerter::stop);
    // With the connection gone there is nothing to cancel, so the pointers are just dropped. A
    // later stop() returns at once and start() throws.
    connect(conn_, &QObject::destroyed, this, [this] {
        events_ = nullptr;
        active_ = false;
        conn_ = nullptr;
    });
}

EventAlerter::~EventAlerter() {
    try {
        stop();
    } catch (...) {
    }
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

void EventAlerter::setNames(const QStringList& names) {
    // Checked before anything changes, so a refused list leaves the alerter running with its old
    // names.
    if (names.size() > 15) throw Error("Demasiados eventos (máximo 15)");
    bool was = active_;
    if (was) stop();
    names_ = names;
    if (was) start();
}

void EventAlerter::start() {
    if (active_ || names_.isEmpty()) return;
    if (!conn_ || !conn_->isOpen()) throw Error("No hay conexión con la base de datos");
    counts_.clear();
    // The request goes out with zero counts, so an event already posted 7 times would look like 7
    // new ones. baseline_ makes deliver() take the first answer as the starting point.
    baseline_ = true;
    active_ = true;
    queue(buildBuffer(names_, counts_));
}

void EventAlerter::queue(const std::vector<unsigned char>& buffer) {
    int gen;
    {
        std::lock_guard lock(shared_->mutex);
        gen = ++shared_->generation;
    }
    auto* cb = new detail::EventCallback(shared_, gen, [this] { deliver(); });
    fb::Status st;
    try {
        events_ = conn_->attachment()->queEvents(&st, cb, unsigned(buffer.size()), buffer.data());
    } catch (const FbException& e) {
        // No request was made: drop the creator's reference and go inactive, so that start() can
        // be tried again.
        cb->release();
        active_ = false;
        throw fb::toError(e, "queEvents");
    }
    cb->release();  // the engine holds its own reference
}

void EventAlerter::deliver() {
    // A delivery posted just before stop() still arrives here.
    if (!active_) return;
    std::vector<unsigned char> result;
    {
        std::lock_guard lock(shared_->mutex);
        result = shared_->result;
    }
    if (events_) {
        events_->release();  // fired: this registration is spent
        events_ = nullptr;
    }
    auto now = parseBuffer(result);
    bool first = baseline_;
    baseline_ = false;
    // The old counts are needed for the comparison below, while the next request must carry the
    // new ones.
    auto old = counts_;
    counts_ = now;
    // Queue again before telling anyone: a handler may close the connection.
    if (conn_ && conn_->isOpen()) queue(buildBuffer(names_, counts_));
    if (first) {  // the first call carries the counts so far, not an event
        emit armed();
        return;
    }
    for (const QString& n : names_) {
        quint32 before = old.count(n) ? old[n] : 0;
        quint32 after = now.count(n) ? now[n] : 0;
        // From 3 to 5 emits alert(n, 2). A name absent from either map counts as 0.
        if (after > before) emit alert(n, int(after - before));
    }
}

void EventAlerter::stop() {
    if (!active_) return;
    active_ = false;
    {
        std::lock_guard lock(shared_->mutex);
        // Makes a callback already on its way fail its generation check, even if the cancel below
        // comes too late for it.
        ++shared_->generation;
    }
    if (events_) {
        fb::Status st;
        try {
            events_->cancel(&st);
        } catch (const FbException&) {
            // Only a cancel that throws leaves the reference to be released here.
            events_->release();
        }
        events_ = nullptr;
    }
}

}  // namespace db
