/*
 * Checks the backup tool from its settings file up to the real program: defaults and file modes,
 * the window's backup, restore and save, the crontab line, and an unattended run. The window tests
 * write the settings from the fixture's config_, build a TFCustorel, stop Timer2 so that start-up
 * does not run on its own, and then call its methods or click its buttons. Dialogs are answered by
 * a ScriptedMessages queue, so the order of the scripted replies is the order the program must ask
 * in. Results are read back from outside the window: the settings file, the backup folder, the
 * log, the crontab or a restored database.
 */
#include "backup_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "tools/backup/backup_job.h"
#include "tools/backup/custorel_window.h"
#include "tools/backup/schedule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace backup;

namespace {

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// caller that must tell them apart has to check that the file exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The function must return void, because ASSERT_TRUE leaves it with a plain return; the calling
// test then goes on, with the failure recorded. The bytes are on disk once it returns, since the
// QFile closes as it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A `crontab` of our own first on PATH that keeps the table in
// $HOME/crontab.txt, with HOME a temporary folder.
class FakeCrontab {
public:
    // The old HOME and PATH are copied in the initialiser list, before the body replaces them, so
    // that the destructor can put them back. The change is to the whole process: a window made
    // while this object lives, and the programs it starts, see the temporary folder.
    FakeCrontab() : home_(qgetenv("HOME")), path_(qgetenv("PATH")) {
        QString script = dir_.filePath("crontab");
        // The script knows two calls: "-l" prints the table, or fails with status 1 and a message
        // when there is no table file, and "-" replaces the table with its standard input. Other
        // arguments end with status 2, so a different way of calling it shows up as a failure.
        writeFile(script,
                  "#!/bin/sh\nf=\"$HOME/crontab.txt\"\ncase \"$1\" in\n"
                  "-l) [ -f \"$f\" ] || { echo \"no crontab for prueba\" >&2; exit 1; }; cat \"$f\" ;;\n"
                  "-) cat > \"$f\" ;;\n*) exit 2 ;;\nesac\n");
        // Without the execute bit the search along PATH would pass over this script and could
        // reach the machine's real crontab.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", dir_.path().toLocal8Bit());
        // The old PATH stays behind the new folder because the script itself needs cat from there.
        qputenv("PATH", (dir_.path() + ":").toLocal8Bit() + path_);
    }
    // This body runs before dir_ is destroyed, so the environment has stopped pointing at the
    // folder by the time it is deleted.
    ~FakeCrontab() {
        qputenv("HOME", home_);
        qputenv("PATH", path_);
    }
    // The result is empty both for an empty table and when no table has been written yet.
    QString table() const { return QString::fromLocal8Bit(readFile(dir_.filePath("crontab.txt"))); }
    void setTable(const QByteArray& t) { writeFile(dir_.filePath("crontab.txt"), t); }

private:
    QTemporaryDir dir_;
    QByteArray home_, path_;
};

class CustorelTest : public test::BackupFixture {};

// Covers two kinds of fallback: no settings file at all, and a file whose values are absent or
// unreadable. The program folder stands in for the database only in the first kind; with a file
// but no FICHERO key, the path comes from BrenvoFB.INI.
TEST_F(CustorelTest, SettingsDefaults) {
    ConfiguracionBackup c = ConfiguracionBackup::Lee();  // no file at all
    EXPECT_EQ(c.servidor, "127.0.0.1");
    EXPECT_EQ(c.fichero, GetDirectorioPrograma());  // the program folder, with its "/"
    EXPECT_EQ(c.directorio, "");
    EXPECT_TRUE(c.automatico);
    EXPECT_EQ(c.hora, QTime(23, 0, 0));

    writeSettings();
    files::IniFile ini(FicheroConfiguracionBackup());
    // With the key gone, every round of the loop below also checks the fallback for the database
    // path.
    ini.removeKey("BACKUP", "FICHERO");
    // Of these values only "0" switches the automatic copy off; "5", "-1" and even "sí" count as
    // on. A time that cannot be read, such as "25:99" or an empty one, becomes 23:00, while
    // "7:05:09" is accepted with its single-digit hour.
    struct Case {
        const char* automatico;
        bool expected;
        const char* hora;
        QTime expectedHora;
    } cases[] = {{"1", true, "07:30:00", QTime(7, 30)},
                 {"0", false, "7:05:09", QTime(7, 5, 9)},
                 {"5", true, "25:99", QTime(23, 0)},
                 {"-1", true, "", QTime(23, 0)},
                 {"sí", true, "mediodía", QTime(23, 0)}};
    for (const Case& k : cases) {
        ini.setValue("BACKUP", "AUTOMATICO", k.automatico);
        ini.setValue("BACKUP", "HORA", k.hora);
        // Lee takes no argument and reads the file by itself, so the changed keys must be on disk
        // before it is called.
        ini.save();
        c = ConfiguracionBackup::Lee();
        EXPECT_EQ(c.automatico, k.expected) << k.automatico;
        EXPECT_EQ(c.hora, k.expectedHora) << k.hora;
        EXPECT_EQ(c.fichero, databaseFile());  // from BrenvoFB.INI
    }
}

// The first save has to create the file, which is why its absence is asserted beforehand; the
// second save finds it with group read added. Going from 0600 to 0640 shows that the mode is set
// on creation and not forced again at each save.
TEST_F(CustorelTest, ANewSettingsFileIsItsOwnersOnly) {
    ASSERT_FALSE(QFile::exists(FicheroConfiguracionBackup()));
    config_.Guarda();
    EXPECT_EQ(test::fileMode(FicheroConfiguracionBackup()), 0600);
    QFile::setPermissions(FicheroConfiguracionBackup(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    config_.Guarda();
    EXPECT_EQ(test::fileMode(FicheroConfiguracionBackup()), 0640);  // an existing file keeps its mode
}

TEST_F(CustorelTest, AutomaticRunBacksUpAndClosesWithoutSavingTheSettings) {
    writeSettings();
    // The whole file is kept as bytes, so that even a rewrite with the same values in another
    // layout would be noticed after the window closes.
    QByteArray settings = readFile(FicheroConfiguracionBackup());
    test::ScriptedMessages msgs;
    TFCustorel w(true);
    w.show();
    // The copy is finished when Arranque returns, so the result can be checked straight away
    // without running the event loop.
    w.Arranque();
    EXPECT_EQ(w.panel(6), "<B>Copia de Seguridad Finalizada con Exito</B>");
    // The test checks that Timer1 is running with its 5000 ms interval and then closes the window
    // itself instead of waiting for it.
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_EQ(w.Timer1.interval(), 5000);
    EXPECT_EQ(backups().size(), 1);
    w.close();
    EXPECT_EQ(readFile(FicheroConfiguracionBackup()), settings);
}

TEST_F(CustorelTest, AutomaticRunStaysOpenOnFailure) {
    // The path must be changed before writeSettings, because the window takes its database from
    // the settings file and not from config_.
    config_.fichero = tempPath("no-existe.fdb");
    writeSettings();
    test::ScriptedMessages msgs;
    // One answer is queued without saying what the message must be; its kind and the number of
    // messages are checked after the run.
    msgs.reply(ui::Result::Ok);
    TFCustorel w(true);
    w.show();
    w.Arranque();
    EXPECT_EQ(w.panel(6), "<B>Error durante la realización de la copia</B>");
    // With Timer1 idle the window stays up and its error text can still be read, unlike after a
    // successful run.
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(CustorelTest, InteractiveSaveWritesTheWindowsValues) {
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();  // the test drives the start-up itself
    // Fills the controls from the settings file. It has to come before the edits below, which it
    // would otherwise overwrite.
    w.LeeConfiguracion();
    EXPECT_EQ(w.eDatabase->text(), databaseFile());
    w.eDirectorio->setText(tempPath("otra"));
    w.dtpProgramacion->setTime(QTime(6, 15, 0));
    w.btnProgramacion->setChecked(false);
    w.GuardaConfiguracion();
    // Opened after the save, so that it holds the new values. FICHERO is checked too, to show that
    // a save leaves the field nobody touched as it was.
    files::IniFile ini(FicheroConfiguracionBackup());
    EXPECT_EQ(ini.value("BACKUP", "DIRECTORIO"), tempPath("otra"));
    EXPECT_EQ(ini.value("BACKUP", "HORA"), "06:15:00");
    EXPECT_EQ(ini.value("BACKUP", "AUTOMATICO"), "0");
    EXPECT_EQ(ini.value("BACKUP", "FICHERO"), databaseFile());
}

// One window goes through every way a restore can stop, then through a successful one, and the
// blocks depend on their order: the refusals must leave no ".OLD" file, the success creates it,
// and the last block needs it to be there.
TEST_F(CustorelTest, RestoreAsksAndStopsAtEachRefusal) {
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();  // the test drives the start-up itself
    w.LeeConfiguracion();
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    backUp(rutas);
    // The fixture's own connection would count as another open connection and make the restore
    // fail, as the block with a second connection shows.
    conn().close();
    const QString pregunta = "¿Desea restaurar la copia de seguridad?";
    const QString sustituir =
        QString(
            "Ya existe la base de datos %1. La copia la sustituirá y la actual quedará como %1.OLD. ¿Desea sustituirla?")
            .arg(databaseFile());
    using K = ui::MessageKind;

    {  // cancelled at the file dialog
        test::ScriptedMessages msgs;
        // This callback takes the place of the file dialog, and an empty name means that the user
        // cancelled. The count of 0 shows that the restore then ends without asking anything.
        w.eligeCopia = [](const QString&) { return QString(); };
        w.Restaurar();
        EXPECT_EQ(msgs.count(), 0);
    }
    // From here on the dialog "chooses" the copy made above, and each call also checks that it was
    // offered the folder of the copies.
    w.eligeCopia = [&](const QString& carpeta) {
        EXPECT_EQ(carpeta, CarpetaCopias(config_));
        return rutas.final;
    };
    {  // "No" to the question
        test::ScriptedMessages msgs;
        msgs.expect(K::Confirmation, pregunta, ui::Result::No);
        w.Restaurar();
    }
    {  // "No" to replacing the database that is there
        test::ScriptedMessages msgs;
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes).expect(K::Confirmation, sustituir, ui::Result::No);
        w.Restaurar();
    }
    {  // an empty password, then Cancel
        test::ScriptedMessages msgs;
        // Two runs share one queue. In the first, Ok with an empty password ends the restore with
        // no further message; the second cancels at the same question. Both have already agreed to
        // the replacement, so the check after the block shows that agreeing does not rename the
        // database by itself.
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes)
            .expect(K::Confirmation, sustituir, ui::Result::Yes)
            .expect(K::Password, "Password:", ui::Result::Ok, "");
        w.Restaurar();
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes)
            .expect(K::Confirmation, sustituir, ui::Result::Yes)
            .expect(K::Password, "Password:", ui::Result::Cancel);
        w.Restaurar();
    }
    EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
    {  // another workstation still connected
        // This connection lives until the end of the block. It must be gone before the next one,
        // where the same answers have to lead to a finished restore.
        auto other = newConnection();
        test::ScriptedMessages msgs;
        // An empty password counts as a refusal, so "x" is sent where the test server's password
        // is empty. The last answer is for the error, whose text is checked only in part below and
        // so is not given to expect.
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes)
            .expect(K::Confirmation, sustituir, ui::Result::Yes)
            .expect(K::Password, "Password:", ui::Result::Ok, password().isEmpty() ? "x" : password())
            .reply(ui::Result::Ok);
        w.Restaurar();
        ASSERT_EQ(msgs.count(), 4);
        EXPECT_EQ(msgs.messages()[3].kind, K::Error);
        EXPECT_TRUE(msgs.messages()[3].text.contains("otras conexiones abiertas"));
        EXPECT_FALSE(QFile::exists(databaseFile() + ".OLD"));
    }
    {  // restored
        test::ScriptedMessages msgs;
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes)
            .expect(K::Confirmation, sustituir, ui::Result::Yes)
            .expect(K::Password, "Password:", ui::Result::Ok, password().isEmpty() ? "x" : password())
            .expect(K::Notice, "Restauraciuón Finalizada", ui::Result::Ok);
        w.Restaurar();
        // The file left here is also the starting point of the next block.
        EXPECT_TRUE(QFile::exists(databaseFile() + ".OLD"));
    }
    {  // the ".OLD" name is taken now: the notice says why nothing is done
        test::ScriptedMessages msgs;
        // All three questions are still asked before the notice, and any password that is not
        // empty will do to get there.
        msgs.expect(K::Confirmation, pregunta, ui::Result::Yes)
            .expect(K::Confirmation, sustituir, ui::Result::Yes)
            .expect(K::Password, "Password:", ui::Result::Ok, "x")
            .expect(K::Notice,
                    QString("Error cambiando el nombre del fichero actual.\nYa existe %1.OLD de una restauración "
                            "anterior; muévalo o bórrelo antes de restaurar otra copia.")
                        .arg(databaseFile()),
                    ui::Result::Ok);
        w.Restaurar();
    }
    EXPECT_TRUE(readLog().contains(QString("Restaurada la copia %1 en %2; la base de datos anterior queda en %2.OLD")
                                       .arg(rutas.final, databaseFile())))
        << readLog().toStdString();
}

// Cron's own reading of a command: "\\%" gives "%" (the backslash goes), any
// other backslash stays, and an unescaped "%" ends the command (the rest
// becomes its standard input).
QString cronCommand(const QString& cmd) {
    // A backslash is copied at once and taken back only if "%" follows. A second backslash uses up
    // the first, so the pair protects nothing after it: from a\\%b the result is a\\, because the
    // "%" is then unescaped and ends the command.
    QString out;
    bool escaped = false;
    for (QChar ch : cmd) {
        if (escaped) {
            if (ch == '%') out.chop(1);
            out += ch;
            escaped = false;
            continue;
        }
        if (ch == '\\') {
            escaped = true;
            out += ch;
            continue;
        }
        if (ch == '%') break;
        out += ch;
    }
    return out;
}

// Runs the generated command for real instead of comparing its text: the line goes through
// cronCommand and then /bin/sh, and a small script records the folder and arguments that reach it.
// The paths are chosen for the characters that cron or the shell treat specially: percent signs,
// quotes, backslashes, spaces, "$", backticks and wildcards.
TEST(Schedule, CommandSurvivesCronAndTheShell) {
    QTemporaryDir dir;
    const QString seen = dir.filePath("visto.txt");
    // Each program path and folder, as cron and then the shell pass them on.
    struct Case {
        const char* program;
        const char* home;
    } cases[] = {
        {"/opt/taller/Custorel", ""},
        {"/opt/taller 100%/Custorel", "/srv/datos 50%"},
        {"/opt/O'Brien %%/Custorel", "/srv/%d%m"},
        {"/opt/a\\%b/Custorel", "/srv/fin\\"},
        {"/opt/%'\\'%/Custorel", "/srv/\\%\\\\%"},
        {"/opt/$HOME `x` \"y\"/Custorel", "/srv/*;&|"},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array is the case's index, which gives the programs
        // separate folders p0, p1 and so on.
        const QString program = dir.filePath("p" + QString::number(&c - cases)) + c.program;
        QDir().mkpath(QFileInfo(program).absolutePath());
        // A stand-in program that writes down what it received.
        writeFile(program, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$BRENVO_HOME\" \"$*\" > \"$VISTO\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Otherwise a command that ran nothing could be judged by the output of the round before.
        QFile::remove(seen);
        const QString line = LineaTarea(QTime(3, 0), program, QString::fromUtf8(c.home));
        // Drops the five time fields in front and, at the end, the mark with the space before it.
        // From "0 3 * * * '/p/Custorel' AUTO # Custorel" this leaves "'/p/Custorel' AUTO". Spaces
        // inside the path are kept, since section returns everything from the sixth field on.
        const QString command = line.section(' ', 5).chopped(kMarcaTarea.size() + 1);
        QProcess sh;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("VISTO", seen);
        // In the case with an empty folder the script must see no value, and one inherited from
        // the test's own environment would be recorded instead.
        e.remove("BRENVO_HOME");
        sh.setProcessEnvironment(e);
        sh.start("/bin/sh", {"-c", cronCommand(command)});
        ASSERT_TRUE(sh.waitForFinished(30000));
        EXPECT_EQ(sh.exitCode(), 0) << line.toStdString() << sh.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(readFile(seen)), QString::fromUtf8(c.home) + "\nAUTO\n") << line.toStdString();
    }
}

TEST(Schedule, LineQuotingAndReplacement) {
    // Cron works in whole minutes, so the 59 seconds are dropped and 23:05:59 becomes "5 23".
    EXPECT_EQ(LineaTarea(QTime(23, 5, 59), "/opt/taller/Custorel", ""),
              "5 23 * * * '/opt/taller/Custorel' AUTO # Custorel");
    // The path is in single quotes, which are closed around each special character and opened
    // again after it: the apostrophe becomes '\'' and the percent sign '\%'. Cron removes the
    // backslash before "%", and the shell joins the pieces into one word.
    EXPECT_EQ(ComandoTarea("/opt/O'Brien 100%/Custorel", "/srv/datos taller"),
              "BRENVO_HOME='/srv/datos taller' '/opt/O'\\''Brien 100'\\%'/Custorel' AUTO");
    // A line break would end the crontab line and turn the rest of the path into a line of its
    // own, so it is refused and not quoted.
    EXPECT_THROW(ComandoTarea("/opt/a\nrm -rf /", ""), BackupError);

    const QString mine = "0 2 * * * '/viejo/Custorel' AUTO # Custorel";
    const QString others = "MAILTO=yo@example.com\n30 1 * * * /usr/bin/otro # no es nuestra\n";
    // Our line is replaced where it stands, and the others come back unchanged, including the one
    // that ends in a comment of its own.
    EXPECT_EQ(CambiaLineaTarea(others + mine + "\n", "1 3 * * * x # Custorel"), others + "1 3 * * * x # Custorel\n");
    // An empty new line means removal, and on an empty table that changes nothing.
    EXPECT_EQ(CambiaLineaTarea(others + mine + "\n", ""), others);
    EXPECT_EQ(CambiaLineaTarea("", ""), "");
    // The task is found here although the last line has no line break, and its hour is read from
    // the fields "0 2".
    EXPECT_TRUE(BuscaTarea(others + mine).existe);
    EXPECT_EQ(BuscaTarea(others + mine).hora, QTime(2, 0));
    EXPECT_FALSE(BuscaTarea(others).existe);
}

TEST_F(CustorelTest, ScheduleButtonWritesAndRemovesOnlyOurCrontabLine) {
    // Must exist before the window is used, because LeeConfiguracion already looks at the crontab.
    FakeCrontab cron;
    const QByteArray others = "30 1 * * * /usr/bin/otro\n";
    cron.setTable(others);
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();  // the test drives the start-up itself
    w.LeeConfiguracion();
    w.dtpProgramacion->setTime(QTime(21, 45, 0));

    w.btnProgramacion->setChecked(true);
    w.CambiaProgramacion();
    // The task is added after the existing line and names the running program, which here is the
    // test itself, along with the BRENVO_HOME in force.
    QString expected =
        QString::fromLatin1(others) +
        LineaTarea(QTime(21, 45), QCoreApplication::applicationFilePath(), qEnvironmentVariable("BRENVO_HOME")) + "\n";
    EXPECT_EQ(cron.table(), expected);
    // Pressing the button also saves the settings, so AUTOMATICO follows the crontab without a
    // separate save; the release further down is checked the same way.
    EXPECT_EQ(files::IniFile(FicheroConfiguracionBackup()).value("BACKUP", "AUTOMATICO"), "1");

    // A time typed into the picker releases the button; the task stays.
    w.dtpProgramacion->setFocus();
    w.dtpProgramacion->setTime(QTime(4, 0, 0));
    // The window is not shown, so the picker may not get the focus; the button is checked only if
    // it did. The crontab must be unchanged in either case.
    if (w.dtpProgramacion->hasFocus()) {
        EXPECT_FALSE(w.btnProgramacion->isChecked());
    }
    EXPECT_EQ(cron.table(), expected);

    w.btnProgramacion->setChecked(false);
    w.CambiaProgramacion();
    EXPECT_EQ(cron.table(), QString::fromLatin1(others));
    EXPECT_EQ(files::IniFile(FicheroConfiguracionBackup()).value("BACKUP", "AUTOMATICO"), "0");
}

// The crontab decides over the settings. AUTOMATICO is 1 throughout, yet the button is down only
// when our line is in the table, and then the picker shows that line's 4:15 and not the 23:00 of
// the file.
TEST_F(CustorelTest, ScheduleButtonShowsWhatTheCrontabHolds) {
    FakeCrontab cron;
    writeSettings();  // AUTOMATICO=1, HORA 23:00:00
    struct Case {
        QByteArray table;
        bool down;
        QTime time;
    } cases[] = {
        {"", false, QTime(23, 0)},
        {"30 1 * * * /usr/bin/otro\n", false, QTime(23, 0)},
        {"30 1 * * * /usr/bin/otro\n15 4 * * * '/opt/Custorel' AUTO # Custorel\n", true, QTime(4, 15)},
    };
    for (const Case& c : cases) {
        cron.setTable(c.table);
        TFCustorel w(false);
        w.Timer2.stop();
        w.LeeConfiguracion();
        EXPECT_EQ(w.btnProgramacion->isChecked(), c.down) << c.table.constData();
        EXPECT_EQ(w.dtpProgramacion->time(), c.time) << c.table.constData();
    }
}

TEST_F(CustorelTest, ProgramRunWithAutoWritesABackupThatRestores) {
    writeSettings();
    QByteArray settings = readFile(FicheroConfiguracionBackup());
    auto before = rows(conn());
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Makes the child process run as cron would start it, with no display and no Qt platform
    // chosen for it.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) e.remove(v);
    QProcess p;
    p.setProcessEnvironment(e);
    // The program is looked for in the test's own folder, so it has to be built there before this
    // test can pass.
    p.start(QCoreApplication::applicationDirPath() + "/Custorel", {"AUTO"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(readFile(FicheroConfiguracionBackup()), settings);

    ConfiguracionBackup nueva = config_;
    // Restoring to a new path leaves the source database alone, so the rows read before the run
    // can be compared with those of the copy.
    nueva.fichero = tempPath("restaurada.fdb");
    DB_ASSERT_NO_THROW(RestauraCopia(nueva, config_.directorio + "/" + backups()[0], password()));
    db::Connection restored(test::paramsFor(nueva.fichero));
    DB_ASSERT_NO_THROW(restored.open());
    EXPECT_EQ(rows(restored), before);

    // Without a screen a failed run ends with an error instead of waiting.
    config_.fichero = tempPath("no-existe.fdb");
    writeSettings();
    p.start(QCoreApplication::applicationDirPath() + "/Custorel", {"AUTO"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Custorel:"));
}

}  // namespace

namespace {

// Shown as the program shows it on a 1366 x 768 screen: centred, the whole
// window on the screen, its status line included.
TEST_F(CustorelTest, TheWindowIsCentredAndItsStatusLineOnTheScreen) {
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Arranque();
    // Lets the pending layout and move events take effect before any position is measured.
    QCoreApplication::processEvents();
    const QRect pantalla = w.screen()->availableGeometry();
    // The positions below mean something only on a screen of this size, so the test stops here on
    // any other.
    ASSERT_EQ(pantalla.size(), QSize(1366, 768)) << "the test runs on the users' screen";
    EXPECT_TRUE(pantalla.contains(w.frameGeometry())) << qPrintable(QString("%1,%2 %3x%4")
                                                                        .arg(w.frameGeometry().x())
                                                                        .arg(w.frameGeometry().y())
                                                                        .arg(w.frameGeometry().width())
                                                                        .arg(w.frameGeometry().height()));
    // The status bar's own coordinates start at its corner, so they are mapped to the screen
    // before being compared with it.
    const QRect linea(w.statusBar()->mapToGlobal(QPoint(0, 0)), w.statusBar()->size());
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_TRUE(pantalla.contains(linea)) << linea.bottom();
    // Halving odd sizes can shift a centre by a pixel in each direction, hence the tolerance of 2.
    EXPECT_LE((w.frameGeometry().center() - pantalla.center()).manhattanLength(), 2);

    // A long path typed in puts its message on the status line, which cuts
    // it at its edge instead of widening the window.
    QTest::mouseClick(w.eDatabase, Qt::LeftButton);
    QTest::keyClick(w.eDatabase, Qt::Key_End);
    // The folder name has 34 characters with its slash, so eight of them add 272 to the path,
    // enough to test whether the message can push the window wider.
    QTest::keyClicks(w.eDatabase, "/" + QString("carpeta-de-las-copias-restauradas/").repeated(8) + "otra.fdb");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.panel(6).contains("Las copias de seguridad se harán de")) << w.panel(6).toStdString();
    EXPECT_TRUE(pantalla.contains(w.frameGeometry())) << w.frameGeometry().width();
}

// As a user does it: another file typed into "Fichero Base de Datos", then
// "Restaurar Copia": the copy goes where the window says (the database of
// the settings stays), the log says so; a second restore there asks before
// replacing it. A backup shows the name of the file it wrote.
TEST_F(CustorelTest, RestoreGoesWhereTheWindowSaysAndTheBackupShowsItsFile) {
    writeSettings();
    TFCustorel w(false);
    w.Timer2.stop();
    w.resize(1366, 768);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Arranque();
    // The name shown at start-up is only a forecast. The wait of over a second makes the real
    // backup's name differ from it, so the label can match the new file only if the backup updated
    // it.
    const QString previsto = w.Label2->text();
    QTest::qWait(1100);  // the next backup gets a name of its own
    test::ScriptedMessages msgs;
    QTest::mouseClick(w.btnBackup, Qt::LeftButton);
    ASSERT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(w.Label2->text(), backups().first());
    EXPECT_NE(w.Label2->text(), previsto);
    const QString copia = config_.directorio + "/" + backups().first();
    conn().close();

    const QString otra = tempPath("otra.fdb");
    QTest::mouseClick(w.eDatabase, Qt::LeftButton);
    ASSERT_TRUE(w.eDatabase->hasFocus());
    QTest::keyClick(w.eDatabase, Qt::Key_End);
    // End and then Shift+Home select the whole text, so that typing replaces the old path instead
    // of adding to it.
    QTest::keyClick(w.eDatabase, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w.eDatabase, otra);
    w.eligeCopia = [&](const QString&) { return copia; };
    const QString clave = password().isEmpty() ? "x" : password();
    // The status line says at once where the backups would copy from; the
    // save that the restore makes asks first.
    const QString aviso =
        QString("Las copias de seguridad se harán de %1, no de la base de datos de los programas (%2)")
            .arg(otra, databaseFile());
    // The panel holds HTML, so the expected text has to be escaped in the same way before the
    // comparison.
    EXPECT_EQ(w.panel(6), "<B>" + aviso.toHtmlEscaped() + "</B>");
    using K = ui::MessageKind;
    // The save question comes first, because the restore stores the window's settings before it
    // starts. No question about replacing appears, since the target file does not exist yet.
    msgs.expect(K::Confirmation,
                QString("Las copias de seguridad, también las programadas, se harán a partir de ahora de %1 y no de "
                        "la base de datos de los programas (%2, en BrenvoFB.INI). ¿Desea guardar la configuración así?")
                    .arg(otra, databaseFile()),
                ui::Result::Yes)
        .expect(K::Confirmation, "¿Desea restaurar la copia de seguridad?", ui::Result::Yes)
        .expect(K::Password, "Password:", ui::Result::Ok, clave)
        .expect(K::Notice, "Restauraciuón Finalizada", ui::Result::Ok);
    QTest::mouseClick(w.btnRestaurar, Qt::LeftButton);
    EXPECT_EQ(msgs.pending(), 0) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(otra));
    EXPECT_FALSE(QFileInfo::exists(databaseFile() + ".OLD"));
    EXPECT_EQ(ConfiguracionBackup::Lee().fichero, otra);
    EXPECT_TRUE(readLog().contains(QString("Restaurada la copia %1 en %2").arg(copia, otra)))
        << readLog().toStdString();
    {
        db::Connection c(test::paramsFor(otra));
        c.open();
        EXPECT_EQ(rows(c).size(), 500u);
    }
    // The file is there now: "No" to replacing it leaves it alone.
    msgs.clear();
    // This time the save asks nothing: the settings already hold the other path. The question
    // about replacing is new, because the first restore created the file.
    msgs.expect(K::Confirmation, "¿Desea restaurar la copia de seguridad?", ui::Result::Yes)
        .expect(K::Confirmation,
                QString("Ya existe la base de datos %1. La copia la sustituirá y la actual quedará como %1.OLD. "
                        "¿Desea sustituirla?")
                    .arg(otra),
                ui::Result::No);
    QTest::mouseClick(w.btnRestaurar, Qt::LeftButton);
    EXPECT_EQ(msgs.pending(), 0);
    EXPECT_FALSE(QFileInfo::exists(otra + ".OLD"));
    EXPECT_EQ(w.panel(6), "<B>" + aviso.toHtmlEscaped() + "</B>");

    // A backup from the restored file asks every time: "No" copies nothing,
    // "Yes" copies that file, as the log says.
    const QString preguntaCopia = QString(
                                      "La copia de seguridad se hará de %1 y no de la base de datos de los "
                                      "programas (%2, en BrenvoFB.INI). ¿Desea hacerla?")
                                      .arg(otra, databaseFile());
    msgs.clear();
    msgs.expect(K::Confirmation, preguntaCopia, ui::Result::No);
    QTest::mouseClick(w.btnBackup, Qt::LeftButton);
    EXPECT_EQ(msgs.pending(), 0);
    EXPECT_EQ(backups().size(), 1);
    // Again leaves time for a new name, so that the second backup adds a file and the count can
    // reach 2.
    QTest::qWait(1100);
    msgs.clear();
    msgs.expect(K::Confirmation, preguntaCopia, ui::Result::Yes);
    QTest::mouseClick(w.btnBackup, Qt::LeftButton);
    EXPECT_EQ(msgs.pending(), 0) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(backups().size(), 2);
    EXPECT_TRUE(readLog().contains(QString("Copia de %1 terminada en").arg(otra))) << readLog().toStdString();
}

// "No" to the question keeps the programs' database as the backups' one:
// neither "Guardar Configuración" nor closing the window saves the other
// file, and the status line keeps saying where the window points.
TEST_F(CustorelTest, DecliningAnotherDatabaseKeepsTheBackupsOnTheProgramsOne) {
    writeSettings();
    // Held by a pointer so that the test can later put a fresh window in its place.
    auto w = std::make_unique<TFCustorel>(false);
    w->Timer2.stop();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->Arranque();
    EXPECT_FALSE(w->panel(6).contains("Las copias de seguridad se harán de")) << w->panel(6).toStdString();
    const QString otra = tempPath("otra.fdb");
    QTest::mouseClick(w->eDatabase, Qt::LeftButton);
    QTest::keyClick(w->eDatabase, Qt::Key_End);
    QTest::keyClick(w->eDatabase, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w->eDatabase, otra);
    EXPECT_TRUE(w->panel(6).contains(otra.toHtmlEscaped())) << w->panel(6).toStdString();
    const QString pregunta =
        QString(
            "Las copias de seguridad, también las programadas, se harán a partir de ahora de %1 y no de la base "
            "de datos de los programas (%2, en BrenvoFB.INI). ¿Desea guardar la configuración así?")
            .arg(otra, databaseFile());
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, pregunta, ui::Result::No);
    QTest::mouseClick(w->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(ConfiguracionBackup::Lee().fichero, databaseFile());
    // The first "No" is not remembered: closing the window tries to save and asks again. Refusing
    // there drops the change but still lets the window close.
    msgs.expect(ui::MessageKind::Confirmation, pregunta, ui::Result::No);
    QTest::mouseClick(w->AdvGlowButton2, Qt::LeftButton);
    EXPECT_EQ(msgs.pending(), 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ConfiguracionBackup::Lee().fichero, databaseFile());
    // A window opened afresh reads the programs' database: no message, nothing asked.
    w = std::make_unique<TFCustorel>(false);
    w->Timer2.stop();
    w->Arranque();
    EXPECT_FALSE(w->panel(6).contains("Las copias de seguridad se harán de"));
    QTest::mouseClick(w->btnGuardar, Qt::LeftButton);
    // Still the two messages from before, so saving from the fresh window asked nothing.
    EXPECT_EQ(msgs.count(), 2);
}

}  // namespace
