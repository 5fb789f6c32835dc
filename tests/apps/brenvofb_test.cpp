// The main program on a new database: the installation's first user, the
// start-up through the main window TSAT, its rights and its close.

#include "common/password_hash.h"
#include "core/startup/splash.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/os/termination.h"
#include "workshop/startup_module.h"
#include "workshop/tsat.h"

#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

// What one run of the first-user tool left behind. The code starts at -1, which none of the tests
// expects, so a value never filled in cannot pass for success.
struct Salida {
    int codigo = -1;
    QString texto;
    QString errores;
};

// Runs the first-user tool as a separate process on the fixture's own database, then drives the
// main window inside the test process. The tool's printed password is the only link between the
// two: primerUsuario returns the output, contrasenya picks the password out of it and arrancaSAT
// logs in with it.
class Programa : public test::ArranqueTest {
public:
    Programa() : ArranqueTest("v1") {}

    // On a server the database user belongs to the server and would outlive this test's database,
    // so it is dropped here. The drop needs the fixture's connection and so comes before the base
    // TearDown. The error is swallowed because a test that never ran the tool, such as
    // TerminalShortcutChoice, has no such user.
    void TearDown() override {
        if (test::useServer()) {
            try {
                sql("DROP USER ADMINISTRADOR");
            } catch (const db::Error&) {
            }
        }
        ArranqueTest::TearDown();
    }

    QString clave() const { return env_->programDir() + "/usuario-inicial.txt"; }

    // Runs the tool to its end and returns its exit code and both outputs. The database and the
    // password file are positional and come first; `mas` goes last. A run longer than 60 seconds
    // is recorded as a failure, but the method still returns.
    Salida primerUsuario(const QStringList& mas = {}) {
        QStringList args = {databaseFile(), clave()};
        const db::ConnectionParams p = params();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (test::useServer()) {
            args << "--servidor" << QString("%1/%2").arg(p.server).arg(p.port);
            // The server password travels in the environment, not among the arguments, where a
            // process listing would show it.
            e.insert("ISC_PASSWORD", p.password);
        }
        QProcess proc;
        proc.setProcessEnvironment(e);
        proc.start(QCoreApplication::applicationDirPath() + "/brenvo-primer-usuario", args + mas);
        EXPECT_TRUE(proc.waitForFinished(60000));
        return {proc.exitCode(), QString::fromLocal8Bit(proc.readAllStandardOutput()),
                QString::fromLocal8Bit(proc.readAllStandardError())};
    }

    // The password the tool printed.
    static QString contrasenya(const Salida& s) {
        // With no match, captured(1) is an empty string, so a caller that cares has to check the
        // length, as the first test does.
        static const QRegularExpression linea("Contraseña:\\s+(\\S+)");
        return linea.match(s.texto).captured(1);
    }

    ResultadoArranque arrancaSAT(TSAT& sat, const QString& usuario, const QString& contrasenya) {
        return sat.FormCreate(entorno({}, usuario, contrasenya));
    }
};

TEST_F(Programa, FirstUserIsMadeOnceWithARandomPassword) {
    const Salida s = primerUsuario();
    ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();
    const QString c = contrasenya(s);
    // Also proves that the password was found in the output: without a match the size would be 0
    // and the comparisons below would mean nothing.
    ASSERT_EQ(c.size(), 16) << s.texto.toStdString();
    EXPECT_TRUE(s.texto.contains("Usuario inicial: ADMINISTRADOR"));

    QFile f(clave());
    ASSERT_TRUE(f.exists());
    // Readable by its owner only.
    EXPECT_TRUE(f.permissions() & QFile::ReadOwner);
    // The mask joins every group and other bit, so a single one of them set is enough to fail.
    EXPECT_FALSE(f.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares the whole content, final line break included, so an extra line in the file fails
    // too.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "usuario: ADMINISTRADOR\ncontraseña: " + c + "\n");

    // Stored as a hash only, with every right and the role.
    const QString almacenada =
        db::Query::scalar(conn(), "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = 'ADMINISTRADOR'").asString();
    // Two checks are needed: the first that the column holds something in the hash's form, the
    // second that this hash belongs to the password printed.
    EXPECT_TRUE(EsHashContrasenya(almacenada));
    EXPECT_TRUE(ContrasenyaCoincide(almacenada, c));
    // The four rights are conditions of the WHERE, so one that is false or null drops the row and
    // the count becomes 0.
    EXPECT_EQ(db::Query::scalar(conn(),
                                "SELECT COUNT(*) FROM USUARIOS WHERE USUARIO = 'ADMINISTRADOR' AND "
                                "MODIFICARFACTURAS AND TABSHEETHISTORIAL AND BBARCHIVAR AND SBOPERARIOS")
                  .asInt(),
              1);
    // In Firebird's privilege table 'M' marks membership of a role. The names there are padded
    // with blanks, hence the TRIM on both.
    EXPECT_EQ(db::Query::scalar(conn(),
                                "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
                                "WHERE RDB$PRIVILEGE = 'M' AND TRIM(RDB$USER) = 'ADMINISTRADOR'")
                  .asString(),
              "RDB$ADMIN");

    // A second run changes nothing.
    const Salida otra = primerUsuario();
    EXPECT_EQ(otra.codigo, 1);
    EXPECT_TRUE(otra.errores.contains("ya existe"));
    // With this option an existing user is not an error: the same situation that gave code 1 above
    // now gives 0 and prints nothing.
    const Salida callada = primerUsuario({"--si-no-existe"});
    EXPECT_EQ(callada.codigo, 0);
    EXPECT_TRUE(callada.texto.isEmpty());
    // Compared with the hash read before the two extra runs, so a run that quietly set a new
    // password would show here.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = 'ADMINISTRADOR'").asString(),
              almacenada);
}

TEST_F(Programa, FirstUserStartsTheProgramAndClosesItsSession) {
    const Salida s = primerUsuario();
    ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();
    // A row in ACCESOS takes the named option away from the user: SeleccionarEstilo1 ends disabled
    // below, while Informacion1, which has no row, stays enabled. The rows must be in before the
    // start-up applies them.
    sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES ('ADMINISTRADOR', 'SeleccionarEstilo1')");
    sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES ('ADMINISTRADOR', 'Borrar')");

    TSAT sat;
    ASSERT_EQ(int(arrancaSAT(sat, "ADMINISTRADOR", contrasenya(s))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString() << " " << lineasLog().join("|").toStdString();
    EXPECT_EQ(sat.windowTitle(),
              "Taliora Brenvo Vesprel 7.12.1.227 [AL:01][SV:01][SR:01][SG:01][USR:ADMINISTRADOR][ROL:RDB$ADMIN]")
        << "the first user of a new database sells in series 01 from warehouse 01";
    // Pins the number of log lines written up to this point, so a start-up step that logs one line
    // more or less has to change this figure. The message prints the whole log to find it.
    EXPECT_EQ(lineasLog().size(), 64) << lineasLog().join("\n").toStdString();
    EXPECT_FALSE(sat.SeleccionarEstilo1->isEnabled());
    EXPECT_TRUE(sat.Informacion1->isEnabled());
    EXPECT_EQ(sat.moduloDatos()->TagReparaciones(), 0);
    EXPECT_EQ(sat.moduloDatos()->DatabaseMAESTROS().currentRole(), "RDB$ADMIN");
    // Compares addresses: the connection registered under this name must be the data module's own
    // object, not another one to the same database.
    EXPECT_EQ(db::Connection::find("maestros"), &sat.moduloDatos()->DatabaseMAESTROS());
    EXPECT_EQ(SAT, &sat);

    // The splash goes when the main window is first activated.
    ASSERT_TRUE(SplashFrm);
    sat.show();
    sat.activateWindow();
    // qWaitFor keeps processing events while it polls, which the window's activation needs in
    // order to arrive. It gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return !SplashFrm; }, 5000));

    // A new user starts with every filter button down, so the list shows
    // orders, but for the delivered orders' button, which always starts up.
    const auto filtros = sat.PanelFiltro->findChildren<QAbstractButton*>();
    ASSERT_EQ(filtros.size(), 9);
    EXPECT_EQ(std::count_if(filtros.begin(), filtros.end(), [](QAbstractButton* b) { return !b->isChecked(); }), 1);
    // Leaves a pattern that can be recognised after saving: eight buttons down and only
    // SpeedButton10 up. It is stored as one character per button, 1 for down, with this one in
    // second place: "101111111".
    for (QAbstractButton* b : filtros) {
        b->setChecked(b->objectName() != "SpeedButton10");
    }
    sat.cbOperarios->addItem("PEPE");
    // Selects the entry just added, so the name saved on closing can only come from this choice.
    sat.cbOperarios->setCurrentIndex(sat.cbOperarios->count() - 1);
    sat.close();
    db::Query q(conn(), "SELECT BOTONESFILTRO, OPERARIO FROM PARAMETROS_USUARIO WHERE USUARIO = 'ADMINISTRADOR'");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "101111111");
    EXPECT_EQ(q.value(1).asString(), "PEPE");
    // A null SALIDA does not satisfy the comparison, so the count is 1 only if closing wrote the
    // exit time on this very login.
    EXPECT_EQ(db::Query::scalar(conn(),
                                "SELECT COUNT(*) FROM LOGINS WHERE USUARIO = 'ADMINISTRADOR' AND "
                                "ID = :ID AND SALIDA >= ENTRADA",
                                {{"ID", sat.idLogin()}})
                  .asInt(),
              1);
    EXPECT_TRUE(msgs_->texts().isEmpty());
}

TEST_F(Programa, WrongPasswordEndsBeforeTheMainWindow) {
    // The user has to exist, so that the refusal comes from the password and not from an unknown
    // name.
    ASSERT_EQ(primerUsuario().codigo, 0);
    TSAT sat;
    EXPECT_EQ(int(arrancaSAT(sat, "ADMINISTRADOR", "plumtrove")), int(ResultadoArranque::UsuarioIncorrecto));
    EXPECT_EQ(msgs_->texts(), QStringList{"Usuario o contraseña incorrecto"});
    EXPECT_EQ(lineasLog().last(), "Usuario o contraseña incorrecto");
    // Closing a window that never started writes nothing.
    sat.close();
    // Neither the refused start nor the close may leave a login row.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM LOGINS").asInt(), 0);
}

TEST_F(Programa, TerminalShortcutChoice) {
    TSAT sat;
    QStringList argumentos;
    // Replaces the step that makes the shortcut with one that notes its argument. The window is
    // never started here: the menu action works on a constructed TSAT.
    sat.creaAccesoDirecto = [&](const QString& a) { argumentos << a; };
    // The answer is queued before the trigger because the question is asked while the action runs.
    // Ok gives "Principal=S" and Cancel gives "Principal=N"; Cancel does not abandon the action.
    msgs_->expect(ui::MessageKind::Confirmation, "¿Qué Tipo de Terminal Desea?", ui::Result::Ok);
    sat.EstablecerMaestroCliente1->trigger();
    msgs_->expect(ui::MessageKind::Confirmation, "¿Qué Tipo de Terminal Desea?", ui::Result::Cancel);
    sat.EstablecerMaestroCliente1->trigger();
    EXPECT_EQ(argumentos, (QStringList{"Principal=S", "Principal=N"}));
}

// Whether the process has a handler on that signal (SigCgt of /proc).
bool capturaSenal(pid_t pid, int sig) {
    QFile f(QString("/proc/%1/status").arg(pid));
    // A process that has already gone has no status file, and that counts as not catching the
    // signal.
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The field is a hexadecimal mask in which signal n is bit n - 1. For SIGTERM, 15, the mask is
    // shifted by 14, so 4000 gives 1; for SIGINT, 2, the bit is the one worth 2.
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("SigCgt:")) return (linea.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// SIGTERM on the running program closes the main window through its own close
// path (the user's state, the login's exit time), even with the engine's own
// handlers installed, and ends the event loop with 128 + 15.
TEST_F(Programa, SigtermRunsTheClosePath) {
    const Salida s = primerUsuario();
    ASSERT_EQ(s.codigo, 0) << s.errores.toStdString();
    // The engine's client is started before the first installation of the handlers, and the
    // start-up then opens the database. The handlers are installed again after that, so that the
    // program's own are the ones in force when the signal comes.
    db::startClient();
    os::closeOnTermination();
    TSAT sat;
    ASSERT_EQ(int(arrancaSAT(sat, "ADMINISTRADOR", contrasenya(s))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    os::closeOnTermination();  // as the program does once the engine is up
    sat.show();
    sat.cbOperarios->addItem("PEPE");
    sat.cbOperarios->setCurrentIndex(sat.cbOperarios->count() - 1);
    // Queued with no delay so that the signal is raised from inside the event loop. Sent before
    // exec, it would come when there is no loop yet to end.
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    const int codigo = QCoreApplication::exec();
    EXPECT_EQ(codigo, 128 + SIGTERM);
    // The code of the signal, 143 here, wins over the 0 passed in.
    EXPECT_EQ(os::exitCode(0), 128 + SIGTERM);
    EXPECT_FALSE(sat.isVisible());
    EXPECT_EQ(
        db::Query::scalar(conn(), "SELECT OPERARIO FROM PARAMETROS_USUARIO WHERE USUARIO = 'ADMINISTRADOR'").asString(),
        "PEPE");
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM LOGINS WHERE ID = :ID AND SALIDA >= ENTRADA",
                                {{"ID", sat.idLogin()}})
                  .asInt(),
              1);
}

// The programs themselves (the main one and the till), at their login dialog
// on a program folder made the way scripts/run makes it: SIGTERM and SIGINT
// end them with 128 + the signal, not killed by it and not left on screen.
TEST_F(Programa, TheProgramsEndOnSigtermAndSigint) {
    ASSERT_EQ(primerUsuario().codigo, 0);
    const QString home = env_->programDir();
    QFile ini(home + "/BrenvoFB.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    const db::ConnectionParams p = params();
    // Without a server SERVIDOR stays empty and FICHERO alone names the database; with one it is
    // "host/port".
    ini.write(QString("[DATABASE]\r\nSERVIDOR=%1\r\nFICHERO=%2\r\nPROTOCOLO=3\r\n")
                  .arg(p.server.isEmpty() ? QString() : QString("%1/%2").arg(p.server).arg(p.port), p.database)
                  .toUtf8());
    ini.close();
    // The test's own connection is closed while the programs use the database and opened again for
    // the final count.
    conn().close();
    for (const char* programa : {"BrenvoFB", "DravikTPV"})
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(QString("%1 %2").arg(programa).arg(sig).toStdString());
            QProcess proc;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("BRENVO_HOME", home);
            e.insert("QT_QPA_PLATFORM", "offscreen");
            proc.setProcessEnvironment(e);
            proc.start(QCoreApplication::applicationDirPath() + "/" + programa, QStringList{});
            ASSERT_TRUE(proc.waitForStarted());
            const pid_t pid = pid_t(proc.processId());
            // Once it catches the signal it is asked until it ends: the engine's
            // handler may hold the signal for the moment before the program's own.
            int vueltas = 0;
            // Sent before a handler is in place, the signal would kill the process by its default
            // action. The wait of 50 ms is both the pause between looks and the check that the
            // process has not ended by itself; 2400 turns make about 120 seconds. The counter goes
            // on into the next loop, so both share one limit.
            while (!capturaSenal(pid, sig) && !proc.waitForFinished(50) && ++vueltas < 2400) {
            }
            while (!proc.waitForFinished(200) && ++vueltas < 2400) ::kill(pid, sig);
            if (proc.state() != QProcess::NotRunning) {
                proc.kill();
                proc.waitForFinished();
                FAIL() << "sigue abierto";
            }
            // The exit status tells the two endings apart: a process killed by the signal reports
            // CrashExit, one that handled it and returned 143 or 130 reports NormalExit.
            EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << proc.readAllStandardError().toStdString();
            EXPECT_EQ(proc.exitCode(), 128 + sig) << proc.readAllStandardError().toStdString();
        }
    conn().open();
    // The four runs ended at the login dialog, so no session was ever recorded.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM LOGINS").asInt(), 0);
}

}  // namespace
