// The upgrade driver: version table, choice rule, the four error policies,
// the steps whose work is code, and two workstations upgrading at once.
#include "core/schema/upgrade.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "core/schema/schema_signature.h"
#include "support/database_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <set>

namespace {

using test::schemaSignature;

std::vector<int> allSteps() {
    std::vector<int> v;
    for (int n = 2; n <= schema::kVersionActual; ++n)
        if (n != 9 && n != 11) v.push_back(n);
    return v;
}

std::set<int> failedSteps(const schema::UpgradeReport& r) {
    std::set<int> s;
    for (const auto& f : r.passedOver) s.insert(f.step);
    return s;
}

class UpgradeTest : public test::DatabaseTest {
protected:
    UpgradeTest() : DatabaseTest("v1") {}

    qint64 count(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p).asInt(); }
    int version() { return int(count("SELECT VERSION FROM VERSION")); }
    bool hasColumn(const QString& t, const QString& c) {
        return count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C",
                     {{"T", t}, {"C", c}}) == 1;
    }
    bool has(const QString& catalogue, const QString& column, const QString& name) {
        return count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(catalogue, column), {{"N", name}}) == 1;
    }
    bool hasTable(const QString& t) { return schema::TablaExiste(conn(), t); }
    // As if the steps up to `v` had run: only the version row is written.
    void storeVersion(int v) {
        if (!hasTable("VERSION")) conn().execute("CREATE TABLE VERSION ( VERSION INTEGER )");
        conn().execute("DELETE FROM VERSION");
        conn().execute("INSERT INTO VERSION (VERSION) VALUES (:V)", {{"V", v}});
    }
    schema::UpgradeReport upgrade(int lastStep = schema::kVersionActual) {
        return schema::UpdateDatabase(
            conn(), schema::UpgradeOptions{.lastStep = lastStep, .onStep = {}, .onCommit = {}, .onCommitted = {}});
    }
};

TEST_F(UpgradeTest, VersionOneGetsTheTableAndEveryStepOnceThenNothing) {
    ASSERT_FALSE(hasTable("VERSION"));
    schema::UpgradeReport r;
    // Each step is announced before it runs, with its place among the chosen ones.
    std::vector<std::tuple<int, int, int>> anunciados;
    schema::UpgradeOptions o;
    o.onStep = [&](int paso, int hechos, int total) { anunciados.emplace_back(paso, hechos, total); };
    DB_ASSERT_NO_THROW(r = schema::UpdateDatabase(conn(), o));
    EXPECT_EQ(r.versionFound, 1);
    EXPECT_EQ(r.stepsRun, allSteps());
    ASSERT_EQ(anunciados.size(), r.stepsRun.size());
    for (size_t i = 0; i < anunciados.size(); ++i)
        EXPECT_EQ(anunciados[i], std::make_tuple(r.stepsRun[i], int(i), int(r.stepsRun.size())));
    EXPECT_EQ(r.versionStored, schema::kVersionActual);
    EXPECT_EQ(version(), schema::kVersionActual);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VERSION"), 1);
    // Only what the steps themselves expect to fail: SIN_STOCK created again
    // by step 8, and step 56's grants on two generators that do not exist.
    EXPECT_EQ(failedSteps(r), (std::set<int>{8, 56}));
    for (const auto& f : r.passedOver) {
        if (f.step != 56) continue;
        EXPECT_TRUE(f.message.contains("PARTS_ID_GEN") || f.message.contains("STATES_ID_GEN"))
            << f.message.toStdString();
    }

    anunciados.clear();
    DB_ASSERT_NO_THROW(r = schema::UpdateDatabase(conn(), o));
    EXPECT_EQ(r.versionFound, schema::kVersionActual);
    EXPECT_TRUE(r.stepsRun.empty());
    EXPECT_TRUE(anunciados.empty()) << "nothing to do: nothing to show";
}

TEST_F(UpgradeTest, EmptyVersionTableReadsAsZero) {
    conn().execute("CREATE TABLE VERSION ( VERSION INTEGER )");
    auto r = upgrade(2);
    EXPECT_EQ(r.versionFound, 1);
    EXPECT_EQ(r.stepsRun, std::vector<int>{2});
    EXPECT_EQ(count("SELECT COUNT(*) FROM VERSION"), 1);
    EXPECT_EQ(version(), 2);
}

TEST(ChoiceRule, StepTenRunsWhileTheVersionIsTenOrLower) {
    struct Case {
        int found;
        std::vector<int> first;  // the first chosen steps
        size_t chosen;
    };
    const Case cases[] = {
        {1, {2, 3, 4}, 75},    {8, {10, 12, 13}, 68}, {10, {10, 12, 13}, 68}, {11, {12, 13}, 67}, {73, {74, 75, 76}, 5},
        {74, {75, 76, 77}, 4}, {76, {77, 78}, 2},     {77, {78}, 1},          {78, {}, 0},        {80, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> chosen;
        for (int s : allSteps())
            if (schema::stepChosen(s, c.found)) chosen.push_back(s);
        EXPECT_EQ(chosen.size(), c.chosen) << c.found;
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), chosen.begin())) << c.found;
    }
}

TEST_F(UpgradeTest, StepTenRunsAgainWhileTheVersionStaysTen) {
    // Step 12 cannot complete (its trigger already exists), so the version stays 10.
    storeVersion(10);
    conn().execute("CREATE TRIGGER CLIENTES_AIU FOR CLIENTES ACTIVE AFTER INSERT POSITION 1 AS BEGIN END");
    conn().execute("CREATE TRIGGER ARTICULOS_BIU FOR ARTICULOS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN END");
    for (int run = 0; run < 2; ++run) {
        auto r = upgrade(12);
        EXPECT_EQ(r.stepsRun, (std::vector<int>{10, 12}));
        EXPECT_EQ(failedSteps(r), std::set<int>{12});
        EXPECT_EQ(version(), 10);
    }
    storeVersion(11);
    EXPECT_EQ(upgrade(12).stepsRun, std::vector<int>{12});
}

TEST_F(UpgradeTest, StopStepEndsTheRunAndRunsAgainAtTheNextStart) {
    // A column that step 59 adds already exists on one of its tables.
    conn().execute("ALTER TABLE LINEAS_PRES_REP ADD ULTIMA_MODIFICACION TIMESTAMP");
    // The failed step leaves nothing of its own behind, so the next start
    // fails the same way, on the same statement.
    for (int start = 0; start < 2; ++start) {
        try {
            upgrade();
            FAIL() << "step 59 should fail";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains("ULTIMA_MODIFICACION")) << e.message().toStdString();
        }
        EXPECT_EQ(version(), 58);
        EXPECT_FALSE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "REPARACIONES_BIU1"));
        EXPECT_FALSE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "CONEXION_NUEVA"));
    }
    // Once the obstacle is gone the step runs whole.
    conn().execute("ALTER TABLE LINEAS_PRES_REP DROP ULTIMA_MODIFICACION");
    DB_ASSERT_NO_THROW(upgrade());
    EXPECT_EQ(version(), schema::kVersionActual);
    EXPECT_TRUE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "REPARACIONES_BIU1"));
}

TEST_F(UpgradeTest, SkippedStepIsNotRetriedOnceALaterOneStoresItsVersion) {
    // RIESGO already on the suppliers: step 19 ends at once, and steps 20 and
    // 21 fail on the document tables it never created.
    conn().execute("ALTER TABLE PROVEEDORES ADD RIESGO MONEDA_DMN");
    auto r = upgrade();
    EXPECT_EQ(version(), schema::kVersionActual);
    EXPECT_EQ(failedSteps(r), (std::set<int>{8, 19, 20, 21, 56}));
    EXPECT_FALSE(hasTable("CLIENTES_DOCS"));
    EXPECT_FALSE(hasColumn("CLIENTES", "RIESGO"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'ACTUALIZA_STOCK' "
                    "AND RDB$USER = 'ADMINISTRATIVO'"),
              0);
    EXPECT_TRUE(upgrade().stepsRun.empty());
}

TEST_F(UpgradeTest, IgnoredBlockStillStoresTheVersion) {
    // Step 57 adds four columns in one block; the first exists already.
    storeVersion(56);
    conn().execute("ALTER TABLE REPARACIONES ADD START_TIMESTAMP TIMESTAMP");
    auto r = upgrade(57);
    EXPECT_EQ(failedSteps(r), std::set<int>{57});
    EXPECT_EQ(version(), 57);
    EXPECT_FALSE(hasColumn("REPARACIONES", "COMPLETION_TIMESTAMP"));

    // Step 66: a failing drop of the index skips its creation.
    conn().execute("DROP INDEX IDX_MOVIMIENTOS_CAJAS");
    storeVersion(65);
    upgrade(66);
    EXPECT_EQ(version(), 66);
    EXPECT_FALSE(has("RDB$INDICES", "RDB$INDEX_NAME", "IDX_MOVIMIENTOS_CAJAS"));
}

TEST_F(UpgradeTest, AStepWhoseCommitFailsMeetsItsPolicyAsBefore) {
    // Step 13 makes MODELO not null, which the engine checks only when the
    // step commits: a row without one fails it, and the step is skipped.
    storeVersion(12);
    conn().execute("INSERT INTO ARTICULOS_MODELOS (CODIGO_ARTICULO, MODELO) VALUES ('A1', NULL)");
    auto r = upgrade(14);
    EXPECT_EQ(failedSteps(r).count(13), 1u);
    EXPECT_EQ(version(), 14);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS s JOIN RDB$RELATION_CONSTRAINTS c "
                    "ON c.RDB$INDEX_NAME = s.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_NAME = 'PK_ARTICULOS_MODELOS'"),
              1);  // the old key, on the article alone
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_MODELOS WHERE MODELO IS NULL"), 1);
}

TEST_F(UpgradeTest, NoticeStepsShowTheirTextWhenTheTableCannotBeMade) {
    QStringList notices;
    schema::setNoticeHook([&](const QString& t) { notices << t; });
    // PLANNER made by hand; PLANNER_RECURSOS's key name taken by another index.
    conn().execute("CREATE TABLE PLANNER (PLANNERKEY VARCHAR(40) NOT NULL)");
    conn().execute("CREATE INDEX PK_PLANNER_RECURSOS ON SERIES (DESCRIPCION_SERIE)");
    storeVersion(50);
    auto r = upgrade(53);
    schema::setNoticeHook({});
    EXPECT_EQ(notices, QStringList{"Problema creando Tabla PLANNER_RECURSOS"});
    EXPECT_EQ(version(), 53);
    EXPECT_FALSE(hasColumn("PLANNER", "STARTTIME"));
    EXPECT_FALSE(has("RDB$INDICES", "RDB$INDEX_NAME", "IDX_PLANNER"));
    EXPECT_TRUE(hasTable("PLANNER_RECURSOS"));
    EXPECT_TRUE(hasTable("PARAMETROS_PLANNER"));
    conn().execute("INSERT INTO PARAMETROS_PLANNER DEFAULT VALUES");
    EXPECT_EQ(conn().scalar("SELECT INICIO FROM PARAMETROS_PLANNER").asDate(), QDate(2019, 8, 10));
}

TEST_F(UpgradeTest, StepEightPassesOverItsFirstThreeAndSkipsTheVersionWithTheFourth) {
    // As if steps 2 to 7 had run; a warehouse trigger exists already and the
    // repair-order trigger is gone, so statements 1 and 4 fail.
    storeVersion(7);
    conn().execute("CREATE TRIGGER ALMACENES_BIU FOR ALMACENES ACTIVE BEFORE INSERT POSITION 1 AS BEGIN END");
    conn().execute("DROP TRIGGER REPARACIONES_BIU");
    auto r = upgrade(8);
    EXPECT_EQ(r.passedOver.size(), 2u);
    EXPECT_TRUE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "ALMACENES_BD"));
    EXPECT_TRUE(has("RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "SIN_STOCK"));
    EXPECT_EQ(version(), 7);
}

TEST_F(UpgradeTest, CashMovementsGetSeriesAndPaymentFormFromTheirConcept) {
    storeVersion(53);
    conn().execute("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FORMA_PAGO) VALUES ('A1', 123, 'TARJETA')");
    conn().execute("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, FORMA_PAGO) VALUES ('P1', 9, 'RECIBO')");
    conn().execute("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FORMA_PAGO) VALUES (55, '')");
    struct Case {
        int documento;
        const char* concepto;
        db::Value serie, forma;
    };
    const Case cases[] = {
        {123, "N/Fra. Ventas A1/123", "A1", "TARJETA"},
        {124, "N/Fra. Ventas A1/124", "A1", "NO DEFINIDA"},  // no such invoice
        {123, "N/Fra. Reparacion A1/123", "A1", "TARJETA"},
        {9, "S/Fra. P1/9", "P1", "RECIBO"},
        {55, "N/Alb. 00/55", "00", "NO DEFINIDA"},           // empty payment form
        {7, "Cobro en efectivo", db::Value(), db::Value()},  // no marker
        {8, "S/Fra. X", db::Value(), db::Value()},           // less than two characters left
    };
    int id = 0;
    for (const Case& c : cases)
        conn().execute("INSERT INTO MOVIMIENTOS_CAJAS (ID, CAJA, DOCUMENTO, CONCEPTO) VALUES (:ID, '01', :D, :C)",
                       {{"ID", ++id}, {"D", c.documento}, {"C", QString(c.concepto)}});
    auto r = upgrade(54);
    EXPECT_TRUE(r.passedOver.empty());
    EXPECT_EQ(version(), 54);
    id = 0;
    for (const Case& c : cases) {
        db::Query q(conn(), "SELECT SERIE_FACTURA, FORMA_PAGO FROM MOVIMIENTOS_CAJAS WHERE ID = :ID");
        q.setParam("ID", ++id);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0), c.serie) << c.concepto;
        EXPECT_EQ(q.value(1), c.forma) << c.concepto;
    }
    // Run against a table that already has the columns: nothing changes, the version is stored.
    conn().execute("UPDATE MOVIMIENTOS_CAJAS SET SERIE_FACTURA = NULL WHERE ID = 1");
    storeVersion(53);
    r = upgrade(54);
    EXPECT_EQ(failedSteps(r), std::set<int>{54});
    EXPECT_TRUE(conn().scalar("SELECT SERIE_FACTURA FROM MOVIMIENTOS_CAJAS WHERE ID = 1").isNull());
    EXPECT_EQ(version(), 54);
}

TEST_F(UpgradeTest, LastModificationGoesOnEveryTableButVersionAndLg) {
    storeVersion(62);
    conn().execute("CREATE TABLE LGPRUEBA (X INTEGER)");
    conn().execute("ALTER TABLE SERIES ADD ULTIMA_MODIFICACION TIMESTAMP");
    DB_ASSERT_NO_THROW(upgrade(63));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATIONS r WHERE r.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS "
                    "(SELECT 1 FROM RDB$RELATION_FIELDS f WHERE f.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                    "AND f.RDB$FIELD_NAME = 'ULTIMA_MODIFICACION')"),
              2);  // VERSION and LGPRUEBA
    EXPECT_FALSE(hasColumn("LGPRUEBA", "ULTIMA_MODIFICACION"));
    EXPECT_FALSE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "SERIEST"));
    EXPECT_TRUE(has("RDB$TRIGGERS", "RDB$TRIGGER_NAME", "CLIENTEST"));
    conn().execute("INSERT INTO MARCAS (MARCA) VALUES ('M')");
    EXPECT_FALSE(conn().scalar("SELECT ULTIMA_MODIFICACION FROM MARCAS").isNull());
    EXPECT_EQ(version(), 63);
}

TEST_F(UpgradeTest, StepThirtyFiveStopsOnItsExistingTableWhenRunAgain) {
    storeVersion(34);
    DB_ASSERT_NO_THROW(upgrade(35));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUBCUENTAS_IVA"), 4);
    storeVersion(34);
    EXPECT_THROW(upgrade(35), db::Error);
    EXPECT_EQ(version(), 34);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUBCUENTAS_IVA"), 4);
}

// The upgrade tool killed again and again at random points of its run, on
// the same database, then left to finish: every start goes on from where
// the last one was cut, and the end is the same schema as an upgrade never
// cut. The kills follow the steps the tool names, so they land all along the
// steps, each a random moment after a randomly chosen step; the tool is also
// told to die as the commit of the step after that one begins, so every run
// meant to be cut is cut, wherever the random moment fell.
// On a server: the server outlives the killed client and undoes its
// transaction. The embedded engine's cuts are the table of
// upgrade_cut_test.cpp.
TEST_F(UpgradeTest, KilledAnywhereTheUpgradeFinishesOnTheNextStart) {
    if (!test::useServer()) GTEST_SKIP() << "el motor embebido muere con el proceso";
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath("brenvo-upgrade");
    ASSERT_TRUE(QFileInfo::exists(tool));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_PASSWORD", qEnvironmentVariable("BRENVO_TEST_SERVER_PASSWORD"));
    auto start = [&](QProcess& p, const QString& file, int cutAt = 0) {
        QProcessEnvironment e = env;
        if (cutAt > 0) e.insert("BRENVO_UPGRADE_CORTE", QString::number(cutAt));
        p.setProcessEnvironment(e);
        p.start(tool,
                {test::useServer() ? QString("%1:%2").arg(qEnvironmentVariable("BRENVO_TEST_SERVER"), file) : file});
        ASSERT_TRUE(p.waitForStarted());
    };

    const QString reference = tempPath("referencia.fdb");
    test::copyTemplate("v1", reference);
    QProcess whole;
    start(whole, reference);
    ASSERT_TRUE(whole.waitForFinished(600000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    db::Connection refConn(test::paramsFor(reference));
    refConn.open();
    const QStringList expected = schemaSignature(refConn);
    refConn.close();

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const std::vector<int> steps = allSteps();
    const QString file = tempPath("cortada.fdb");
    QStringList history;
    for (int round = 0; round < 2; ++round) {
        test::copyTemplate("v1", file);
        // The tool names each step before it runs it: once a later step is
        // named, the earlier ones are committed.
        int running = 1;  // the step the tool last named
        QString errors;
        const QRegularExpression named(QStringLiteral("a la versión (\\d+) \\(paso"));
        auto follow = [&](QProcess& p) {
            errors += QString::fromUtf8(p.readAllStandardError());
            for (auto it = named.globalMatch(errors); it.hasNext();) running = it.next().captured(1).toInt();
        };
        for (int attempt = 0;; ++attempt) {
            QProcess p;
            errors.clear();
            if (attempt < 10) {
                // After a step at or beyond the one running, then a little more.
                std::vector<int> ahead;
                for (int s : steps)
                    if (s >= running) ahead.push_back(s);
                // One of the next few, not the last (the step after it is
                // where the tool dies at the latest): the cuts spread along
                // the steps.
                if (ahead.size() > 1) ahead.pop_back();
                if (ahead.size() > 8) ahead.resize(8);
                const size_t chosen = random.bounded(quint32(ahead.size()));
                const int after = ahead[chosen];
                const auto next = std::upper_bound(steps.begin(), steps.end(), after);
                const int latest = next != steps.end() ? *next : after;
                start(p, file, latest);
                bool ended = false;
                while (!(ended = p.waitForFinished(2)) && running <= after) follow(p);
                // A step takes a few milliseconds, some take far more.
                const int extra = int(random.bounded(25u));
                if (!ended && !p.waitForFinished(extra)) {
                    p.kill();
                    p.waitForFinished();
                }
                follow(p);
                history << QString("muerto tras el paso %1 + %2 ms, a más tardar en el %3 (en el paso %4)")
                               .arg(after)
                               .arg(extra)
                               .arg(latest)
                               .arg(running);
                ASSERT_EQ(p.exitStatus(), QProcess::CrashExit)
                    << "semilla " << seed << ": " << history.join(", ").toStdString() << "\n"
                    << errors.toStdString();
                continue;
            }
            start(p, file);
            ASSERT_TRUE(p.waitForFinished(600000));
            follow(p);
            history << "terminado";
            ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(p.exitCode(), 0) << "semilla " << seed << ": " << history.join(", ").toStdString() << "\n"
                                       << errors.toStdString();
            break;
        }
        db::Connection c(test::paramsFor(file));
        c.open();
        EXPECT_EQ(schemaSignature(c), expected) << "semilla " << seed << ": " << history.join(", ").toStdString();
        c.close();
    }
}

TEST_F(UpgradeTest, AnotherWorkstationWaitsForTheUpgradeThenFindsNothingToDo) {
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath("brenvo-upgrade");
    ASSERT_TRUE(QFileInfo::exists(tool));
    const QString target = test::useServer()
                               ? QString("%1:%2").arg(qEnvironmentVariable("BRENVO_TEST_SERVER"), databaseFile())
                               : databaseFile();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_PASSWORD", qEnvironmentVariable("BRENVO_TEST_SERVER_PASSWORD"));
    auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.start(tool, {target});
        ASSERT_TRUE(p.waitForStarted());
    };

    // This attachment holds the VERSION row as an upgrade would: the tool waits.
    storeVersion(1);
    db::Transaction hold(conn());
    hold.start();
    db::Query::exec(conn(), "UPDATE VERSION SET VERSION = VERSION", {}, &hold);
    QProcess waiting;
    start(waiting);
    EXPECT_FALSE(waiting.waitForFinished(1500)) << waiting.readAllStandardError().toStdString();
    hold.rollback();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    EXPECT_TRUE(waiting.readAllStandardOutput().contains(QString("%1 pasos").arg(allSteps().size()).toUtf8()));
    EXPECT_EQ(version(), schema::kVersionActual);

    // Two processes at once on a fresh version-1 copy.
    conn().close();
    test::copyTemplate("v1", databaseFile());
    QProcess a, b;
    start(a);
    start(b);
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    const QString outA = a.readAllStandardOutput(), outB = b.readAllStandardOutput();
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // Usually one runs every step; if the other takes the row between two
    // commits, the first waits for it and goes on from the version it
    // leaves (a step taken between two commits of its own is counted by
    // both): between them every step runs, both end on the current version,
    // with the objects of an upgrade run alone.
    auto pasos = [](const QString& out) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString("(\\d+) pasos, versión %1").arg(schema::kVersionActual)).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    EXPECT_TRUE(pasos(outA) >= 0 && pasos(outB) >= 0 && pasos(outA) + pasos(outB) >= int(allSteps().size()))
        << outA.toStdString() << " / " << outB.toStdString();
    const QString reference = tempPath("referencia.fdb");
    test::copyTemplate("current", reference);
    db::Connection refConn(test::paramsFor(reference));
    refConn.open();
    const QStringList expected = schemaSignature(refConn);
    refConn.close();
    conn().open();
    EXPECT_EQ(version(), schema::kVersionActual);
    EXPECT_EQ(schemaSignature(conn()), expected);
}

}  // namespace
