// The upgrade tool on the embedded engine, killed in the commit of each step
// in turn (the kill point given to the tool itself, so that it lands inside
// the commit and not wherever a timer falls): every next start goes on, and
// ends at the current version with the objects of an upgrade never cut.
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
#include <QThread>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace {

class UpgradeCutTest : public test::DatabaseTest {
protected:
    UpgradeCutTest() : DatabaseTest("v1") {}
};

struct Corte {
    Corte(int p, int e) : paso(p), espera(e) {}
    int paso;
    int espera;  // microseconds from the start of the commit to the kill
    // Filled by the run.
    QString fichero;
    bool cortado = false;
    int codigo = -1;  // of the next start
    QString errores;
};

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
        DB_ASSERT_NO_THROW(
            schema::UpdateDatabase(conn(), schema::UpgradeOptions{.lastStep = paso, .onStep = {}, .onCommit = {}}));
    }
    const QStringList esperado = test::schemaSignature(conn());
    ASSERT_TRUE(esperado.contains(QString("R VERSION %1").arg(schema::kVersionActual)));
    conn().close();

    // Every step, each at a moment of its own within the first milliseconds
    // of its commit (0: as it begins); step 47, where the index was left
    // behind, at several.
    std::vector<Corte> cortes;
    for (int paso : pasos) cortes.emplace_back(paso, paso * 797 % 6000);
    for (int espera : {0, 100, 1000, 1600, 4000, 5500}) cortes.emplace_back(47, espera);

    std::atomic<size_t> siguiente{0};
    auto trabaja = [&] {
        for (size_t i; (i = siguiente++) < cortes.size();) {
            Corte& c = cortes[i];
            c.fichero = tempPath(QString("cortado-%1-%2.fdb").arg(c.paso).arg(c.espera));
            if (!QFile::copy(antes[c.paso], c.fichero)) continue;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("BRENVO_UPGRADE_CORTE", QString("%1:%2").arg(c.paso).arg(c.espera));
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
    for (int i = 0; i < std::clamp(QThread::idealThreadCount(), 1, 4); ++i) hilos.emplace_back(trabaja);
    for (std::thread& h : hilos) h.join();

    int reparados = 0;
    for (const Corte& c : cortes) {
        SCOPED_TRACE(QString("paso %1, %2 µs").arg(c.paso).arg(c.espera).toStdString());
        EXPECT_TRUE(c.cortado);
        ASSERT_EQ(c.codigo, 0) << c.errores.toStdString();
        const bool reparado = c.errores.contains("se ha reparado");
        reparados += reparado;
        EXPECT_FALSE(QFileInfo::exists(c.fichero + ".actualizando"));
        db::Connection cc(test::paramsFor(c.fichero));
        cc.open();
        const bool igual = test::schemaSignature(cc) == esperado;
        EXPECT_TRUE(igual);
        cc.close();
        std::cout << "paso " << c.paso << " +" << c.espera << " us: " << (reparado ? "reparado, " : "") << "termina en "
                  << schema::kVersionActual << ", " << (igual ? "mismos objetos" : "OTROS OBJETOS") << "\n";
        QFile::remove(c.fichero);
    }
    // Most kills land inside the commit, which the next start mends.
    EXPECT_GT(reparados, int(cortes.size()) / 2);
}

}  // namespace
