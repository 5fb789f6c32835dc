#pragma once
// Schema upgrade of the main program: brings the database from the version
// stored in table VERSION up to kVersionActual, one step at a time. Each step
// is a fixed list of statements kept as data (steps/step_NN.sql) and run by
// one driver under the step's error policy.

#include <QString>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace schema {

constexpr int kVersionActual = 78;

// Plain notice of a "notice" step ("Problema creando Tabla PLANNER"). The
// start-up connects it to the window kit's messages; without a hook the
// text goes to the warning log.
using NoticeHook = std::function<void(const QString& text)>;
void setNoticeHook(NoticeHook hook);

struct UpgradeReport {
    int versionFound = 0;       // the version the steps were chosen by
    std::vector<int> stepsRun;  // chosen steps, in order (also those that failed under skip or ignore)
    int versionStored = 0;      // what VERSION holds at the end
    struct Failure {
        int step;
        QString message;  // the database's message
    };
    std::vector<Failure> passedOver;  // failures that skip, ignore and notice passed over
    // What the upgrade mended before its steps (a file upgraded by the
    // embedded engine whose last upgrade died while committing); empty
    // when nothing was mended.
    QString mended;
};

// The driver. `conn` is open as the database administrator.
// On the embedded engine a process that dies while a commit makes its data
// definition can leave pages the engine registered outside the transaction
// (a new table's index root, which the next table of that number inherits:
// "cannot create index" at every later start). Each commit is therefore
// marked by a file beside the database, "<file>.actualizando", holding the
// process id and locked by that process while the commit runs; finding it
// unlocked, left by a process that died, the upgrade first mends the file
// with the engine's backup and restore (the restored file takes the old
// one's place), with `conn` closed meanwhile and reopened, and says so in
// `UpgradeReport::mended` and the warning log; while other attachments keep
// it from mending, it throws db::Error and keeps the marker. Each step's
// statements and its version update are committed together, so a step cut
// short leaves nothing behind. A failing statement of a "stop" step ends the
// upgrade with its db::Error; the version stays that of the last step that
// completed.
//
// Two workstations starting at once: the second waits on the lock of the
// VERSION row until the first is done and then finds nothing to do.
struct UpgradeOptions {
    int lastStep = kVersionActual;  // later steps are not run (tests, tools)
    // Before each chosen step: its number, how many chosen steps come
    // before it and how many are chosen in all (a progress window's text).
    std::function<void(int step, int done, int total)> onStep;
    // Right before each commit of a step's work (tools and tests that cut
    // the upgrade there).
    std::function<void(int step)> onCommit;
    // Right after the engine returns from that commit, with the commit still
    // marked (the same tools: a kill as the commit ends).
    std::function<void(int step)> onCommitted;
};
UpgradeReport UpdateDatabase(db::Connection& conn, const UpgradeOptions& options = {});

// Whether the database holds a relation of that name.
bool TablaExiste(db::Connection& conn, const QString& tabla);
// Whether a column of that name is among the result columns of the table.
bool CampoExiste(db::Connection& conn, const QString& tabla, const QString& campo);

// Step 10 runs while the version found is 10 or lower; every other step
// while the version found is lower than its number.
bool stepChosen(int step, int versionFound);

// The step catalogue as parsed from the step files.
enum class Policy { Stop, Skip, Ignore, Notice, VersionOnly };

struct Statement {
    // Commit: what the step did so far is committed here; on a new start that
    // part is skipped when unlessTable (with unlessColumn, when given) exists.
    enum class Kind { Sql, Version, Code, Commit };
    Kind kind = Kind::Sql;
    QString text;         // SQL, or the code name ("cash-movements", "last-modification")
    int version = 0;      // Kind::Version
    QString unlessTable;  // run only when this table lacks unlessColumn
    QString unlessColumn;
};

struct Block {
    bool isProtected = false;  // a failure ends the block silently
    QString notice;            // shown when the protected block fails
    std::vector<Statement> statements;
};

struct Step {
    int number = 0;
    Policy policy = Policy::Stop;
    QString unlessTable;  // when this table exists, only the version is stored
    std::vector<Block> blocks;
};

// Parses one step file; throws std::runtime_error on a malformed one.
Step parseStep(int number, const QString& text);
// All 71 steps in ascending order.
const std::vector<Step>& steps();

}  // namespace schema
