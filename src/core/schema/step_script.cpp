/*
 * Turns the step scripts built into the program into Step values: policy, guards and blocks of
 * statements. parseStep first reads the lines into one flat list, noting which ranges were written
 * as blocks, and then groups that list as the policy asks. Anything it doesn't recognise, or a
 * script that doesn't end by storing its own version, throws through malformed. steps() parses
 * them all on first use and keeps the result for the run.
 */
#include "core/schema/upgrade.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

// Outside any namespace because Q_INIT_RESOURCE declares a function that must be found in the
// global one.
static void initStepResources() { Q_INIT_RESOURCE(schema_steps); }

namespace schema {

namespace {

[[noreturn]] void malformed(int number, const QString& why) {
    throw std::runtime_error(QString("Paso %1 del esquema mal formado: %2").arg(number).arg(why).toStdString());
}

Policy policyNamed(int number, const QString& name) {
    if (name == "stop") return Policy::Stop;
    if (name == "skip") return Policy::Skip;
    if (name == "ignore") return Policy::Ignore;
    if (name == "notice") return Policy::Notice;
    if (name == "version") return Policy::VersionOnly;
    malformed(number, "política desconocida " + name);
}

}  // namespace

// Format: statements end with a line ending in "^"; "--@" lines are
// directives (policy, block/end, notice, unless-table, unless-column,
// code, commit); other "--" lines between statements are comments.
Step parseStep(int number, const QString& text) {
    // Matches the whole statement in any case, as in "update version set version = 54"; with a
    // WHERE clause it would count as an ordinary statement.
    static const QRegularExpression versionRe(R"(^\s*UPDATE\s+VERSION\s+SET\s+VERSION\s*=\s*(\d+)\s*$)",
                                              QRegularExpression::CaseInsensitiveOption);
    Step step;
    step.number = number;
    bool havePolicy = false;
    bool inBlock = false;
    QString pendingNotice;
    Statement pending;    // directives waiting for the next statement
    QStringList current;  // lines of the statement being read
    std::vector<Statement> flat;
    // Half-open ranges, first index to one past the last; `notices` has one entry for each, in the
    // same order.
    std::vector<std::pair<int, int>> explicitBlocks;  // ranges of `flat`
    std::vector<QString> notices;
    int blockStart = -1;

    // Hands the waiting unless-column guard to this statement and clears it, so a guard covers one
    // statement only.
    auto add = [&](Statement s) {
        s.unlessTable = pending.unlessTable;
        s.unlessColumn = pending.unlessColumn;
        pending = {};
        flat.push_back(std::move(s));
    };
    const QStringList lines = text.split('\n');
    for (const QString& raw : lines) {
        QString line = raw;
        if (line.endsWith('\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        // Directives count only between statements; inside one, a "--@" line is part of its text.
        if (current.isEmpty() && trimmed.startsWith("--@")) {
            const QStringList w = trimmed.mid(3).trimmed().split(' ', Qt::SkipEmptyParts);
            if (w.isEmpty()) malformed(number, "directiva vacía");
            const QString d = w[0];
            if (d == "policy" && w.size() == 2) {
                step.policy = policyNamed(number, w[1]);
                havePolicy = true;
            } else if (d == "block" && w.size() == 1) {
                if (inBlock) malformed(number, "bloque dentro de otro");
                inBlock = true;
                blockStart = int(flat.size());
                // A notice belongs to the next block opened after it, and is cleared so that later
                // blocks don't repeat it.
                notices.push_back(pendingNotice);
                pendingNotice.clear();
            } else if (d == "end" && w.size() == 1) {
                if (!inBlock) malformed(number, "fin de bloque sin bloque");
                inBlock = false;
                explicitBlocks.push_back({blockStart, int(flat.size())});
            } else if (d == "notice" && w.size() > 1) {
                pendingNotice = trimmed.mid(trimmed.indexOf("notice") + 6).trimmed();
            } else if (d == "unless-table" && w.size() == 2) {
                step.unlessTable = w[1];
            } else if (d == "unless-column" && w.size() == 3) {
                pending.unlessTable = w[1];
                pending.unlessColumn = w[2];
            } else if (d == "commit" && (w.size() == 2 || w.size() == 3)) {
                // A commit names its own table and column and doesn't go through `add`, so a guard
                // already waiting stays for the statement after it.
                Statement s;
                s.kind = Statement::Kind::Commit;
                s.unlessTable = w[1];
                if (w.size() == 3) s.unlessColumn = w[2];
                flat.push_back(std::move(s));
            } else if (d == "code" && w.size() == 2) {
                Statement s;
                s.kind = Statement::Kind::Code;
                s.text = w[1];
                add(s);
            } else {
                malformed(number, "directiva desconocida " + trimmed);
            }
            continue;
        }
        // Inside a statement, blank and comment lines are kept, since they may belong to a trigger
        // body.
        if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith("--"))) continue;
        if (trimmed.endsWith('^')) {
            QString last = line;
            // Cuts the terminator and any blanks after it. Semicolons don't end a statement, so a
            // trigger body can hold them.
            last.truncate(last.lastIndexOf('^'));
            current << last;
            Statement s;
            s.text = current.join('\n').trimmed();
            current.clear();
            const auto m = versionRe.match(s.text);
            if (m.hasMatch()) {
                s.kind = Statement::Kind::Version;
                s.version = m.captured(1).toInt();
                // Catches a script copied from another step, which would leave the database marked
                // with the wrong version.
                if (s.version != number) malformed(number, "guarda otra versión");
            }
            add(s);
        } else {
            current << line;
        }
    }
    if (!havePolicy) malformed(number, "falta la política");
    if (inBlock) malformed(number, "bloque sin fin");
    if (!current.isEmpty()) malformed(number, "sentencia sin terminar");
    if (flat.empty() || flat.back().kind != Statement::Kind::Version)
        malformed(number, "la última sentencia no guarda la versión");

    switch (step.policy) {
    // These policies take the whole step as one block, protected only under Skip; written blocks
    // are refused.
    case Policy::Stop:
    case Policy::VersionOnly:
    case Policy::Skip: {
        if (!explicitBlocks.empty()) malformed(number, "bloques en un paso sin bloques");
        Block b;
        b.isProtected = step.policy == Policy::Skip;
        b.statements = flat;
        step.blocks.push_back(std::move(b));
        break;
    }
    case Policy::Ignore:
    case Policy::Notice: {
        // Explicit blocks as written; every other statement is a block of its own.
        size_t e = 0;
        // With five statements and a written block over 1 and 2, its range is (1, 3) and the
        // result is four blocks: 0, 1-2, 3 and 4. The ranges are in ascending order and never
        // overlap, since blocks can't nest, so a single index `e` is enough.
        for (int i = 0; i < int(flat.size());) {
            Block b;
            b.isProtected = true;
            if (e < explicitBlocks.size() && explicitBlocks[e].first == i) {
                b.notice = notices[e];
                b.statements.assign(flat.begin() + i, flat.begin() + explicitBlocks[e].second);
                i = explicitBlocks[e].second;
                ++e;
            } else {
                b.statements.push_back(flat[i]);
                ++i;
            }
            step.blocks.push_back(std::move(b));
        }
        break;
    }
    }
    return step;
}

const std::vector<Step>& steps() {
    // If a script is missing or malformed the exception leaves `all` unset, and the next call
    // starts over.
    static const std::vector<Step> all = [] {
        initStepResources();
        std::vector<Step> v;
        for (int n = 2; n <= kVersionActual; ++n) {
            // There are no steps 9 and 11; any other number without a script is an error.
            if (n == 9 || n == 11) continue;
            // The number is padded to two digits: 2 opens step_02.sql.
            QFile f(QString(":/schema/steps/step_%1.sql").arg(n, 2, 10, QChar('0')));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(("Falta el paso del esquema " + f.fileName()).toStdString());
            v.push_back(parseStep(n, QString::fromUtf8(f.readAll())));
        }
        return v;
    }();
    return all;
}

}  // namespace schema
