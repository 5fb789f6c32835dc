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

TEST_F(UpgradeCutTest, KilledInTheCommitOfAnyStepTheNextStartFinishesAlike) {
    if (test::useServer()) GTEST_SKIP() << "un servidor sobrevive al cliente muerto y deshace lo suyo";
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath("brenvo-upgrade");
    ASSERT_TRUE(QFileInfo::exists(tool));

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
    const QString entero = tempPath("entero.fdb");
    ASSERT_TRUE(QFile::copy(antes[pasos.front()], entero));
    QProcessEnvironment cuenta = QProcessEnvironment::systemEnvironment();
    cuenta.insert("BRENVO_UPGRADE_ESCRITURAS", "1");
    QProcess todo;
    todo.setProcessEnvironment(cuenta);
    todo.start(tool, {entero});
    ASSERT_TRUE(todo.waitForFinished(300000));
    ASSERT_EQ(todo.exitCode(), 0) << todo.readAllStandardError().toStdString();
    const auto escrituras = escriturasPorConfirmacion(QString::fromUtf8(todo.readAllStandardOutput()));
    for (int paso : pasos) ASSERT_TRUE(escrituras.count({paso, 1})) << "paso " << paso;

    // Every commit of every step: as it begins, at its middle write and as it
    // ends (past its last write, the marker still there); the last steps,
    // where a cut was once left marked, and step 47, where the index was
    // left behind, at more of their writes.
    std::vector<Corte> cortes;
    for (const auto& [donde, n] : escrituras) {
        const auto [paso, confirmacion] = donde;
        std::set<long> en{0, n / 2, n};
        if (paso == 47 || paso >= 60)
            for (long e : {1L, n / 4, 3 * n / 4, n - 1}) en.insert(std::clamp(e, 0L, n));
        for (long e : en) cortes.emplace_back(paso, confirmacion, e);
    }

    std::atomic<size_t> siguiente{0};
    auto trabaja = [&] {
        for (size_t i; (i = siguiente++) < cortes.size();) {
            Corte& c = cortes[i];
            c.fichero = tempPath(QString("cortado-%1-%2-%3.fdb").arg(c.paso).arg(c.confirmacion).arg(c.escrituras));
            if (!QFile::copy(antes[c.paso], c.fichero)) continue;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("BRENVO_UPGRADE_CORTE", QString("%1/%2:%3").arg(c.paso).arg(c.confirmacion).arg(c.escrituras));
            QProcess cortada;
            cortada.setProcessEnvironment(env);
            cortada.start(tool, {c.fichero});
            cortada.waitForFinished(300000);
            c.cortado = cortada.exitStatus() == QProcess::CrashExit;
            QProcess siguienteArranque;
            siguienteArranque.start(tool, {c.fichero});
            siguienteArranque.waitForFinished(300000);
            c.codigo = siguienteArranque.exitStatus() == QProcess::NormalExit ? siguienteArranque.exitCode() : -1;
            c.errores = QString::fromUtf8(siguienteArranque.readAllStandardError());
        }
    };
    std::vector<std::thread> hilos;
    for (int i = 0; i < trabajadores(); ++i) hilos.emplace_back(trabaja);
    for (std::thread& h : hilos) h.join();

    for (const Corte& c : cortes) {
        SCOPED_TRACE(QString("paso %1, confirmación %2, tras %3 escrituras")
                         .arg(c.paso)
                         .arg(c.confirmacion)
                         .arg(c.escrituras)
                         .toStdString());
        EXPECT_TRUE(c.cortado);
        ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
        // Every kill fell inside a marked commit: the next start mends first.
        EXPECT_TRUE(c.errores.contains("se ha reparado")) << c.errores.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.fichero + ".actualizando"));
        db::Connection cc(test::paramsFor(c.fichero));
        cc.open();
        EXPECT_EQ(test::schemaSignature(cc), esperado);
        cc.close();
        QFile::remove(c.fichero);
    }
    std::cout << cortes.size() << " cortes en " << escrituras.size() << " confirmaciones\n";
}

}  // namespace
