#pragma once
// Backup and restore through the Firebird services manager: the physical
// (nbackup) backup and its restore, and the shutdown that makes sure no one
// else has the database open. Paths are as the server sees them; an empty
// server means the embedded engine's own services manager.

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {

class Services {
public:
    using Progress = std::function<void(const QString& line)>;

    // server, port, user and password of `params` are used; its database is not.
    explicit Services(const ConnectionParams& params) : params_(params) {}

    // nbackup of `database` into `backupFile` (level 0: the whole database).
    void nbackup(const QString& database, const QString& backupFile, int level = 0, const Progress& progress = {});
    // Creates `database` from the files of an nbackup chain (level 0 first).
    void nrestore(const QString& database, const QStringList& backupFiles, const Progress& progress = {});
    // Full validation of every page and record, system tables included; the
    // database must not be open elsewhere. Throws db::Error with the
    // engine's summary when it finds anything wrong.
    void validate(const QString& database);
    // The logical backup (gbak) of `database` into `backupFile`, and the
    // restore of such a file into a new `database` (never over a file).
    void backup(const QString& database, const QString& backupFile);
    void restore(const QString& backupFile, const QString& database);
    // Full shutdown that fails at once while any other attachment remains.
    void shutdown(const QString& database);
    void bringOnline(const QString& database);

    QString serviceManager() const;

private:
    ConnectionParams params_;
};

}  // namespace db
