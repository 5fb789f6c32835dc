#include "core/schema/upgrade.h"

#include "core/schema/code_steps.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace schema {

namespace {

NoticeHook& noticeHook() {
    static NoticeHook hook;
    return hook;
}

void notify(const QString& text) {
    if (noticeHook()) noticeHook()(text);
    else qWarning().noquote() << text;
}

int readVersion(db::Connection& conn, db::Transaction* t = nullptr) {
    return int(db::Query::scalar(conn, "SELECT VERSION FROM VERSION", {}, t).asInt());
}

// The file that marks a commit in progress on the embedded engine (see
// UpdateDatabase); none on a server, which outlives a dead client. Its
// process holds a lock on it for as long as the commit runs: the kernel lets
// the lock go when the process dies, whatever its id stands for by the next
// start (a busy machine goes round its process ids within seconds).
class MarcaCommit {
public:
    explicit MarcaCommit(const db::Connection& conn)
        : fichero_(conn.params().server.trimmed().isEmpty() ? conn.params().database + ".actualizando" : QString()) {}
    ~MarcaCommit() { suelta(); }
    MarcaCommit(const MarcaCommit&) = delete;
    MarcaCommit& operator=(const MarcaCommit&) = delete;

    const QString& fichero() const { return fichero_; }

    // Written and locked under a name of its own, then renamed: the marker
    // is never found unlocked while its process lives.
    void pon() {
        if (fichero_.isEmpty()) return;
        suelta();
        const QByteArray nueva = QFile::encodeName(fichero_ + "." + QString::number(::getpid()));
        const int fd = ::open(nueva.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const QByteArray pid = QByteArray::number(qint64(::getpid()));
        if (::flock(fd, LOCK_EX) != 0 || ::write(fd, pid.constData(), size_t(pid.size())) != pid.size() ||
            std::rename(nueva.constData(), QFile::encodeName(fichero_).constData()) != 0) {
            ::close(fd);
            ::unlink(nueva.constData());
            return;
        }
        fd_ = fd;
    }
    // Removed before its lock goes: a marker found unlocked and still there
    // was left by a process that is gone.
    void quita() {
        if (fichero_.isEmpty()) return;
        QFile::remove(fichero_);
        suelta();
    }

    bool dejadaPorOtroMuerto() const {
        if (fichero_.isEmpty()) return false;
        const int fd = ::open(QFile::encodeName(fichero_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool muerto;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            struct stat st {};
            muerto = ::fstat(fd, &st) == 0 && st.st_nlink > 0;  // not removed by its process meanwhile
        } else {
            muerto = errno != EWOULDBLOCK && procesoIdoSegunPid(fd);  // a file system without locks
        }
        ::close(fd);
        return muerto;
    }

private:
    void suelta() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // The id written in the marker is gone (an empty file: it died writing it).
    static bool procesoIdoSegunPid(int fd) {
        char texto[32] = {};
        const ssize_t n = ::read(fd, texto, sizeof texto - 1);
        bool ok = false;
        const qint64 pid = QByteArray(texto, n > 0 ? int(n) : 0).trimmed().toLongLong(&ok);
        if (!ok || pid <= 0) return true;
        if (pid == qint64(::getpid())) return false;
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }

    QString fichero_;
    int fd_ = -1;  // the marker this process holds locked
};

// The commit of data definition, marked while it runs.
template <typename F>
void marcado(MarcaCommit& marca, F&& commit) {
    marca.pon();
    commit();
    marca.quita();
}

// A commit of the embedded engine cut by the death of its process: the
// file goes through the engine's backup and restore, which leaves out
// whatever the dead commit had registered, and the restored file takes the
// old one's place. While another attachment has the file open it cannot be
// done, and the upgrade stops with the marker kept (the next start tries
// again).
void reparaCommitCortado(db::Connection& conn, MarcaCommit& marca, UpgradeReport& report) {
    if (!marca.dejadaPorOtroMuerto()) return;
    const QString fichero = conn.params().database;
    const qint64 otras =
        db::Query::scalar(conn,
                          "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                          "AND MON$SYSTEM_FLAG = 0")
            .asInt();
    // Going on would leave the damage for good (the next commit takes the
    // marker's place), and report an upgrade done on other objects.
    if (otras > 0)
        throw db::Error(QStringLiteral("La última actualización de %1 se cortó al confirmar un paso y hay que "
                                       "repararla antes de seguir, pero hay otras conexiones abiertas a la base de "
                                       "datos: cierre los demás programas y vuelva a empezar")
                            .arg(fichero));
    const QString copia = fichero + ".reparacion.fbk", nueva = fichero + ".reparada";
    QFile::remove(copia);
    QFile::remove(nueva);
    conn.close();
    try {
        db::Services svc(conn.params());
        svc.backup(fichero, copia);
        svc.restore(copia, nueva);
        QFile::setPermissions(nueva, QFile::permissions(fichero));
        // One rename: the file is never missing, whenever this is cut.
        if (std::rename(QFile::encodeName(nueva).constData(), QFile::encodeName(fichero).constData()) != 0)
            throw db::Error(QStringLiteral("No se puede sustituir %1 por su copia reparada %2").arg(fichero, nueva));
    } catch (...) {
        QFile::remove(copia);
        QFile::remove(nueva);
        conn.open();
        throw;
    }
    QFile::remove(copia);
    marca.quita();
    conn.open();
    report.mended = QStringLiteral(
                        "La última actualización de %1 se cortó al confirmar un paso: la base de datos se ha "
                        "reparado con una copia y restauración del motor antes de seguir")
                        .arg(fichero);
    qWarning().noquote() << report.mended;
}

// Another workstation moved the version while this one was between two
// steps: it is upgrading now; this run waits for it and goes on after it.
struct TakenOver {};

// The commit of a step's work failed (its deferred data definition, such as
// a unique index over repeated values): that work is still uncommitted.
struct CommitFailed {
    db::Error error;
};

// Holds a lock on the VERSION row for the whole upgrade, in a transaction of
// its own, which also carries the steps' statements: a step's work and its
// version update are committed together (commit retaining), then the row is
// locked again; whoever got the row in that moment and saw the version move
// gives it back.
class VersionLock {
public:
    VersionLock(db::Connection& conn, MarcaCommit& marca, std::function<void()> antesDeConfirmar,
                std::function<void()> alConfirmar)
        : conn_(conn),
          tra_(conn, db::TransactionOptions{db::Isolation::ReadCommitted, false, true, 0, false, false}),
          marca_(marca),
          antesDeConfirmar_(std::move(antesDeConfirmar)),
          alConfirmar_(std::move(alConfirmar)) {}
    ~VersionLock() {
        try {
            if (tra_.isActive()) tra_.rollback();
        } catch (...) {
        }
    }

    db::Transaction& transaction() { return tra_; }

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
                    version_ = before;
                    return before;
                }
            } catch (const db::Error& e) {
                // The holder committed a step's version while this one waited.
                if (!e.isLockConflict()) throw;
            }
            tra_.rollback();
        }
    }

    // Commits what the transaction holds, with the version.
    void store(int version) {
        db::Query::exec(conn_, "UPDATE VERSION SET VERSION = :V", {{"V", version}}, &tra_);
        commit(version);
    }
    // Commits what the transaction holds; the version stays.
    void commit() { commit(version_); }

    // Undoes what the transaction holds since its last commit and takes the
    // row again.
    void undo() {
        tra_.rollback();
        tra_.start();
        relock(version_);
    }

    void release() {
        if (tra_.isActive()) tra_.rollback();
        mark(false);
    }

private:
    static constexpr const char* kMarca = "BRENVO_ACTUALIZANDO";

    void commit(int version) {
        try {
            marcado(marca_, [this] {
                if (antesDeConfirmar_) antesDeConfirmar_();
                tra_.commitRetaining();
                if (alConfirmar_) alConfirmar_();
            });
        } catch (const db::Error& e) {
            marca_.quita();
            throw CommitFailed{e};
        }
        relock(version);
    }

    void relock(int version) {
        try {
            lockRow();
        } catch (const db::Error& e) {
            if (e.isLockConflict()) throw TakenOver{};
            throw;
        }
        if (readVersion(conn_, &tra_) != version) throw TakenOver{};
        version_ = version;
    }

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
    MarcaCommit& marca_;
    std::function<void()> antesDeConfirmar_;
    std::function<void()> alConfirmar_;
    int version_ = 0;  // what VERSION holds as far as this run knows
};

void ensureVersionTable(db::Connection& conn, MarcaCommit& marca) {
    try {
        if (TablaExiste(conn, "VERSION")) return;
        marcado(marca, [&] {
            conn.execute(
                "EXECUTE BLOCK AS\n"
                "BEGIN\n"
                "  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSION')) THEN\n"
                "    EXECUTE STATEMENT 'CREATE TABLE VERSION ( VERSION INTEGER )';\n"
                "END");
        });
    } catch (const db::Error&) {
        marca.quita();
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
                conn.execute(
                    "DELETE FROM VERSION WHERE RDB$DB_KEY <> "
                    "(SELECT FIRST 1 RDB$DB_KEY FROM VERSION ORDER BY RDB$DB_KEY)");
            } catch (const db::Error& e) {
                // The other workstation is deleting the same extra row.
                if (!e.isLockConflict()) throw;
            }
        }
    }
    return readVersion(conn);
}

// Runs a step's statements in the lock's transaction, so that a step cut
// short anywhere (a kill, a lost connection) leaves nothing behind and runs
// again whole at the next start. A failing statement undoes only itself, as
// when each statement was committed alone: what ran before it stays, and is
// committed when the step ends under skip, ignore or notice; a stop failure
// rolls the whole step back. A step whose later statements use what its
// earlier ones made commits in between ("commit" directive), and the part
// already committed is skipped on a new start by the directive's guard.
// When the step's commit itself fails (data definition is checked only
// then), the step runs again with each statement committed alone, so the
// policy meets the failing statement as before.
class Runner {
public:
    Runner(db::Connection& conn, VersionLock& lock, UpgradeReport& report)
        : conn_(conn), lock_(lock), report_(report) {}

    void run(const Step& step) {
        if (!step.unlessTable.isEmpty() && TablaExiste(conn_, step.unlessTable)) {
            lock_.store(step.number);
            return;
        }
        try {
            runBlocks(step, false);
            if (pending_) commit();
        } catch (const CommitFailed& f) {
            lock_.undo();
            pending_ = false;
            if (step.policy == Policy::Stop || step.policy == Policy::VersionOnly) throw f.error;
            runBlocks(step, true);
        }
    }

private:
    void runBlocks(const Step& step, bool eachAlone) {
        for (const Block& block : step.blocks) {
            if (!block.isProtected) {
                runStatements(block.statements, eachAlone);
                continue;
            }
            try {
                runStatements(block.statements, eachAlone);
            } catch (const db::Error& e) {
                report_.passedOver.push_back({step.number, e.message()});
                if (!block.notice.isEmpty()) notify(block.notice);
            }
        }
    }

    // Statements up to a commit directive form a part; a part whose guard
    // finds its work done is skipped.
    void runStatements(const std::vector<Statement>& statements, bool eachAlone) {
        size_t i = 0;
        while (i < statements.size()) {
            size_t end = i;
            while (end < statements.size() && statements[end].kind != Statement::Kind::Commit) ++end;
            const bool done = end < statements.size() && guardHolds(statements[end]);
            for (size_t k = i; k < end && !done; ++k) {
                execute(statements[k]);
                if (eachAlone && pending_) commitAlone();
            }
            if (end < statements.size() && !done && pending_) commit();
            i = end + 1;
        }
    }

    void commit() {
        lock_.commit();
        pending_ = false;
    }
    // A statement committed alone that fails at its commit fails like the
    // statement itself.
    void commitAlone() {
        try {
            commit();
        } catch (const CommitFailed& f) {
            lock_.undo();
            pending_ = false;
            throw f.error;
        }
    }

    bool guardHolds(const Statement& s) {
        if (s.unlessTable.isEmpty()) return false;
        if (s.unlessColumn.isEmpty()) return TablaExiste(conn_, s.unlessTable);
        return TablaExiste(conn_, s.unlessTable) && CampoExiste(conn_, s.unlessTable, s.unlessColumn);
    }

    void execute(const Statement& s) {
        if (!s.unlessColumn.isEmpty() && CampoExiste(conn_, s.unlessTable, s.unlessColumn)) return;
        switch (s.kind) {
        case Statement::Kind::Sql:
            pending_ = true;
            db::Query::exec(conn_, s.text, {}, &lock_.transaction());
            break;
        case Statement::Kind::Version:
            lock_.store(s.version);
            pending_ = false;
            break;
        case Statement::Kind::Code:
            pending_ = true;
            runCodeStep(conn_, lock_.transaction(), s.text);
            break;
        case Statement::Kind::Commit: break;
        }
    }

    db::Connection& conn_;
    VersionLock& lock_;
    UpgradeReport& report_;
    bool pending_ = false;  // statements since the last commit
};

}  // namespace

void setNoticeHook(NoticeHook hook) { noticeHook() = std::move(hook); }

bool stepChosen(int step, int versionFound) { return step == 10 ? versionFound <= 10 : versionFound < step; }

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
    MarcaCommit marca(conn);
    reparaCommitCortado(conn, marca, report);
    ensureVersionTable(conn, marca);
    // Nothing to do at most starts: the row is not locked for it (the lock's
    // write, the look for another upgrade and the rollback cost more than the
    // rest of the check). A version still short of a step goes the locked way.
    const int alEmpezar = versionAtStart(conn);
    if (std::none_of(all.begin(), all.end(), [&](const Step& step) {
            return step.number <= options.lastStep && stepChosen(step.number, alEmpezar);
        })) {
        report.versionFound = report.versionStored = alEmpezar;
        return report;
    }
    int enCurso = 0;  // the step being run
    VersionLock lock(
        conn, marca,
        [&] {
            if (options.onCommit) options.onCommit(enCurso);
        },
        [&] {
            if (options.onCommitted) options.onCommitted(enCurso);
        });
    report.versionFound = lock.acquire();
    int found = report.versionFound;
    Runner runner(conn, lock, report);
    try {
        for (;;) {
            std::vector<const Step*> chosen;
            for (const Step& step : all) {
                if (step.number > options.lastStep) break;
                if (stepChosen(step.number, found)) chosen.push_back(&step);
            }
            try {
                for (const Step* step : chosen) {
                    if (options.onStep) options.onStep(step->number, int(report.stepsRun.size()), int(chosen.size()));
                    report.stepsRun.push_back(step->number);
                    enCurso = step->number;
                    runner.run(*step);
                }
                break;
            } catch (const TakenOver&) {
                // Another workstation took the row between two steps (the
                // last one is committed): wait for it, then go on from the
                // version it leaves, so this start still ends upgraded.
                lock.release();
                found = lock.acquire();
            }
        }
    } catch (...) {
        lock.release();
        throw;
    }
    lock.release();
    report.versionStored = readVersion(conn);
    return report;
}

}  // namespace schema
