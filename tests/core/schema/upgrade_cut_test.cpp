// The upgrade tool on the embedded engine, killed inside the commit of each
// step in turn. The kill point is given to the tool itself as a count of the
// engine's writes to the database file within that commit, so every kill
// lands inside the commit, at the same write whatever the machine's speed:
// every next start mends the file, goes on, and ends at the current version
// with the objects of an upgrade never cut, leaving no commit marked.
// A commit cut at the wrong moment leaves what the engine registered outside
// the transaction (step 47's "cannot create index PK_PARAMETROS_PANEL" at
// every later start): the next start mends the file first.
#include "core/schema/schema_signature.h"
#include "core/schema/upgrade.h"
#include "support/database_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

class UpgradeCutTest : public test::DatabaseTest {
protected:
    UpgradeCutTest() : DatabaseTest("v1") {}
};

// A kill past a commit's last write: as the commit returns, the marker still there.
constexpr long kAlTerminar = 1L << 30;

struct Corte {
    Corte(int p, int k, long e) : paso(p), confirmacion(k), escrituras(e) {}
    int paso;
    int confirmacion;  // which commit of the step
    long escrituras;   // the engine's writes that commit makes before the kill
    // Filled by the run.
    QString fichero;
    bool cortado = false;
    int codigo = -1;  // of the next start
    QString errores;
};

// The workers of the run: no more than the suite's job limit (scripts/test
// passes it as BRENVO_TEST_JOBS; ctest's own CTEST_PARALLEL_LEVEL else), nor
// than the slots ctest keeps for this test (PROCESSORS in its CMakeLists).
int trabajadores() {
    int limite = QThread::idealThreadCount();
    for (const char* nombre : {"BRENVO_TEST_JOBS", "CTEST_PARALLEL_LEVEL"}) {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue(nombre, &ok);
        if (ok && n > 0) {
            limite = n;
            break;
        }
    }
    return std::clamp(limite, 1, 4);
}

// The writes each commit of each step makes, as the tool tells them in a run
// never cut: {step, commit} -> writes.
std::map<std::pair<int, int>, long> escriturasPorConfirmacion(const QString& out) {
    std::map<std::pair<int, int>, long> n;
    const QRegularExpression linea(QStringLiteral("paso (\\d+), confirmación (\\d+): (\\d+) escrituras"));
    for (auto it = linea.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        n[{m.captured(1).toInt(), m.captured(2).toInt()}] = m.captured(3).toLong();
    }
    return n;
}

QString herramienta() { return QDir(QCoreApplication::applicationDirPath()).filePath("brenvo-upgrade"); }

// The writes of each commit of the tool run whole on a copy of `desde`.
std::map<std::pair<int, int>, long> cuentaEscrituras(const QString& desde, const QString& copia) {
    if (!QFile::copy(desde, copia)) return {};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRENVO_UPGRADE_ESCRITURAS", "1");
    QProcess todo;
    todo.setProcessEnvironment(env);
    todo.start(herramienta(), {copia});
    if (!todo.waitForFinished(300000) || todo.exitCode() != 0) return {};
    return escriturasPorConfirmacion(QString::fromUtf8(todo.readAllStandardOutput()));
}

// The cut on a copy of `desde`, then the next start; `entreMedias` runs
// between the two (what else befalls the file meanwhile).
void corta(Corte& c, const QString& desde, const std::function<void(const QString& fichero)>& entreMedias = {}) {
    if (!QFile::copy(desde, c.fichero)) return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRENVO_UPGRADE_CORTE", QString("%1/%2:%3").arg(c.paso).arg(c.confirmacion).arg(c.escrituras));
    QProcess cortada;
    cortada.setProcessEnvironment(env);
    cortada.start(herramienta(), {c.fichero});
    cortada.waitForFinished(300000);
    c.cortado = cortada.exitStatus() == QProcess::CrashExit;
    if (entreMedias) entreMedias(c.fichero);
    QProcess siguienteArranque;
    siguienteArranque.start(herramienta(), {c.fichero});
    siguienteArranque.waitForFinished(300000);
    c.codigo = siguienteArranque.exitStatus() == QProcess::NormalExit ? siguienteArranque.exitCode() : -1;
    c.errores = QString::fromUtf8(siguienteArranque.readAllStandardError());
}

// What holds after every cut inside a commit.
void compruebaCorte(const Corte& c, const QStringList& esperado) {
    SCOPED_TRACE(
        QString("paso %1, confirmación %2, %3")
            .arg(c.paso)
            .arg(c.confirmacion)
            .arg(c.escrituras == kAlTerminar ? QString("al terminar") : QString("tras %1 escrituras").arg(c.escrituras))
            .toStdString());
    EXPECT_TRUE(c.cortado);
    ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
    // The kill fell inside a marked commit: the next start mends first.
    EXPECT_TRUE(c.errores.contains("se ha reparado")) << c.errores.toStdString();
    EXPECT_FALSE(QFileInfo::exists(c.fichero + ".actualizando"));
    db::Connection cc(test::paramsFor(c.fichero));
    cc.open();
    EXPECT_EQ(test::schemaSignature(cc), esperado);
    cc.close();
}

TEST_F(UpgradeCutTest, KilledInTheCommitOfAnyStepTheNextStartFinishesAlike) {
    if (test::useServer()) GTEST_SKIP() << "un servidor sobrevive al cliente muerto y deshace lo suyo";
    ASSERT_TRUE(QFileInfo::exists(herramienta()));

    // The upgrade never cut, with the file as it was before each step.
    std::vector<int> pasos;
    for (int n = 2; n <= schema::kVersionActual; ++n)
        if (n != 9 && n != 11) pasos.push_back(n);
    std::map<int, QString> antes;
    for (int paso : pasos) {
        antes[paso] = tempPath(QString("antes-%1.fdb").arg(paso));
        conn().close();
        ASSERT_TRUE(QFile::copy(databaseFile(), antes[paso]));
        conn().open();
        DB_ASSERT_NO_THROW(schema::UpdateDatabase(
            conn(), schema::UpgradeOptions{.lastStep = paso, .onStep = {}, .onCommit = {}, .onCommitted = {}}));
    }
    const QStringList esperado = test::schemaSignature(conn());
    ASSERT_TRUE(esperado.contains(QString("R VERSION %1").arg(schema::kVersionActual)));
    conn().close();

    // How many writes each commit makes, from the tool run whole.
    const auto escrituras = cuentaEscrituras(antes[pasos.front()], tempPath("entero.fdb"));
    for (int paso : pasos) ASSERT_TRUE(escrituras.count({paso, 1})) << "paso " << paso;

    // Every commit of every step: as it begins, at its middle write and as it
    // returns; the last steps,
    // where a cut was once left marked, and step 47, where the index was
    // left behind, at more of their writes.
    std::vector<Corte> cortes;
    for (const auto& [donde, n] : escrituras) {
        const auto [paso, confirmacion] = donde;
        std::set<long> en{0, n / 2, kAlTerminar};
        if (paso == 47 || paso >= 60)
            for (long e : {1L, n / 4, 3 * n / 4, n - 1}) en.insert(std::clamp(e, 0L, n));
        for (long e : en) cortes.emplace_back(paso, confirmacion, e);
    }

    std::atomic<size_t> siguiente{0};
    auto trabaja = [&] {
        for (size_t i; (i = siguiente++) < cortes.size();) {
            Corte& c = cortes[i];
            c.fichero = tempPath(QString("cortado-%1-%2-%3.fdb").arg(c.paso).arg(c.confirmacion).arg(c.escrituras));
            corta(c, antes[c.paso]);
        }
    };
    std::vector<std::thread> hilos;
    for (int i = 0; i < trabajadores(); ++i) hilos.emplace_back(trabaja);
    for (std::thread& h : hilos) h.join();

    for (const Corte& c : cortes) {
        compruebaCorte(c, esperado);
        QFile::remove(c.fichero);
    }
    std::cout << cortes.size() << " cortes en " << escrituras.size() << " confirmaciones\n";
}

}  // namespace

namespace {

// The dead tool's process id, taken since by a live process (a busy machine
// goes round its ids within seconds): the marker it left still reads as a
// commit cut, mended by the next start, also when that commit was the
// upgrade's last one (nothing left to run after it).
TEST_F(UpgradeCutTest, KilledInACommitWhoseProcessIdWasTakenSinceTheNextStartStillMends) {
    if (test::useServer()) GTEST_SKIP() << "un servidor sobrevive al cliente muerto y deshace lo suyo";
    ASSERT_TRUE(QFileInfo::exists(herramienta()));
    std::map<int, QString> antes;
    for (int paso : {69, schema::kVersionActual}) {
        antes[paso] = tempPath(QString("antes-%1.fdb").arg(paso));
        DB_ASSERT_NO_THROW(schema::UpdateDatabase(
            conn(), schema::UpgradeOptions{.lastStep = paso - 1, .onStep = {}, .onCommit = {}, .onCommitted = {}}));
        conn().close();
        ASSERT_TRUE(QFile::copy(databaseFile(), antes[paso]));
        conn().open();
    }
    DB_ASSERT_NO_THROW(schema::UpdateDatabase(conn()));
    const QStringList esperado = test::schemaSignature(conn());
    conn().close();
    const auto escrituras = cuentaEscrituras(antes[69], tempPath("entero.fdb"));
    ASSERT_TRUE(escrituras.count({69, 1}) && escrituras.count({schema::kVersionActual, 1}));

    QProcess vivo;
    vivo.start("sleep", {"600"});
    ASSERT_TRUE(vivo.waitForStarted());
    const QByteArray pidVivo = QByteArray::number(vivo.processId());
    for (int paso : {69, schema::kVersionActual}) {
        const long n = escrituras.at({paso, 1});
        for (long e : {0L, n / 2, kAlTerminar}) {
            Corte c(paso, 1, e);
            c.fichero = tempPath(QString("cortado-%1-%2.fdb").arg(paso).arg(e));
            corta(c, antes[paso], [&](const QString& fichero) {
                QFile marca(fichero + ".actualizando");
                if (marca.open(QIODevice::WriteOnly | QIODevice::Truncate)) marca.write(pidVivo);
            });
            compruebaCorte(c, esperado);
        }
    }
    vivo.kill();
    vivo.waitForFinished();
}

// A commit cut while another program has the file open: the next start
// cannot mend it, so it says so and stops, keeping the marker (going on
// would commit over it and leave the damage for good); once alone, a start
// mends it and ends alike.
TEST_F(UpgradeCutTest, KilledInACommitTheNextStartWithOthersAttachedStopsAndALaterOneMends) {
    if (test::useServer()) GTEST_SKIP() << "un servidor sobrevive al cliente muerto y deshace lo suyo";
    ASSERT_TRUE(QFileInfo::exists(herramienta()));
    const QString antes = tempPath("antes-69.fdb");
    DB_ASSERT_NO_THROW(schema::UpdateDatabase(
        conn(), schema::UpgradeOptions{.lastStep = 68, .onStep = {}, .onCommit = {}, .onCommitted = {}}));
    conn().close();
    ASSERT_TRUE(QFile::copy(databaseFile(), antes));
    conn().open();
    DB_ASSERT_NO_THROW(schema::UpdateDatabase(conn()));
    const QStringList esperado = test::schemaSignature(conn());
    conn().close();

    Corte c(69, 1, 5);
    c.fichero = tempPath("cortado.fdb");
    QString conOtra;
    int codigoConOtra = -1;
    corta(c, antes, [&](const QString& fichero) {
        db::Connection otra(test::paramsFor(fichero));
        otra.open();
        QProcess p;
        p.start(herramienta(), {fichero});
        p.waitForFinished(300000);
        codigoConOtra = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        conOtra = QString::fromUtf8(p.readAllStandardError());
        otra.close();
    });
    EXPECT_EQ(codigoConOtra, 1) << conOtra.toStdString();
    EXPECT_TRUE(conOtra.contains("hay otras conexiones abiertas a la base de datos")) << conOtra.toStdString();
    EXPECT_FALSE(conOtra.contains("Actualizando")) << conOtra.toStdString();
    compruebaCorte(c, esperado);
}

}  // namespace
