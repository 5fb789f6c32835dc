// brenvo-upgrade FICHERO: brings a database to the current schema version
// with the main program's own upgrade, without windows. FICHERO is a file
// for the embedded engine, or SERVIDOR[/PUERTO]:FICHERO for a server (the
// administrator's password in ISC_PASSWORD). Notices, and a line before
// each step, go to standard error.
//
// BRENVO_UPGRADE_CORTE=PASO[:MICROSEGUNDOS] kills the tool itself at the
// first commit of that step, at once or that long after the commit began
// (the tests of an upgrade cut short).

#include "core/schema/upgrade.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <functional>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

// The kill point of BRENVO_UPGRADE_CORTE, armed at the first commit of its step.
std::function<void(int)> cortePedido() {
    const QString corte = qEnvironmentVariable("BRENVO_UPGRADE_CORTE");
    if (corte.isEmpty()) return {};
    const int paso = corte.section(':', 0, 0).toInt();
    const long espera = corte.section(':', 1, 1).toLong();
    return [paso, espera](int enCurso) {
        if (enCurso != paso) return;
        if (espera <= 0) ::kill(::getpid(), SIGKILL);
        std::thread([espera] {
            ::usleep(useconds_t(espera));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    };
}

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args[0].startsWith('-')) {
        err << "uso: brenvo-upgrade FICHERO\n";
        return 2;
    }
    db::ConnectionParams p;
    p.user = "SYSDBA";
    const QString target = args[0];
    const int colon = target.indexOf(':');
    if (QFileInfo::exists(target) || colon <= 1) {
        if (!QFileInfo::exists(target)) {
            err << "brenvo-upgrade: no existe la base de datos " << target << "\n";
            return 1;
        }
        p.database = QFileInfo(target).absoluteFilePath();
    } else {
        const QString server = target.left(colon);
        p.server = server.section('/', 0, 0);
        p.port = server.section('/', 1, 1).toInt();
        p.database = target.mid(colon + 1);
        p.password = qEnvironmentVariable("ISC_PASSWORD");
    }
    schema::setNoticeHook([&err](const QString& text) { err << text << "\n" << Qt::flush; });
    try {
        db::Connection conn(p);
        conn.open();
        schema::UpgradeOptions o;
        o.onStep = [&err](int paso, int hechos, int total) {
            err << QStringLiteral("Actualizando la base de datos a la versión %1 (paso %2 de %3)")
                       .arg(paso)
                       .arg(hechos + 1)
                       .arg(total)
                << "\n"
                << Qt::flush;
        };
        o.onCommit = cortePedido();
        const schema::UpgradeReport r = schema::UpdateDatabase(conn, o);
        conn.close();
        QTextStream(stdout) << "Versión encontrada " << r.versionFound << ", " << r.stepsRun.size()
                            << " pasos, versión " << r.versionStored << "\n";
        if (r.versionStored < schema::kVersionActual) {
            err << "brenvo-upgrade: la base de datos quedó en la versión " << r.versionStored << "\n";
            return 1;
        }
    } catch (const db::Error& e) {
        err << "brenvo-upgrade: " << e.message() << "\n";
        if (!e.statement().isEmpty()) err << "  en: " << e.statement().section(QChar('\n'), 0, 0) << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "brenvo-upgrade: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
