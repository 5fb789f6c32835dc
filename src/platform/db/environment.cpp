#include "platform/db/environment.h"

#include "platform/db/firebird.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace db {

QString prepareEnvironment(const QString& programDir) {
    if (const char* set = std::getenv("FIREBIRD"); set && *set) return QString::fromLocal8Bit(set);
    QStringList candidates;
    if (!programDir.isEmpty()) candidates << QDir(programDir).filePath("firebird");
#ifdef BRENVO_FIREBIRD_ROOT
    candidates << QStringLiteral(BRENVO_FIREBIRD_ROOT);
#endif
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c + "/firebird.conf")) {
            QString root = QFileInfo(c).absoluteFilePath();
            setenv("FIREBIRD", root.toLocal8Bit().constData(), 1);
            return root;
        }
    }
    return {};
}

void startClient() {
    // Any call through the dispatcher sets the library up; this one changes
    // nothing (no key callback is the default).
    fb::Status st;
    try {
        fb::provider()->setDbCryptCallback(&st, nullptr);
    } catch (const Firebird::FbException&) {
    }
}

}  // namespace db
