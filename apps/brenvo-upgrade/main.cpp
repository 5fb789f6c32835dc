// brenvo-upgrade FICHERO: brings a database to the current schema version
// with the main program's own upgrade, without windows. FICHERO is a file
// for the embedded engine, or SERVIDOR[/PUERTO]:FICHERO for a server (the
// administrator's password in ISC_PASSWORD). Notices, and a line before
// each step, go to standard error.
//
// For the tests of an upgrade cut short, on the embedded engine (loaded in
// this process, its writes to the database file go through the pwrite64
// below):
// BRENVO_UPGRADE_CORTE=PASO[/CONFIRMACION][:ESCRITURAS] kills the tool in
// that commit of that step (the first one unless told), once the engine has
// made that many writes to the database file in it: 0 (or none given) as
// the commit begins, before its first write; if the commit makes fewer, as
// it returns. Either way the kill lands inside the commit, at the same point
// whatever the machine's speed.
// BRENVO_UPGRADE_ESCRITURAS=1 prints, for every commit of a step, how many
// writes it made ("paso 47, confirmación 1: 31 escrituras").

#include "core/schema/upgrade.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What the engine writes to the database file while a commit runs.
struct Escrituras {
    std::atomic<bool> contando{false};
    std::atomic<long> hechas{0};
    std::atomic<long> matarEn{-1};  // writes let through before the kill; -1: no kill armed
    char fichero[PATH_MAX] = {};    // the database file, as /proc names it
};
Escrituras& escrituras() {
    static Escrituras e;
    return e;
}

void muere() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

bool esElFichero(int fd) {
    char enlace[64], ruta[PATH_MAX];
    std::snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(enlace, ruta, sizeof ruta - 1);
    if (n <= 0) return false;
    ruta[n] = 0;
    return std::strcmp(ruta, escrituras().fichero) == 0;
}

}  // namespace

// Every page the engine writes goes through here (the executable exports it,
// so the engine's library binds to it before the C library's).
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    using Real = ssize_t (*)(int, const void*, size_t, off64_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite64"));
    Escrituras& e = escrituras();
    if (e.contando.load() && esElFichero(fd)) {
        const long antes = e.hechas++;
        if (antes == e.matarEn.load()) muere();
    }
    return real(fd, buf, count, offset);
}

namespace {

// BRENVO_UPGRADE_CORTE and BRENVO_UPGRADE_ESCRITURAS on the commits of the steps.
struct Corte {
    int paso = 0;  // 0: no kill
    int confirmacion = 1;
    long escrituras = 0;
    bool informa = false;
    std::map<int, int> confirmaciones;  // per step, the commits begun
};

Corte cortePedido() {
    Corte c;
    c.informa = qEnvironmentVariableIntValue("BRENVO_UPGRADE_ESCRITURAS") != 0;
    const QString corte = qEnvironmentVariable("BRENVO_UPGRADE_CORTE");
    if (corte.isEmpty()) return c;
    const QString donde = corte.section(':', 0, 0);
    c.paso = donde.section('/', 0, 0).toInt();
    if (donde.contains('/')) c.confirmacion = donde.section('/', 1, 1).toInt();
    c.escrituras = corte.section(':', 1, 1).toLong();
    return c;
}

void cuenta(Corte& corte, const QString& database, schema::UpgradeOptions& o) {
    if (corte.paso == 0 && !corte.informa) return;
    // On a server the engine is elsewhere: no write is seen, and a kill with
    // writes asked for falls as the commit returns.
    const QByteArray ruta = QFile::encodeName(QFileInfo(database).canonicalFilePath());
    if (!ruta.isEmpty()) std::snprintf(escrituras().fichero, sizeof escrituras().fichero, "%s", ruta.constData());
    o.onCommit = [&corte](int paso) {
        Escrituras& e = escrituras();
        const int n = ++corte.confirmaciones[paso];
        e.hechas = 0;
        e.matarEn = -1;
        if (paso == corte.paso && n == corte.confirmacion) {
            if (corte.escrituras <= 0) muere();
            e.matarEn = corte.escrituras;
        }
        e.contando = true;
    };
    o.onCommitted = [&corte](int paso) {
        Escrituras& e = escrituras();
        e.contando = false;
        if (e.matarEn.load() >= 0) muere();
        if (corte.informa)
            QTextStream(stdout) << "paso " << paso << ", confirmación " << corte.confirmaciones[paso] << ": "
                                << e.hechas.load() << " escrituras\n";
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
        Corte corte = cortePedido();
        cuenta(corte, p.server.isEmpty() ? p.database : QString(), o);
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
