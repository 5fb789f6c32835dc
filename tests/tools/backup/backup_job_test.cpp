/*
 * Runs real backups and restores on a small database and checks the rows, files and log left after
 * success, refusal, a full disk or a killed process. The usual path is RutasDeBackup to name the
 * files for a moment, backUp to write the copy, and RestauraCopia or expectRestores to bring it
 * back and count its rows. Tests that restore over the database close the fixture's connection
 * first, because an open attachment makes the restore answer EnUso. Backup names go down to the
 * second, so tests that make several backups shift the moment to keep the names apart.
 */
#include "tools/backup/backup_job.h"

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "backup_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/file_size_limit.h"
#include "tools/backup/custorel_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QLockFile>
#include <QThread>

#include <functional>

#include <csignal>
#include <iostream>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace backup;

namespace {

using BackupJobTest = test::BackupFixture;

TEST_F(BackupJobTest, BackupThenRestoreIntoANewFileKeepsTheRows) {
    // Read before the backup, so the restored rows are compared value by value with the source and
    // not just counted.
    auto before = rows(conn());
    RutasBackup rutas = RutasDeBackup(config_, QDateTime(QDate(2026, 12, 14), QTime(23, 0, 5)));
    EXPECT_TRUE(rutas.final.endsWith("/copias/Plevin-14-12-2026-23.00.05.fbk")) << rutas.final.toStdString();
    backUp(rutas);
    EXPECT_TRUE(QFile::exists(rutas.final));
    // The server writes the backup beside the database and the program then moves it to the backup
    // folder, so the first path must be empty afterwards.
    EXPECT_FALSE(QFile::exists(rutas.servidor));

    ConfiguracionBackup nueva = config_;
    // A name that does not exist yet: this restore has no old database to set aside, unlike the
    // tests that pass config_ unchanged.
    nueva.fichero = tempPath("restaurada.fdb");
    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(nueva, rutas.final, password()).resultado);
    EXPECT_EQ(r, ResultadoRestauracion::Restaurada);
    db::Connection restored(test::paramsFor(nueva.fichero));
    DB_ASSERT_NO_THROW(restored.open());
    EXPECT_EQ(rows(restored), before);
}

}  // namespace

namespace {

TEST_F(BackupJobTest, RestoreOverTheDatabaseKeepsTheOldFileUsable) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    auto before = rows(conn());
    // Deleting after the backup makes the two files tell apart: the restored one must hold the 500
    // rows of `before`, the one set aside as .OLD the 10 that were left.
    DB_ASSERT_NO_THROW(conn().execute("DELETE FROM CLIENTES_PRUEBA WHERE ID > 10"));
    // The test's own attachment would count as a user of the database and the restore would be
    // refused.
    conn().close();

    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()).resultado);
    ASSERT_EQ(r, ResultadoRestauracion::Restaurada);
    db::Connection restored(params());
    DB_ASSERT_NO_THROW(restored.open());
    EXPECT_EQ(rows(restored), before);
    // The replaced database must still open under its new name, not merely exist, since it is the
    // way back if the restored data is not wanted.
    db::Connection old(test::paramsFor(databaseFile() + ".OLD"));
    DB_ASSERT_NO_THROW(old.open());
    EXPECT_EQ(rows(old).size(), 10u);
}

TEST_F(BackupJobTest, RestoreIsRefusedWhileAnotherAttachmentIsOpen) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    // Opened before the fixture's connection closes and kept open during the restore, so it is the
    // one attachment that can cause the refusal.
    auto other = newConnection();  // another workstation
    conn().close();

    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()).resultado);
    EXPECT_EQ(r, ResultadoRestauracion::EnUso);
    // With no .OLD file, the refusal came before the database was renamed.
    EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
    // The other workstation goes on working on the same, untouched file.
    DB_ASSERT_NO_THROW(other->execute("INSERT INTO CLIENTES_PRUEBA (ID) VALUES (1000)"));
    other->close();
    db::Connection again(params());
    DB_ASSERT_NO_THROW(again.open());
    // The 500 rows of the fixture plus the one the other connection inserted after the refusal.
    EXPECT_EQ(rows(again).size(), 501u);
}

TEST_F(BackupJobTest, RestoreStopsWhenTheOldNameIsTaken) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    conn().close();
    // An empty file is enough to occupy the name the restore would give to the old database.
    QFile stale(databaseFile() + ".OLD");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ResultadoRestauracion r{};
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()).resultado);
    EXPECT_EQ(r, ResultadoRestauracion::ErrorRenombrando);
    // Still empty: the restore neither replaced the file in the way nor renamed the database over
    // it.
    EXPECT_EQ(QFileInfo(databaseFile() + ".OLD").size(), 0);
    db::Connection again(params());
    DB_ASSERT_NO_THROW(again.open());  // still online, not shut down
    EXPECT_EQ(rows(again).size(), 500u);
}

TEST_F(BackupJobTest, ABackupWhoseTargetExistsStaysWhereItWasWritten) {
    QDateTime moment = QDateTime::currentDateTime();
    // The same paths are used for the blocking file and for the backup, so the collision is
    // certain and does not depend on the clock.
    RutasBackup rutas = RutasDeBackup(config_, moment);
    QFile taken(rutas.final);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("anterior");
    taken.close();
    try {
        // Called directly and not through backUp, which would turn the expected BackupError into a
        // test failure.
        EfectuaBackup(config_, password(), rutas);
        ADD_FAILURE() << "the move should fail";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains("ya existe")) << e.message().toStdString();
    }
    // Only the move failed. The finished backup must survive beside the database, and the earlier
    // file must keep its content, so neither copy is lost.
    EXPECT_TRUE(QFile::exists(rutas.servidor));
    EXPECT_GT(QFileInfo(rutas.servidor).size(), 0);
    QFile f(rutas.final);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
}

// A backup folder on another file system that fills during the copy: the
// reason is the full disk, nothing is left there under the backup's name or
// its partial one, and the backup stays where the server wrote it. With
// room, the copy arrives whole, readable by its owner only, and restores.
TEST_F(BackupJobTest, ABackupFolderOnAFullDiskGetsNoHalfCopy) {
    // Across file systems a rename cannot work, so the move has to copy the bytes, and a copy can
    // stop halfway.
    const QString otro = test::folderOnAnotherFileSystem(tempPath("copias"));
    if (otro.isEmpty()) GTEST_SKIP() << "no writable folder on another file system (/dev/shm) on this machine";
    QTemporaryDir carpeta(otro + "/copias-XXXXXX");
    ASSERT_TRUE(carpeta.isValid());
    const RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    // FAIL inside backUp returns from that helper only; without this check the test would go on
    // with a backup that was not made.
    if (HasFatalFailure()) return;
    const QString copia = rutas.final;
    const qint64 tamano = QFileInfo(copia).size();
    ASSERT_GT(tamano, 64 * 1024);
    const QString destino = carpeta.filePath(QFileInfo(copia).fileName());
    {
        // Half the backup's size lets the copy start and then fail partway. The limit lives in
        // this block alone, so the second move below has room for the whole file.
        test::FileSizeLimit lleno(tamano / 2);
        if (!lleno.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
        try {
            MueveFichero(copia, destino);
            ADD_FAILURE() << "the move should fail";
        } catch (const BackupError& e) {
            EXPECT_TRUE(e.message().contains("No queda espacio en el disco (" + carpeta.path() + ")"))
                << e.message().toStdString();
            // A failed write must not be reported as a name collision, the other reason a move can
            // fail.
            EXPECT_FALSE(e.message().contains("ya existe")) << e.message().toStdString();
        }
    }
    // Hidden files are listed too, so a partial copy under a dotted name would also be noticed.
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QFileInfo(copia).size(), tamano);

    // With this mask an ordinary new file would get 0644 (0666 without 022), so the 0600 expected
    // below shows that the move sets the mode itself. The mask belongs to the whole process and is
    // put back right after the move.
    const mode_t mascara = ::umask(022);
    EXPECT_NO_THROW(MueveFichero(copia, destino));
    ::umask(mascara);
    EXPECT_FALSE(QFileInfo::exists(copia));
    EXPECT_EQ(QFileInfo(destino).size(), tamano);
    struct stat st {};
    // Qt's file information is not used here because the raw mode is wanted; the mask 0777 drops
    // the file type bits from it.
    ASSERT_EQ(::stat(QFile::encodeName(destino).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    expectRestores(destino, 500);
}

TEST_F(BackupJobTest, AnEmptyFolderSettingBacksUpIntoCopiasInTheProgramFolder) {
    config_.directorio = "";
    // Joined without a separator, so the program folder must come with its trailing slash.
    const QString copias = GetDirectorioPrograma() + "Copias";
    // If the folder were already there, the test could not show that the backup creates it.
    ASSERT_FALSE(QFileInfo::exists(copias));
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    EXPECT_EQ(QDir(copias).entryList({"Plevin-*.fbk"}, QDir::Files), QStringList{QFileInfo(rutas.final).fileName()});
    EXPECT_TRUE(readLog().contains("terminada en " + rutas.final)) << readLog().toStdString();
    // A folder the user chose is not made up.
    config_.directorio = tempPath("no-existe");
    try {
        // One second later, so the name differs from the first backup's and the missing folder is
        // the reason for the failure, not a taken name.
        EfectuaBackup(config_, password(), RutasDeBackup(config_, QDateTime::currentDateTime().addSecs(1)));
        ADD_FAILURE() << "the move should fail";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains("No existe la carpeta de copias")) << e.message().toStdString();
    }
}

// What a backup killed on its way leaves: the database in its backup state
// and a partial file beside it.
TEST_F(BackupJobTest, ABackupCutShortIsEndedByTheNextOneAndSaidSoInTheLog) {
    // From here the engine leaves the main file alone and writes changes to a delta file, the
    // state a killed backup would leave behind.
    DB_ASSERT_NO_THROW(conn().execute("ALTER DATABASE BEGIN BACKUP"));
    EXPECT_EQ(backupState(), 1);
    const QString carpetaBase = QFileInfo(databaseFile()).absolutePath();
    // A fixed past date keeps this leftover apart from the name the real backup gets below.
    const QString parcial = carpetaBase + "/Plevin-01-01-2026-23.00.00.fbk" + kSufijoParcial;
    {
        // The file closes at the end of this block, so its bytes are on disk before the next
        // backup looks for leftovers.
        QFile f(parcial);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("medio");
    }
    // Written while the state is on, so the row lives in the delta. The backup has to merge it
    // back, which is why 501 rows are expected at the end.
    DB_ASSERT_NO_THROW(conn().execute("INSERT INTO CLIENTES_PRUEBA (ID, NOMBRE) VALUES (900, 'en el delta')"));

    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    EXPECT_EQ(backupState(), 0);
    EXPECT_FALSE(QFile::exists(parcial));
    EXPECT_TRUE(readLog().contains("seguía en estado de copia")) << readLog().toStdString();
    EXPECT_TRUE(readLog().contains("Borrada la copia incompleta " + parcial)) << readLog().toStdString();
    expectRestores(rutas.final, 501);
}

// The program killed at several points of its backup: no later backup is
// refused, and no file that is not a whole backup carries a backup's name.
TEST_F(BackupJobTest, KillingTheProgramAnywhereLeavesNoFalseBackupAndTheNextOneWorks) {
    if (test::useServer()) GTEST_SKIP() << "on a server the backup runs in the server, not in the program";
    // Enough data that the copy takes a while.
    DB_ASSERT_NO_THROW(conn().execute("CREATE TABLE RELLENO (B BLOB SUB_TYPE 0)"));
    // 5000 blobs of 8000 bytes, about 40 MB, so that a kill has time to land inside the copy.
    DB_ASSERT_NO_THROW(
        conn().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                       "INSERT INTO RELLENO VALUES (LPAD('', 8000, 'x')); I = I + 1; END END"));
    // The child process shares no memory with the test and learns of the database and folder
    // through these files.
    writeSettings();
    const QString carpetaBase = QFileInfo(databaseFile()).absolutePath();
    auto partial = [&] { return !QDir(carpetaBase).entryList({"Plevin-*" + kSufijoParcial}, QDir::Files).isEmpty(); };
    auto delta = [&] { return QFileInfo::exists(databaseFile() + ".delta"); };
    // More than half the database file's size counts as half copied. The folder is listed again at
    // each call because the file appears and grows while the loop waits.
    auto bigPartial = [&] {
        for (const QFileInfo& f : QDir(carpetaBase).entryInfoList({"Plevin-*" + kSufijoParcial}, QDir::Files))
            if (f.size() > QFileInfo(databaseFile()).size() / 2) return true;
        return false;
    };
    // The conditions go from the earliest stage of a backup to a late one and are polled while the
    // child runs.
    struct Point {
        const char* name;
        std::function<bool()> reached;
    } points[] = {
        {"at once", [] { return true; }},
        {"backup state entered", delta},
        {"partial file made", partial},
        {"half copied", bigPartial},
    };
    // The restores and backups below open their own connections; the fixture's is not needed
    // again.
    conn().close();
    // Where each kill lands depends on the machine's speed; what must hold
    // holds wherever it landed. The backup state a kill can leave is made on
    // purpose in ABackupCutShortIsEndedByTheNextOneAndSaidSoInTheLog.
    for (const Point& p : points) {
        QProcess custorel;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The automatic run must manage without a display, so the child does not inherit the
        // offscreen setting of the test binary either. The rest of the environment stays, and with
        // it the folders where the settings were written.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) e.remove(v);
        custorel.setProcessEnvironment(e);
        custorel.start(QCoreApplication::applicationDirPath() + "/Custorel", {"AUTO"});
        ASSERT_TRUE(custorel.waitForStarted());
        // waitForFinished notices the end; state() alone would not without
        // an event loop, and a run that ends before the point would spin here.
        while (!p.reached() && !custorel.waitForFinished(1)) {
        }
        // The child may have ended already, in which case this does nothing. The wait after it
        // makes sure the process is gone before its files are judged.
        custorel.kill();
        custorel.waitForFinished();
        // Whatever carries a backup's name is a whole backup.
        for (const QString& carpeta : {carpetaBase, config_.directorio})
            for (const QString& f : QDir(carpeta).entryList({"Plevin-*.fbk"}, QDir::Files)) {
                SCOPED_TRACE(std::string(p.name) + ": " + f.toStdString());
                expectRestores(QDir(carpeta).filePath(f), 500);
                // Removed once checked, so the next round judges only what its own kill left.
                QFile::remove(QDir(carpeta).filePath(f));
            }
        // The index of the point, 0 to 3, is added as seconds, so rounds that fall within the same
        // second still ask for different names.
        RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime().addSecs(&p - points));
        SCOPED_TRACE(p.name);
        backUp(rutas);
        // No delta means the backup state was ended, and no partial file means the leftovers of
        // the killed run were cleared, whichever point it reached.
        EXPECT_FALSE(delta());
        EXPECT_FALSE(partial());
        expectRestores(rutas.final, 500);
        QFile::remove(rutas.final);
    }
}

// A process killed while its BEGIN BACKUP commits (the delta file made, the
// statement not yet committed) leaves the engine in the backup state with
// nothing for END BACKUP to end: every later backup was refused with "not in
// the physical backup mode". The window is narrow; a large transaction ending
// in BEGIN BACKUP widens it, and the kill comes as soon as the delta appears.
TEST_F(BackupJobTest, AKillDuringTheStartOfTheBackupStateDoesNotRefuseTheNextBackup) {
    if (test::useServer()) GTEST_SKIP() << "on a server the killed process is the server's";
    DB_ASSERT_NO_THROW(conn().execute("CREATE TABLE RELLENO (B BLOB SUB_TYPE 0)"));
    conn().close();
    const QString carpeta = QFileInfo(databaseFile()).absolutePath();
    const QString delta = databaseFile() + ".delta";
    bool alcanzado = false;
    // The window may be missed, so up to ten attempts are made, stopping at the first that hits
    // it. Each attempt, hit or not, must be followed by a backup that works.
    for (int intento = 0; intento < 10 && !alcanzado; ++intento) {
        SCOPED_TRACE(intento);
        // A new watch for each attempt, so events from an earlier delta file cannot trigger the
        // kill. Non-blocking, so a read with nothing pending returns at once.
        const int fd = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(fd, 0);
        // The folder is watched because the delta file does not exist yet and a watch needs an
        // existing path.
        ASSERT_GE(inotify_add_watch(fd, QFile::encodeName(carpeta).constData(), IN_CREATE), 0);
        QProcess isql;
        QStringList args{"-q", "-user", params().user, databaseFile()};
        if (!password().isEmpty()) args << "-password" << password();
        isql.start("isql-fb", args);
        ASSERT_TRUE(isql.waitForStarted());
        // With AUTODDL off, isql does not commit the ALTER by itself, so the inserts (15000 blobs
        // of 4000 bytes, about 60 MB) and BEGIN BACKUP end in one slow COMMIT. The terminator
        // changes to ^ because the block contains semicolons of its own.
        isql.write(
            "SET AUTODDL OFF;\nSET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 15000) DO "
            "BEGIN INSERT INTO RELLENO VALUES (LPAD('', 4000, 'x')); I = I + 1; END END^\nSET TERM ;^\n"
            "ALTER DATABASE BEGIN BACKUP;\nCOMMIT;\n");
        // End of input makes isql exit after the COMMIT if it is not killed, so the loop below
        // always has an end to wait for.
        isql.closeWriteChannel();
        bool matado = false;
        while (!matado && !isql.waitForFinished(0)) {
            pollfd p{fd, POLLIN, 0};
            // Waits at most 5 ms for an event and then goes back to the loop condition, which
            // notices an isql that ended by itself.
            if (::poll(&p, 1, 5) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // One read can return several events of different lengths, so the step is the header
            // plus the name length of each. A failed read gives -1 and the loop is not entered.
            for (ssize_t i = 0; i < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + i);
                if (ev->len && QByteArray(ev->name).endsWith(".delta")) {
                    ::kill(pid_t(isql.processId()), SIGKILL);
                    matado = true;
                }
                i += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        isql.waitForFinished();
        // Without a kill isql must have ended cleanly; otherwise the script itself failed and the
        // attempt proved nothing.
        if (!matado) {
            ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        }
        ::close(fd);
        {
            // A block of its own, so this connection is gone before the backup starts.
            db::Connection c(params());
            DB_ASSERT_NO_THROW(c.open());
            // The attempt hit the window when the engine reports a backup state while RDB$FILES
            // has no flagged row: the state began but its catalogue entry was not committed.
            alcanzado = c.scalar("SELECT MON$BACKUP_STATE FROM MON$DATABASE").asInt() != 0 &&
                        c.scalar("SELECT COUNT(*) FROM RDB$FILES WHERE RDB$FILE_FLAGS > 0").asInt() == 0;
            // A row written now goes to the delta; the backup must keep it.
            DB_ASSERT_NO_THROW(
                c.execute("INSERT INTO CLIENTES_PRUEBA VALUES (:ID, 'tras la muerte', 0)", {{"ID", 1000 + intento}}));
        }
        // The attempt number is added as seconds to keep the names of quick attempts apart.
        RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime().addSecs(intento));
        backUp(rutas);
        EXPECT_FALSE(QFileInfo::exists(delta));
        // Each attempt adds one row that stays, with ID 1000 plus its number: the first expects
        // 501 rows, the third 503.
        expectRestores(rutas.final, size_t(501 + intento));
        QFile::remove(rutas.final);
    }
    // Missing the window depends on the machine's speed, so it is noted and does not fail the
    // test.
    if (!alcanzado) std::cout << "[ NOTE ] the kill never fell inside the commit of BEGIN BACKUP\n";
}

TEST_F(BackupJobTest, ATruncatedOrForeignCopyIsNotRestoredAndTheDatabaseStays) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    conn().close();
    QFile good(rutas.final);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // Kept in memory, so each case cuts the same good backup and not the result of the previous
    // cut.
    const QByteArray bytes = good.readAll();
    const int page = 8192;
    // Dividing before multiplying rounds down to whole pages: a copy of 101 pages is cut to 50.
    // The mid-page case adds 100 bytes to half the size, and the last case is text of many bytes
    // with no database structure.
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"one page", bytes.left(page)},
        {"two pages", bytes.left(2 * page)},
        {"half, on a page boundary", bytes.left(bytes.size() / page / 2 * page)},
        {"half, mid-page", bytes.left(bytes.size() / 2 + 100)},
        {"all but one byte", bytes.left(bytes.size() - 1)},
        {"not a backup", QByteArray("[BACKUP]\r\nDIRECTORIO=/tmp\r\n").repeated(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = tempPath("rota.fbk");
        QFile f(copy);
        // The same path serves every case, so the content of a longer one must not remain behind a
        // shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        Restauracion r;
        DB_ASSERT_NO_THROW(r = RestauraCopia(config_, copy, password()));
        EXPECT_EQ(r.resultado, ResultadoRestauracion::CopiaNoValida);
        EXPECT_FALSE(r.motivo.isEmpty());
        // Neither the renamed database nor the working file of the restore may remain: the copy is
        // rejected before the real database is touched.
        EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
        EXPECT_TRUE(QDir(QFileInfo(databaseFile()).absolutePath()).entryList({"*.restaurando"}).isEmpty());
        db::Connection again(params());
        DB_ASSERT_NO_THROW(again.open());
        EXPECT_EQ(rows(again).size(), 500u);
    }
    // The window says why.
    writeSettings();
    // The same refusal through the window, with its timer stopped so that nothing starts by itself
    // while the messages are scripted.
    TFCustorel w(false);
    w.Timer2.stop();
    w.LeeConfiguracion();
    // Replaces the file choice. The path still holds the last case of the loop, the one that is
    // not a backup.
    w.eligeCopia = [&](const QString&) { return tempPath("rota.fbk"); };
    // Four messages are scripted and their order matters: the fourth, at index 3, is the error
    // that must tell the user the database is still in place. When the configuration has no
    // password, x is typed so that the answer is not empty.
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea restaurar la copia de seguridad?", ui::Result::Yes)
        .yes()
        .expect(ui::MessageKind::Password, "Password:", ui::Result::Ok, password().isEmpty() ? "x" : password())
        .reply(ui::Result::Ok);
    w.Restaurar();
    ASSERT_EQ(msgs.count(), 4);
    EXPECT_EQ(msgs.messages()[3].kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.messages()[3].text.contains("sigue en su sitio")) << msgs.messages()[3].text.toStdString();
}

// A copy whose data pages were changed (30 bytes in a page of the
// catalogue) restores and opens; the engine's validation finds it: refused,
// and the database stays as it was.
TEST_F(BackupJobTest, ACopyWithChangedDataPagesIsRefusedAndTheDatabaseStays) {
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    conn().close();
    QFile f(rutas.final);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The page size is taken from the copy's header, low byte first: bytes 0x00 and 0x20 give 0 |
    // 32 << 8 = 8192. The casts keep a byte above 127 from turning negative.
    const int pagina = quint8(bytes[16]) | quint8(bytes[17]) << 8;
    // A data page (type 5) of RDB$RELATION_FIELDS (relation 5), in the middle of its records.
    int cambiada = -1;
    // Starts at page 1 because page 0 is the header just read, and stops at the first match.
    for (int p = 1; p < bytes.size() / pagina && cambiada < 0; ++p) {
        const char* h = bytes.constData() + qsizetype(p) * pagina;
        if (h[0] == 5 && (quint8(h[20]) | quint8(h[21]) << 8) == 5) cambiada = p;
    }
    // Without such a page nothing would be damaged and the refusal expected below would have no
    // cause.
    ASSERT_GE(cambiada, 0);
    // XOR with 0xff inverts every bit, so each of the 30 bytes is sure to change whatever it held.
    // In page 3 of 8192 bytes they start at 3 * 8192 + 4096 = 28672.
    for (int i = 0; i < 30; ++i) bytes[qsizetype(cambiada) * pagina + pagina / 2 + i] ^= char(0xff);
    // Reading left the position at the end; writing from the start replaces the content and keeps
    // the length, so the file's size gives no hint of the change.
    f.seek(0);
    f.write(bytes);
    f.close();

    Restauracion r;
    DB_ASSERT_NO_THROW(r = RestauraCopia(config_, rutas.final, password()));
    EXPECT_EQ(r.resultado, ResultadoRestauracion::CopiaNoValida);
    // The reason must come from validating the restored database, which shows that the copy got
    // past the earlier steps.
    EXPECT_TRUE(r.motivo.startsWith("la validación de la base de datos restaurada encontró errores"))
        << r.motivo.toStdString();
    EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
    EXPECT_FALSE(QFile::exists(databaseFile() + ".restaurando"));
    EXPECT_TRUE(readLog().contains(QString("La copia %1 no es válida").arg(rutas.final))) << readLog().toStdString();
    db::Connection again(params());
    DB_ASSERT_NO_THROW(again.open());
    EXPECT_EQ(rows(again).size(), 500u);
}

// A program killed during a backup or a restore leaves its lock file beside
// the database; the next start of the program removes it and says so.
TEST_F(BackupJobTest, ALockLeftByAKilledRunIsRemovedAtTheNextStart) {
    const QString bloqueo = databaseFile() + ".copia.lock";
    // A real process has to die holding the lock: the file records its owner, and a lock owned by
    // the live test would not be stale.
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        // SIGKILL runs no destructors, so the QLockFile has no chance to delete its file.
        QLockFile l(bloqueo);
        l.tryLock(0);
        ::raise(SIGKILL);
    }
    ::waitpid(hijo, nullptr, 0);
    // The parent has waited for the child by now, so its process number no longer belongs to a
    // process, not even a zombie that would still look alive.
    ASSERT_TRUE(QFileInfo::exists(bloqueo));
    // Held by a live process: stays.
    {
        QLockFile vivo(bloqueo + ".otro");
        ASSERT_TRUE(vivo.tryLock(0));
        LimpiaRestosInterrumpidos(databaseFile() + ".otro");
        EXPECT_TRUE(QFileInfo::exists(bloqueo + ".otro"));
    }
    // The window finds the database, and from it the name of the lock, through these settings.
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();
    // Called by hand in place of the program's start; the timer is stopped, so the cleaning seen
    // below comes from this call.
    w.Arranque();
    EXPECT_FALSE(QFileInfo::exists(bloqueo));
    EXPECT_TRUE(readLog().contains(QString("Borrado el bloqueo %1").arg(bloqueo))) << readLog().toStdString();
}

// Needs no database, since the names and paths are worked out from the moment and the settings
// alone.
TEST(BackupNames, FileNameFormat) {
    // The second moment has single digits in day, month and time, to show that each is padded to
    // two: 2 January at 7:08:09 gives 02-01-2027-07.08.09.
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
    // An empty folder: "Copias" in the program folder.
    EXPECT_EQ(r.final, GetDirectorioPrograma() + "Copias/Plevin-14-12-2026-23.00.05.fbk");
    // The server's path follows the database's folder, whatever the backup folder is, and carries
    // the same file name as the final one.
    EXPECT_EQ(r.servidor, "/datos/firebird/Plevin-14-12-2026-23.00.05.fbk");
}

}  // namespace
