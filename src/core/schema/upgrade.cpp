#include "core/schema/upgrade.h"

#include "core/schema/code_steps.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDebug>

#include <mutex>

namespace schema {

namespace {

NoticeHook& noticeHook() {
    static NoticeHook hook;
    return hook;
}

void notify(const QString& text) {
    if (noticeHook())
        noticeHook()(text);
    else
        qWarning().noquote() << text;
}

int readVersion(db::Connection& conn, db::Transaction* t = nullptr) {
    return int(db::Query::scalar(conn, "SELECT VERSION FROM VERSION", {}, t).asInt());
}

// Another workstation moved the version while this one was between two
// steps: it is upgrading now, so this run ends.
struct TakenOver {};

// Holds a lock on the VERSION row for the whole upgrade, in a transaction of
// its own. The steps' version updates go through it and are committed at
// once (commit retaining), then the row is locked again; whoever got the
// row in that moment and saw the version move gives it back.
class VersionLock {
public:
    explicit VersionLock(db::Connection& conn)
        : conn_(conn), tra_(conn, db::TransactionOptions{db::Isolation::ReadCommitted, false, true, 0, false, false}) {}
    ~VersionLock() {
        try {
            if (tra_.isActive()) tra_.rollback();
        } catch (...) {
        }
    }

    // Waits for any other upgrade; returns the version found under the lock.
    int acquire() {
        for (;;) {
            const int before = readVersion(conn_);
            tra_.start();
            try {
                lockRow();
                // Got the row while another upgrade was between two steps: its
                // version moved, or it is still marked as upgrading.
                if (readVersion(conn_, &tra_) == before && !otherUpgrading()) {
                    mark(true);
                    return before;
                }
            } catch (const db::Error& e) {
                // The holder committed a step's version while this one waited.
                if (!e.isLockConflict()) throw;
            }
            tra_.rollback();
        }
    }

    void store(int version) {
        db::Query::exec(conn_, "UPDATE VERSION SET VERSION = :V", {{"V", version}}, &tra_);
        tra_.commitRetaining();
        try {
            lockRow();
        } catch (const db::Error& e) {
            if (e.isLockConflict()) throw TakenOver{};
            throw;
        }
        if (readVersion(conn_, &tra_) != version) throw TakenOver{};
    }

    void release() {
        if (tra_.isActive()) tra_.rollback();
        mark(false);
    }

private:
    static constexpr const char* kMarca = "BRENVO_ACTUALIZANDO";

    void mark(bool on) {
        db::Query::scalar(conn_, QString("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', %2) FROM RDB$DATABASE")
                                     .arg(kMarca, on ? "'1'" : "NULL"));
    }
    bool otherUpgrading() {
        // A transaction of its own: the monitoring tables are a snapshot per transaction.
        db::Transaction t(conn_, db::TransactionOptions{db::Isolation::ReadCommitted, true});
        t.start();
        const bool busy = db::Query::scalar(conn_,
                                            "SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = :N "
                                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
                                            {{"N", QString(kMarca)}}, &t)
                              .asInt() > 0;
        t.commit();
        return busy;
    }

    void lockRow() { db::Query::exec(conn_, "UPDATE VERSION SET VERSION = VERSION", {}, &tra_); }

    db::Connection& conn_;
    db::Transaction tra_;
};

void ensureVersionTable(db::Connection& conn) {
    try {
        conn.execute(
            "EXECUTE BLOCK AS\n"
            "BEGIN\n"
            "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSION')) THEN\n"
            "    EXECUTE STATEMENT 'CREATE TABLE VERSION ( VERSION INTEGER )';\n"
            "END");
    } catch (const db::Error&) {
        // Created at the same moment by another workstation.
        if (!TablaExiste(conn, "VERSION")) throw;
    }
}

int versionAtStart(db::Connection& conn) {
    if (db::Query::scalar(conn, "SELECT COUNT(*) FROM VERSION").asInt() == 0) {
        conn.execute("INSERT INTO VERSION (VERSION) VALUES (1);");
        // Two workstations inserting into the empty table at once leave one row.
        if (db::Query::scalar(conn, "SELECT COUNT(*) FROM VERSION").asInt() > 1) {
            try {
                conn.execute("DELETE FROM VERSION WHERE RDB$DB_KEY <> "
                             "(SELECT FIRST 1 RDB$DB_KEY FROM VERSION ORDER BY RDB$DB_KEY)");
            } catch (const db::Error& e) {
                // The other workstation is deleting the same extra row.
                if (!e.isLockConflict()) throw;
            }
        }
    }
    return readVersion(conn);
}

class Runner {
public:
    Runner(db::Connection& conn, VersionLock& lock, UpgradeReport& report)
        : conn_(conn), lock_(lock), report_(report) {}

    void run(const Step& step) {
        if (!step.unlessTable.isEmpty() && TablaExiste(conn_, step.unlessTable)) {
            lock_.store(step.number);
            return;
        }
        for (const Block& block : step.blocks) {
            if (!block.isProtected) {
                for (const Statement& s : block.statements) execute(s);
                continue;
            }
            try {
                for (const Statement& s : block.statements) execute(s);
            } catch (const db::Error& e) {
                report_.passedOver.push_back({step.number, e.message()});
                if (!block.notice.isEmpty()) notify(block.notice);
            }
        }
    }

private:
    void execute(const Statement& s) {
        if (!s.unlessColumn.isEmpty() && CampoExiste(conn_, s.unlessTable, s.unlessColumn)) return;
        switch (s.kind) {
        case Statement::Kind::Sql: conn_.execute(s.text); break;
        case Statement::Kind::Version: lock_.store(s.version); break;
        case Statement::Kind::Code: runCodeStep(conn_, s.text); break;
        }
    }

    db::Connection& conn_;
    VersionLock& lock_;
    UpgradeReport& report_;
};

}  // namespace

void setNoticeHook(NoticeHook hook) { noticeHook() = std::move(hook); }

bool stepChosen(int step, int versionFound) {
    return step == 10 ? versionFound <= 10 : versionFound < step;
}

bool TablaExiste(db::Connection& conn, const QString& tabla) {
    return db::Query::scalar(conn, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Tabla",
                             {{"Tabla", tabla}})
               .asInt() > 0;
}

bool CampoExiste(db::Connection& conn, const QString& tabla, const QString& campo) {
    db::Query q(conn, QString("SELECT FIRST 1 * FROM %1").arg(tabla));
    q.prepare();
    return q.columnIndex(campo) >= 0;
}

UpgradeReport UpdateDatabase(db::Connection& conn, const UpgradeOptions& options) {
    const std::vector<Step>& all = steps();
    UpgradeReport report;
    ensureVersionTable(conn);
    versionAtStart(conn);
    VersionLock lock(conn);
    report.versionFound = lock.acquire();
    Runner runner(conn, lock, report);
    try {
        std::vector<const Step*> chosen;
        for (const Step& step : all) {
            if (step.number > options.lastStep) break;
            if (stepChosen(step.number, report.versionFound)) chosen.push_back(&step);
        }
        for (const Step* step : chosen) {
            if (options.onStep) options.onStep(step->number, int(report.stepsRun.size()), int(chosen.size()));
            report.stepsRun.push_back(step->number);
            runner.run(*step);
        }
    } catch (const TakenOver&) {
    } catch (...) {
        lock.release();
        throw;
    }
    lock.release();
    report.versionStored = readVersion(conn);
    return report;
}

}  // namespace schema
