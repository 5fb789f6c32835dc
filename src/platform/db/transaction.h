#pragma once

#include "platform/db/connection.h"

namespace Firebird {
class ITransaction;
}

namespace db {

enum class Isolation { ReadCommitted, Snapshot, Consistency };

struct TransactionOptions {
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    bool wait = true;
    int lockTimeout = 0;     // seconds, 0: wait without limit (only with wait)
    bool autoStart = true;   // a statement on an inactive transaction starts it
    bool autoCommit = false; // ...and commits it when the statement is done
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
    bool isActive() const { return tra_ != nullptr; }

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
    bool implicitMode_ = false;  // started by a statement, not by start()
    int users_ = 0;              // statements and cursors still running on it
};

// Rolls back on leaving scope unless committed.
class TransactionGuard {
public:
    explicit TransactionGuard(Transaction& t) : t_(t) {
        if (!t_.isActive()) { t_.start(); owns_ = true; }
    }
    ~TransactionGuard() {
        if (owns_ && t_.isActive()) {
            try { t_.rollback(); } catch (...) {}
        }
    }
    void commit() { if (owns_) t_.commit(); owns_ = false; }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Transaction& t_;
    bool owns_ = false;
};

}  // namespace db
