#include "tools/backup/backup_job.h"

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "backup_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using BackupJobTest = test::BackupFixture;

TEST_F(BackupJobTest, BackupThenRestoreIntoANewFileKeepsTheRows) {
    auto before = rows(conn());
    RutasBackup rutas = RutasDeBackup(config_, QDateTime(QDate(2026, 12, 14), QTime(23, 0, 5)));
    EXPECT_TRUE(rutas.final.endsWith("/copias/Plevin-14-12-2026-23.00.05.fbk")) << rutas.final.toStdString();
    DB_ASSERT_NO_THROW(EfectuaBackup(config_, password(), rutas));
    EXPECT_TRUE(QFile::exists(rutas.final));
    EXPECT_FALSE(QFile::exists(rutas.servidor));

    ConfiguracionBackup nueva = config_;
    nueva.fichero = tempPath("restaurada.fdb");
    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(nueva, rutas.final, password()));
    EXPECT_EQ(r, ResultadoRestauracion::Restaurada);
    db::Connection restored(test::paramsFor(nueva.fichero));
    DB_ASSERT_NO_THROW(restored.open());
    EXPECT_EQ(rows(restored), before);
}

}  // namespace

namespace {

TEST_F(BackupJobTest, RestoreOverTheDatabaseKeepsTheOldFileUsable) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    DB_ASSERT_NO_THROW(EfectuaBackup(config_, password(), rutas));
    auto before = rows(conn());
    DB_ASSERT_NO_THROW(conn().execute("DELETE FROM CLIENTES_PRUEBA WHERE ID > 10"));
    conn().close();

    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()));
    ASSERT_EQ(r, ResultadoRestauracion::Restaurada);
    db::Connection restored(params());
    DB_ASSERT_NO_THROW(restored.open());
    EXPECT_EQ(rows(restored), before);
    db::Connection old(test::paramsFor(databaseFile() + ".OLD"));
    DB_ASSERT_NO_THROW(old.open());
    EXPECT_EQ(rows(old).size(), 10u);
}

TEST_F(BackupJobTest, RestoreIsRefusedWhileAnotherAttachmentIsOpen) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    DB_ASSERT_NO_THROW(EfectuaBackup(config_, password(), rutas));
    auto other = newConnection();  // another workstation
    conn().close();

    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()));
    EXPECT_EQ(r, ResultadoRestauracion::EnUso);
    EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
    // The other workstation goes on working on the same, untouched file.
    DB_ASSERT_NO_THROW(other->execute("INSERT INTO CLIENTES_PRUEBA (ID) VALUES (1000)"));
    other->close();
    db::Connection again(params());
    DB_ASSERT_NO_THROW(again.open());
    EXPECT_EQ(rows(again).size(), 501u);
}

TEST_F(BackupJobTest, RestoreStopsWhenTheOldNameIsTaken) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    DB_ASSERT_NO_THROW(EfectuaBackup(config_, password(), rutas));
    conn().close();
    QFile stale(databaseFile() + ".OLD");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()));
    EXPECT_EQ(r, ResultadoRestauracion::ErrorRenombrando);
    EXPECT_EQ(QFileInfo(databaseFile() + ".OLD").size(), 0);
    db::Connection again(params());
    DB_ASSERT_NO_THROW(again.open());  // still online, not shut down
    EXPECT_EQ(rows(again).size(), 500u);
}

TEST_F(BackupJobTest, ABackupWhoseTargetExistsStaysWhereItWasWritten) {
    QDateTime moment = QDateTime::currentDateTime();
    RutasBackup rutas = RutasDeBackup(config_, moment);
    QFile taken(rutas.final);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("anterior");
    taken.close();
    try {
        EfectuaBackup(config_, password(), rutas);
        ADD_FAILURE() << "the move should fail";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains("ya existe")) << e.message().toStdString();
    }
    EXPECT_TRUE(QFile::exists(rutas.servidor));
    EXPECT_GT(QFileInfo(rutas.servidor).size(), 0);
    QFile f(rutas.final);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
}

TEST(BackupNames, FileNameFormat) {
    struct Case {
        QDateTime moment;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(23, 0, 5)), "Plevin-14-12-2026-23.00.05.fbk"},
        {QDateTime(QDate(2027, 1, 2), QTime(7, 8, 9)), "Plevin-02-01-2027-07.08.09.fbk"},
    };
    for (const Case& c : cases) EXPECT_EQ(NombreBackup(c.moment), c.name);
    ConfiguracionBackup c;
    c.fichero = "/datos/firebird/BRENVO.FDB";
    c.directorio = "";
    RutasBackup r = RutasDeBackup(c, cases[0].moment);
    EXPECT_EQ(r.final, "/Plevin-14-12-2026-23.00.05.fbk");  // empty folder: the root
    EXPECT_EQ(r.servidor, "/datos/firebird/Plevin-14-12-2026-23.00.05.fbk");
}

}  // namespace
