// The backup program's services calls alone, for bench/backup/run:
//   bench_backup nbackup DATABASE FILE     level-0 nbackup through the services manager
//   bench_backup nrestore DATABASE FILE    restore of that file into a new DATABASE

#include "platform/db/environment.h"
#include "platform/db/error.h"
#include "platform/db/services.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "uso: bench_backup nbackup|nrestore BASE FICHERO\n");
        return 2;
    }
    db::Services svc(db::ConnectionParams{});
    try {
        if (a[1] == "nbackup") svc.nbackup(a[2], a[3]);
        else svc.nrestore(a[2], {a[3]});
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
