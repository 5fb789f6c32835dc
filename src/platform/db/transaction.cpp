#include "platform/db/transaction.h"

#include "platform/db/firebird.h"

#include <ibase.h>

#include <chrono>
#include <random>
#include <thread>

namespace db {

using namespace Firebird;

Transaction::Transaction(Connection& connection, TransactionOptions options) : conn_(&connection), options_(options) {
    conn_->addResource(this);
}

Transaction::~Transaction() {
    if (tra_) {
        try {
            rollback();
        } catch (...) {
            if (tra_) tra_->release();
            tra_ = nullptr;
        }
    }
    if (conn_) conn_->removeResource(this);
}

void Transaction::start() {
    if (isActive()) throw Error("La transacción ya está activa");
    ++serial_;
    implicitMode_ = false;
    users_ = 0;
    if (!conn_) throw Error("La conexión ya no existe");
    // A read-committed unit of work sees the same rows whenever the engine
    // starts it: leave that to its first statement, so one that runs none
    // (a save with nothing to write) costs no start and no commit on disk.
    if (options_.isolation == Isolation::ReadCommitted) {
        deferred_ = true;
        return;
    }
    startOnEngine();
}

void Transaction::startOnEngine() {
    IAttachment* att = conn_->attachment();
    fb::Status st;
    tra_ = fb::call("start transaction", [&] {
        IXpbBuilder* tpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        switch (options_.isolation) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
            break;
        case Isolation::Snapshot: tpb->insertTag(&st, isc_tpb_concurrency); break;
        case Isolation::Consistency: tpb->insertTag(&st, isc_tpb_consistency); break;
        }
        tpb->insertTag(&st, options_.readOnly ? isc_tpb_read : isc_tpb_write);
        if (options_.wait) {
            tpb->insertTag(&st, isc_tpb_wait);
            if (options_.lockTimeout > 0) tpb->insertInt(&st, isc_tpb_lock_timeout, options_.lockTimeout);
        } else {
            tpb->insertTag(&st, isc_tpb_nowait);
        }
        ITransaction* t = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        return t;
    });
}

void Transaction::commit() {
    if (deferred_) {  // nothing ran: nothing to commit
        deferred_ = false;
        onRollback_.clear();
        return;
    }
    if (!tra_) throw Error("La transacción no está activa");
    fb::Status st;
    fb::call("commit", [&] { tra_->commit(&st); });
    tra_ = nullptr;  // a successful commit releases the handle
    onRollback_.clear();
}

void Transaction::onRollback(const void* key, std::function<void()> action) {
    for (const auto& a : onRollback_)
        if (a.first == key) return;
    onRollback_.emplace_back(key, std::move(action));
}

void Transaction::runRollbackActions() {
    auto acciones = std::move(onRollback_);
    onRollback_.clear();
    for (auto& a : acciones) {
        try {
            a.second();
        } catch (...) {
            // What cannot be undone now shows stale until it is read again.
        }
    }
}

void Transaction::rollback() {
    if (deferred_) {
        deferred_ = false;
        runRollbackActions();
        return;
    }
    if (!tra_) throw Error("La transacción no está activa");
    fb::Status st;
    try {
        tra_->rollback(&st);
    } catch (const FbException& e) {
        // A broken connection leaves nothing to roll back; the handle still has to go.
        tra_->release();
        tra_ = nullptr;
        runRollbackActions();
        throw fb::toError(e, "rollback");
    }
    tra_ = nullptr;
    runRollbackActions();
}

void Transaction::commitRetaining() {
    if (deferred_) return;
    if (!tra_) throw Error("La transacción no está activa");
    fb::Status st;
    fb::call("commit retaining", [&] { tra_->commitRetaining(&st); });
}

void Transaction::rollbackRetaining() {
    if (deferred_) return;
    if (!tra_) throw Error("La transacción no está activa");
    fb::Status st;
    fb::call("rollback retaining", [&] { tra_->rollbackRetaining(&st); });
}

ITransaction* Transaction::handleForStatement(bool& implicit) {
    implicit = false;
    if (deferred_) {
        if (!conn_) throw Error("La conexión ya no existe");
        startOnEngine();
        deferred_ = false;
    }
    if (tra_) {
        if (implicitMode_) {
            ++users_;
            implicit = true;
        }
        return tra_;
    }
    if (!options_.autoStart) throw Error("La transacción no está activa");
    start();
    if (deferred_) {
        startOnEngine();
        deferred_ = false;
    }
    implicitMode_ = true;
    users_ = 1;
    implicit = true;
    return tra_;
}

void Transaction::statementDone(bool implicit, bool ok) {
    if (!implicit || !tra_ || !implicitMode_) return;
    if (users_ > 0) --users_;
    // Without auto-commit an implicitly started transaction waits for the
    // caller; with it, the last statement (or cursor) to finish ends it.
    if (!options_.autoCommit || users_ > 0) return;
    if (ok) {
        commit();
    } else {
        onRollback_.clear();  // the statement's own failure: nobody's unit of work to undo
        rollback();
    }
}

void Transaction::connectionClosing() {
    onRollback_.clear();  // nothing is left to read again
    deferred_ = false;
    if (!tra_) return;
    fb::Status st;
    try {
        tra_->rollback(&st);
    } catch (const FbException&) {
        tra_->release();
    }
    tra_ = nullptr;
}

void Transaction::connectionDestroyed() {
    tra_ = nullptr;
    deferred_ = false;
    conn_ = nullptr;
}

void retryOnLockConflict(const std::function<void()>& work, int tries) {
    static thread_local std::minstd_rand spread(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const Error& e) {
            if (!e.isLockConflict() || attempt >= tries) throw;
        }
        // A conflict met after waiting for the holder's commit finds the row
        // free at once; later tries wait a little, so workstations that met
        // again do not meet a third time at once.
        if (attempt == 1) continue;
        const int ms = (5 << std::min(attempt - 2, 4)) + int(spread() % 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

}  // namespace db
