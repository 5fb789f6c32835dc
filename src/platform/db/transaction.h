#pragma once

#include "platform/db/connection.h"

#include <functional>
#include <utility>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace db {

enum class Isolation { ReadCommitted, Snapshot, Consistency };

struct TransactionOptions {
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    bool wait = true;
    int lockTimeout = 0;      // seconds, 0: wait without limit (only with wait)
    bool autoStart = true;    // a statement on an inactive transaction starts it
    bool autoCommit = false;  // ...and commits it when the statement is done
};

class Transaction : public detail::Resource {
public:
    explicit Transaction(Connection& connection, TransactionOptions options = {});
    ~Transaction() override;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    // Started and not yet ended. A read-committed transaction reaches the
    // engine with its first statement; ended before one, it never does.
    bool isActive() const { return tra_ != nullptr || deferred_; }
    // Changes every time the transaction starts: what a unit of work read
    // once and keeps for itself is known to be its own by it.
    quint64 serial() const { return serial_; }
    // Work on the program's side that a rollback undoes (reading datasets
    // again, so they do not show what was never stored); run once after the
    // next rollback, dropped by the next commit. `key` names it once.
    void onRollback(const void* key, std::function<void()> action);

    Connection& connection() const { return *conn_; }
    const TransactionOptions& options() const { return options_; }
    void setOptions(const TransactionOptions& o) { options_ = o; }

    // For statements: the handle to run on, starting the transaction when
    // allowed. `implicit` tells whether this call started it.
    Firebird::ITransaction* handleForStatement(bool& implicit);
    // After a statement that started the transaction implicitly: commit on
    // success when auto-commit, roll back on failure.
    void statementDone(bool implicit, bool ok);

    void connectionClosing() override;
    void connectionDestroyed() override;

private:
    Connection* conn_;
    TransactionOptions options_;
    Firebird::ITransaction* tra_ = nullptr;
    bool deferred_ = false;  // started, not yet on the engine
    quint64 serial_ = 0;
    bool implicitMode_ = false;  // started by a statement, not by start()
    int users_ = 0;              // statements and cursors still running on it
    std::vector<std::pair<const void*, std::function<void()>>> onRollback_;
    void runRollbackActions();
    void startOnEngine();
};

// One unit of work on a transaction, the one way to hold a save's
// transaction: it starts the transaction when it is not running, and then
// commits or rolls it back; inside a running one it joins it and leaves the
// say to the guard that started it. Rolls back on leaving scope unless
// committed. A guard may live from a dataset's before-event to its
// after-event or error event (held by pointer).
class TransactionGuard {
public:
    explicit TransactionGuard(Transaction& t) : t_(t) {
        if (!t_.isActive()) {
            t_.start();
            owns_ = true;
        }
    }
    ~TransactionGuard() { rollback(); }
    void commit() {
        if (!owns_) return;
        t_.commit();  // a failed commit leaves the rollback to the destructor
        owns_ = false;
    }
    // Errors of the rollback itself are swallowed: a connection gone has nothing left to undo.
    void rollback() {
        if (!owns_) return;
        owns_ = false;
        if (t_.isActive()) {
            try {
                t_.rollback();
            } catch (...) {
            }
        }
    }
    // This guard started the transaction (it commits or rolls back).
    bool owns() const { return owns_; }
    Transaction& transaction() const { return t_; }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Transaction& t_;
    bool owns_ = false;
};

// Runs `work` again while it fails on a row another transaction holds or
// changed meanwhile (with the server's wait, on the commit this one waited
// for), up to `tries` times, waiting a little longer before each; the last
// failure is thrown. Only for work that can run again from its start: one
// statement, or a whole unit of work rolled back in between.
void retryOnLockConflict(const std::function<void()>& work, int tries = 6);

}  // namespace db
