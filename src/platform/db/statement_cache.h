#pragma once
// Prepared statements kept per connection by their text, for the statements
// helpers and rules run again and again, and the bookkeeping of the
// connection's shared read transaction.

#include "platform/db/query.h"

#include <QPointer>

#include <memory>

namespace db {

// A statement from the connection's cache, prepared once for its text and
// given back (closed, its parameters cleared) when this goes out of scope.
// Any DDL run through Query first empties every connection's cache, so a
// kept statement never holds what the DDL changes.
class CachedQuery {
public:
    CachedQuery(Connection& c, const QString& sql, Transaction* t = nullptr);
    ~CachedQuery();
    CachedQuery(const CachedQuery&) = delete;
    CachedQuery& operator=(const CachedQuery&) = delete;
    Query& operator*() { return *q_; }
    Query* operator->() { return q_.get(); }

private:
    Connection* conn_;
    std::unique_ptr<Query> q_;
    quint64 generation_ = 0;
};

// While one lives, the connection's read transaction outlasts the turns of
// the event loop: reads that let events through between them (a start-up
// repainting its splash after each step) share one transaction instead of
// starting and committing one each, every start a write to the database's
// header. DDL still ends it; the last one gone ends it with the next turn.
class ReadsHeld {
public:
    explicit ReadsHeld(Connection& c);
    ~ReadsHeld();
    ReadsHeld(const ReadsHeld&) = delete;
    ReadsHeld& operator=(const ReadsHeld&) = delete;

private:
    QPointer<Connection> conn_;
};

namespace detail {

// The read-only read-committed transaction for the monitoring tables (MON$),
// ended with each statement: their snapshot is taken per transaction.
Transaction& monitorTransaction(Connection& c);
// Before DDL: every connection of the process drops its kept statements and
// ends its read transaction when no cursor is open on it.
void makeRoomForDdl();
// A cursor on the connection's read transaction opened or ended; a
// statement on it done. The read transaction is kept while reads follow
// each other and ended once the program is back in its event loop.
void readCursorOpened(Connection& c);
void readCursorClosed(Connection& c);
void readDone(Connection& c);

}  // namespace detail

}  // namespace db
