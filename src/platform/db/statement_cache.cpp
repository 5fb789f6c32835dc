#include "platform/db/statement_cache.h"

#include "platform/db/transaction.h"

#include <QHash>
#include <QMetaObject>

#include <atomic>
#include <vector>

namespace db {

namespace {

constexpr size_t kKept = 64;  // statements kept per connection, the least recently used go first

// What this file keeps for a connection.
struct State {
    std::vector<std::unique_ptr<Query>> idle;  // least recently used first
    std::unique_ptr<Transaction> monitor;
    int readCursors = 0;
    bool endQueued = false;
    quint64 generation = 0;  // of the statements in `idle`
};

// Bumped by every DDL, on any thread: statements taken before it are not kept.
std::atomic<quint64> generation{0};

// Each thread keeps the states of the connections it uses: a connection
// lives on one thread, and workers open their own (one table shared by all
// raced between them and kept a closed connection's state for the next
// DDL). Never destroyed: a connection outliving it still forgets itself.
QHash<Connection*, State*>& states() {
    thread_local auto* s = new QHash<Connection*, State*>;
    return *s;
}

void forget(Connection* c) { delete states().take(c); }

State& stateOf(Connection& c) {
    auto& all = states();
    auto it = all.find(&c);
    if (it == all.end()) {
        it = all.insert(&c, new State);
        // Kept statements and transactions go before the connection closes.
        QObject::connect(&c, &Connection::beforeDisconnect, [p = &c] { forget(p); });
        QObject::connect(&c, &QObject::destroyed, [p = &c] { forget(p); });
    }
    return **it;
}

// Holds of ReadsHeld per connection, kept apart from State: a reopen forgets
// the state, and a start-up holds its reads across one.
QHash<Connection*, int>& holds() {
    thread_local auto* h = new QHash<Connection*, int>;
    return *h;
}

void endIdleReads(Connection& c, State& s) {
    if (s.readCursors > 0 || !c.isOpen()) return;
    Transaction& r = c.readTransaction();
    if (r.isActive()) r.commit();
}

}  // namespace

CachedQuery::CachedQuery(Connection& c, const QString& sql, Transaction* t) : conn_(&c) {
    generation_ = generation;
    State& s = stateOf(c);
    // A DDL on another thread left these prepared before it.
    if (s.generation != generation_) {
        s.idle.clear();
        s.generation = generation_;
    }
    for (size_t i = s.idle.size(); i-- > 0;) {
        // The same text kept by the caller is the same data: no comparing it.
        const QString kept = s.idle[i]->sql();
        if ((kept.constData() == sql.constData() && kept.size() == sql.size()) || kept == sql) {
            q_ = std::move(s.idle[i]);
            s.idle.erase(s.idle.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    if (!q_) q_ = std::make_unique<Query>(c, sql);
    q_->setTransaction(t);
}

CachedQuery::~CachedQuery() {
    try {
        // A DDL statement, or one taken before a DDL, is not kept.
        if (generation_ != generation || !q_->isPrepared() || !conn_->isOpen()) return;
        q_->close();
        q_->setTransaction(nullptr);
        q_->clearParams();
        State& s = stateOf(*conn_);
        s.idle.push_back(std::move(q_));
        if (s.idle.size() > kKept) s.idle.erase(s.idle.begin());
    } catch (...) {
    }
}

ReadsHeld::ReadsHeld(Connection& c) : conn_(&c) {
    auto it = holds().find(&c);
    if (it == holds().end()) {
        it = holds().insert(&c, 0);
        QObject::connect(&c, &QObject::destroyed, [p = &c] { holds().remove(p); });
    }
    ++it.value();
}

ReadsHeld::~ReadsHeld() {
    Connection* c = conn_.data();
    if (!c) return;
    auto it = holds().find(c);
    if (it == holds().end() || it.value() == 0 || --it.value() > 0) return;
    if (c->isOpen()) detail::readDone(*c);
}

namespace detail {

Transaction& monitorTransaction(Connection& c) {
    State& s = stateOf(c);
    if (!s.monitor) {
        TransactionOptions o;
        o.readOnly = true;
        o.autoCommit = true;  // ends with the last cursor, so no snapshot of the MON$ tables grows stale
        s.monitor = std::make_unique<Transaction>(c, o);
    }
    return *s.monitor;
}

void makeRoomForDdl() {
    const quint64 g = ++generation;
    for (auto it = states().begin(); it != states().end(); ++it) {
        it.value()->idle.clear();
        it.value()->generation = g;
        try {
            endIdleReads(*it.key(), *it.value());
        } catch (...) {
            // A broken connection holds nothing any more.
        }
    }
}

void readCursorOpened(Connection& c) { ++stateOf(c).readCursors; }

void readCursorClosed(Connection& c) {
    State& s = stateOf(c);
    if (s.readCursors > 0) --s.readCursors;
    readDone(c);
}

void readDone(Connection& c) {
    State& s = stateOf(c);
    if (s.endQueued || s.readCursors > 0) return;
    s.endQueued = true;
    QMetaObject::invokeMethod(
        &c,
        [p = &c] {
            auto it = states().find(p);
            if (it == states().end()) return;
            it.value()->endQueued = false;
            if (holds().value(p) > 0) return;
            try {
                endIdleReads(*p, *it.value());
            } catch (...) {
                // A connection gone has nothing left to end.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace detail

}  // namespace db
