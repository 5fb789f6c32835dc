// Start-up runs: each case is one run of the whole sequence on its own copy
// of the database, checked by the log file, the messages shown and whether
// the program may go on to its main window.

#include "common/cripta.h"
#include "common/password_hash.h"
#include "common/suite_settings.h"
#include "core/schema/upgrade.h"
#include "core/startup/restrictions.h"
#include "core/startup/splash.h"
#include "core/startup/startup_log.h"
#include "core/startup/version.h"
#include "platform/db/table_metadata.h"
#include "core/utils/folders.h"
#include "platform/db/query.h"
#include "platform/files/ini_file.h"
#include "core/startup/support/startup_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

using test::ArranqueTest;

namespace {

// Serves both as the message shown and as the last log line. An empty, wrong or cancelled login,
// an unknown user and a refusal by the server share this one text.
const QString kFallo = "Usuario o contraseña incorrecto";

// The texts of steps 1..ultimo, with the update lines after step 14 when
// asked and the failure line at the end when asked.
QStringList esperadas(int ultimo, bool fallo = false, bool actualiza = false) {
    QStringList r;
    // Steps count from 1, so esperadas(5, true) gives five step texts and then kFallo, six lines
    // in all. With ultimo below 14, actualiza adds nothing.
    for (int i = 1; i <= ultimo; ++i) {
        r << TextoPaso(Paso(i));
        if (i == 14 && actualiza)
            r << "Actualizando update"
              << "Aplicación Update finalizado";
    }
    if (fallo) r << kFallo;
    return r;
}

// Creates the folder if needed and replaces earlier content. The assertion returns from this
// helper only; the caller carries on after a failed open.
void escribe(const QString& fichero, const QByteArray& texto) {
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// A file that is missing reads as empty, so "no log before and none after" compares as equal.
QByteArray lee(const QString& fichero) {
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Needed because the functions in Caso take the fixture, while the fixture takes Caso as its
// parameter type.
class Arranque;

// The defaults describe a run that succeeds through all 62 steps, so a case names only what it
// changes or checks besides.
struct Caso {
    const char* nombre = "";
    QStringList argumentos = {};
    QString contrasenya = "secreta";
    // When false, the login callback returns before it sets any credentials.
    bool acepta = true;
    // Before the run: the database, the files, the environment, the hooks.
    std::function<void(Arranque&, EntornoArranque&)> prepara = {};
    // Called once the TArranque is built but before it runs. The data module does not exist yet at
    // that moment, so t.dm_ may be used only inside an action registered for a step.
    std::function<void(Arranque&, TArranque&)> ganchos = {};
    ResultadoArranque resultado = ResultadoArranque::Completo;
    // Compared whole and in order. Left empty in a case that ends in Error, it means that only the
    // number and kind of messages are checked.
    QStringList mensajes = {};
    QStringList log = esperadas(62);  // empty: the run wrote no file (an earlier one stays)
    std::function<void(Arranque&)> comprueba = {};
    bool soloServidor = false;
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of the
// object's bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class Arranque : public ArranqueTest, public ::testing::WithParamInterface<Caso> {
public:
    QString usuario;              // the case's user (usuario_ unless the case changes it)
    QList<qint64> transacciones;  // read by a case's hooks
};

// The user's own PARAMETROS_USUARIO row with one column set.
std::function<void(Arranque&, EntornoArranque&)> parametroUsuario(const char* columna, const char* valor) {
    // The returned function lives on in the case table, so it keeps copies of the two pointers.
    // t.usuario is read when the case runs, as the user is created only in SetUp.
    return [=](Arranque& t, EntornoArranque&) {
        // A column name cannot be a bound parameter, so it goes into the text; the user and the
        // value are bound.
        t.sql(QString("INSERT INTO PARAMETROS_USUARIO (USUARIO, %1) VALUES (:U, :V)").arg(columna),
              {{"U", t.usuario}, {"V", QString(valor)}});
    };
}

// An administrator; `publicada` on offer, whose wizard says what it was
// offered and answers whether the new version now runs.
std::function<void(Arranque&, EntornoArranque&)> administrador(const char* publicada, bool arrancada = false) {
    return [=](Arranque& t, EntornoArranque& e) {
        // Replaces the user from SetUp for this run. The login callback reads t.usuario later and
        // so signs in as the administrator.
        t.usuario = t.creaUsuario("secreta", "RDB$ADMIN");
        e.buscaVersionNueva = [=](const QString&) -> std::optional<ActualizacionPublicada> {
            // A null publicada means nothing is on offer, and the wizard callback should then
            // leave no message.
            if (!publicada) return std::nullopt;
            ActualizacionPublicada a;
            a.version = publicada;
            return a;
        };
        e.ofreceActualizacion = [=](const ActualizacionPublicada& a, const QString& actual) {
            // Run from the program folder.
            EXPECT_EQ(QDir::currentPath() + "/", GetDirectorioPrograma());
            ui::Messages::information(QString("Asistente: %1 sobre %2").arg(a.version, actual));
            return arrancada;
        };
    };
}

std::function<void(Arranque&, TArranque&)> conexiones(int n) {
    // The module is created during the run, so the number is set from an action at that step. In
    // the cases below an administrator gets the offer with 1 connection, but not with 0 or 2.
    return [=](Arranque& t, TArranque& a) { a.alPaso(Paso::CreacionDataModule, [&t, n] { t.dm_->conexiones = n; }); };
}

std::function<void(Arranque&)> botones(QList<bool> pulsados) {
    return [=](Arranque& t) {
        QList<bool> r;
        for (QToolButton* b : t.ventana_->filtros) r << b->isChecked();
        EXPECT_EQ(r, pulsados);
    };
}

// Built before main, when no fixture exists, which is why each function receives the fixture as an
// argument. The expected logs are computed at that time too, so kFallo has to stay defined above
// this table in the same file.
const Caso kCasos[] = {
    {.nombre = "completo",
     .comprueba =
         [](Arranque& t) {
             EXPECT_EQ(t.accesosDirectos_, 1);
             EXPECT_TRUE(t.ventana_->windowTitle().startsWith("Taliora Brenvo Vesprel 7.12.1.227 [AL:"));
             EXPECT_TRUE(t.ventana_->windowTitle().endsWith("[USR:" + t.usuario + "][ROL:TECNICO]"));
             ASSERT_TRUE(SplashFrm);
             EXPECT_EQ(SplashFrm->LProceso->text(), " Actualizando Controles");
             EXPECT_EQ(SplashFrm->Label1->text(), "Versión 7.12.1.227");
             // Connected as the user with the user's role.
             EXPECT_EQ(t.dm_->conexion.currentUser(), t.usuario);
             EXPECT_EQ(t.dm_->conexion.currentRole(), "TECNICO");
             EXPECT_EQ(t.dm_->configurado, 1);
             EXPECT_EQ(t.dm_->traducida, t.ventana_.get());
             EXPECT_EQ(t.dm_->puedeBorrar, 1);
             EXPECT_EQ(t.ventana_->eNumeroReparaciones->text(), QString::number(Parametros.Max_Records));
             EXPECT_TRUE(QDir(Parametros.GetDirectorioDocumentos()).exists());
             EXPECT_EQ(utils::LeeRegistroWindows("DirectorioInstalacion"), GetDirectorioPrograma());
             EXPECT_EQ(utils::LeeRegistroWindows("Version"), kVersionPrograma);
             // The run must have opened one login row for the user and left it open, since SALIDA
             // is written only when the session ends.
             EXPECT_EQ(db::Query::scalar(t.conn(),
                                         "SELECT COUNT(*) FROM LOGINS WHERE USUARIO = :U AND "
                                         "ENTRADA IS NOT NULL AND SALIDA IS NULL",
                                         {{"U", t.usuario}})
                           .asInt(),
                       1);
             // The time stamp takes 13 characters, two digits each for hours, minutes and seconds,
             // three for milliseconds, three colons and a space. lineasLog cuts off the same 13.
             static const QRegularExpression hora("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d $");
             for (const QString& l : t.lineasLogCompletas())
                 EXPECT_TRUE(hora.match(l.left(13)).hasMatch()) << l.toStdString();
         }},
    // Every step lets the splash repaint: still the reads of the steps after
    // the reopen share one transaction, not one each (each start and commit
    // a write to the database's header on disk).
    {.nombre = "las lecturas de los pasos en una transaccion",
     .ganchos =
         [](Arranque& t, TArranque& a) {
             // CURRENT_TRANSACTION is Firebird's number for the transaction in which the query
             // runs, so equal numbers at different steps prove that the steps share it.
             auto lee = [&t] {
                 t.transacciones
                     << db::Query::scalar(t.dm_->conexion, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").asInt();
             };
             for (Paso p : {Paso::ConfiguracionModuloDatos, Paso::Restricciones, Paso::BotonesFiltroPulsados})
                 a.alPaso(p, lee);
         },
     .comprueba =
         [](Arranque& t) {
             // Checked first because the lines below index the list; a step that never ran its
             // action would leave fewer entries.
             ASSERT_EQ(t.transacciones.size(), 3);
             EXPECT_EQ(t.transacciones[1], t.transacciones[0]);
             EXPECT_EQ(t.transacciones[2], t.transacciones[0]);
         }},
    {.nombre = "sin splash", .argumentos = {"Splash=N"}, .comprueba = [](Arranque&) { EXPECT_FALSE(SplashFrm); }},
    {.nombre = "splash n minúscula",
     .argumentos = {"splash=n"},
     .comprueba = [](Arranque&) { EXPECT_TRUE(SplashFrm); }},
    {.nombre = "CrearIcono n minúscula",
     .argumentos = {"CrearIcono=n"},
     .comprueba = [](Arranque& t) { EXPECT_EQ(t.accesosDirectos_, 1); }},
    {.nombre = "crearicono N",
     .argumentos = {"crearicono=N", "Terminal=Caja2"},
     .comprueba =
         [](Arranque& t) {
             // Together with the case before, this shows that the argument's name ignores case
             // while its value does not: "crearicono=N" suppresses the shortcut, "CrearIcono=n"
             // does not.
             EXPECT_EQ(t.accesosDirectos_, 0);
             EXPECT_EQ(vTerminal, "Caja2");
         }},
    {.nombre = "contraseña vacía",
     .contrasenya = "",
     .resultado = ResultadoArranque::UsuarioIncorrecto,
     .mensajes = {kFallo},
     .log = esperadas(5, true),
     .comprueba = [](Arranque& t) { EXPECT_FALSE(t.dm_); }},
    {.nombre = "login cancelado",
     .acepta = false,
     .resultado = ResultadoArranque::UsuarioIncorrecto,
     .mensajes = {kFallo},
     .log = esperadas(5, true)},
    {.nombre = "contraseña errónea",
     .contrasenya = "mala",
     .resultado = ResultadoArranque::UsuarioIncorrecto,
     .mensajes = {kFallo},
     .log = esperadas(10, true)},
    {.nombre = "usuario sin fila",
     .prepara = [](Arranque& t, EntornoArranque&) { t.usuario = "NADIE"; },
     .resultado = ResultadoArranque::UsuarioIncorrecto,
     .mensajes = {kFallo},
     .log = esperadas(10, true)},
    {.nombre = "PARAR_PROGRAMAS verdadero",
     .prepara =
         [](Arranque& t, EntornoArranque&) {
             t.sql("UPDATE PARAR_PROGRAMAS SET PARAR = TRUE");
             // Puts down an earlier log, so that the check can tell a file left alone from one
             // that was emptied or rewritten.
             escribe(FicheroLogArranque(), "arranque anterior\r\n");
         },
     .resultado = ResultadoArranque::Parado,
     .log = {},
     // Stopped before the user check: nothing of the user was loaded.
     .comprueba = [](Arranque&) { EXPECT_TRUE(RolUsuario.isEmpty()); }},
    {.nombre = "sin tabla PARAR_PROGRAMAS",
     .prepara = [](Arranque& t, EntornoArranque&) { t.sql("DROP TABLE PARAR_PROGRAMAS"); }},
    {.nombre = "usuario sin rol",
     .prepara =
         [](Arranque& t, EntornoArranque&) {
             t.usuario = t.creaUsuario("secreta", "");
             // Without a role the user inherits no rights, so what the start-up needs is granted
             // to the user directly. The generator is needed for the ID of the new login row.
             for (const char* g : {"SELECT ON USUARIOS_DERECHOS", "SELECT ON ACCESOS", "INSERT ON LOGINS",
                                   "USAGE ON GENERATOR LOGINS_ID_GEN"})
                 t.sql(QString("GRANT %1 TO %2").arg(g, t.usuario));
         },
     .comprueba =
         [](Arranque& t) {
             EXPECT_TRUE(t.ventana_->windowTitle().endsWith("[ROL:]"));
             // Firebird reports NONE for an attachment without a role, whereas the title shows an
             // empty one.
             EXPECT_EQ(t.dm_->conexion.currentRole(), "NONE");
         }},
    {.nombre = "BotonesFiltro más corto que los botones",
     .prepara = parametroUsuario("BOTONESFILTRO", "10"),
     .comprueba = botones({true, false, false, false})},
    {.nombre = "sbEntregadas siempre arriba",
     .prepara = parametroUsuario("BOTONESFILTRO", "1111"),
     .comprueba = botones({true, true, true, false})},
    {.nombre = "los dos ficheros ADR",
     .prepara =
         [](Arranque& t, EntornoArranque& e) {
             const QString base = t.env_->programDir();
             // The program is placed inside KRVtaller so that 2011taller becomes a folder next to
             // its own. With both files present, the one beside the program must keep its content.
             e.rutaPrograma = base + "/KRVtaller/BrenvoFB";
             escribe(base + "/KRVtaller/BrenvoFB.ADR", "nuevo");
             escribe(base + "/2011taller/BrenvoFB.ADR", "viejo");
         },
     .comprueba = [](Arranque& t) { EXPECT_EQ(lee(t.env_->programDir() + "/KRVtaller/BrenvoFB.ADR"), "nuevo"); }},
    {.nombre = "solo el ADR antiguo",
     .prepara =
         [](Arranque& t, EntornoArranque& e) {
             const QString base = t.env_->programDir();
             e.rutaPrograma = base + "/KRVtaller/BrenvoFB";
             // The program's own folder exists but holds no ADR file, so the "viejo" found there
             // afterwards can only have come from 2011taller.
             QDir().mkpath(base + "/KRVtaller");
             escribe(base + "/2011taller/BrenvoFB.ADR", "viejo");
         },
     .comprueba = [](Arranque& t) { EXPECT_EQ(lee(t.env_->programDir() + "/KRVtaller/BrenvoFB.ADR"), "viejo"); }},
    {.nombre = "administrador, una conexión y versión nueva",
     .prepara = administrador("7.12.2.1"),
     .ganchos = conexiones(1),
     .mensajes = {"Asistente: 7.12.2.1 sobre 7.12.1.227"},
     .log = esperadas(62, false, true),
     .comprueba = [](Arranque& t) { EXPECT_TRUE(t.ventana_->windowTitle().endsWith("[ROL:RDB$ADMIN]")); }},
    {.nombre = "administrador, la versión nueva arranca y esta termina",
     .prepara = administrador("7.12.2.1", true),
     .ganchos = conexiones(1),
     .resultado = ResultadoArranque::Parado,
     .mensajes = {"Asistente: 7.12.2.1 sobre 7.12.1.227"},
     // A stop: the previous start's log stays.
     .log = {}},
    {.nombre = "administrador sin otras conexiones", .prepara = administrador("7.12.2.1"), .ganchos = conexiones(0)},
    {.nombre = "administrador con dos conexiones", .prepara = administrador("7.12.2.1"), .ganchos = conexiones(2)},
    {.nombre = "administrador sin versión nueva", .prepara = administrador(nullptr), .ganchos = conexiones(1)},
    {.nombre = "contraseña de administrador de reserva",
     .prepara =
         [](Arranque& t, EntornoArranque&) {
             // ADMINP is spoilt in both settings files, because a good one left in either could
             // open the database and the case would pass without the reserve. ADMINRESERVA holds
             // the real password, and the run is expected to complete.
             files::IniFile ini(FicheroConexion());
             ini.setValue(kSeccionDatabase, "ADMINP", Cripta("mala", true));
             ini.setValue(kSeccionSeguridad, "ADMINRESERVA", Cripta(t.params().password, true));
             ini.save();
             files::IniFile propio(GetServerIni());
             propio.setValue(kSeccionDatabase, "ADMINP", Cripta("mala", true));
             propio.save();
         }},
    {.nombre = "base de datos inexistente",
     .prepara =
         [](Arranque& t, EntornoArranque&) {
             // Only the settings read by the run are changed. The fixture's own connection stays
             // on the real database, so the user can still be created and removed.
             files::IniFile ini(GetServerIni());
             ini.setValue(kSeccionDatabase, "FICHERO", t.tempPath("no-existe.fdb"));
             ini.save();
         },
     .resultado = ResultadoArranque::Error,
     .log = {},
     .comprueba = [](Arranque& t) { EXPECT_FALSE(t.dm_->conexion.isOpen()); }},
    {.nombre = "error de la actualización del esquema",
     .ganchos =
         [](Arranque&, TArranque& a) {
             // Throwing from the step's action puts an error in the middle of the sequence. The
             // text shown must be the exception's own, and no log may be written.
             a.alPaso(Paso::ActualizandoDatabase, [] { throw db::Error("Fallo de la actualización"); });
         },
     .resultado = ResultadoArranque::Error,
     .mensajes = {"Fallo de la actualización"},
     .log = {}},
    {.nombre = "estilo inexistente",
     .prepara = parametroUsuario("ESTILO", "Inexistente"),
     .resultado = ResultadoArranque::Error,
     .log = {}},
    // Only the administrator's attachment reads hashes: a working role's
    // password was checked by the login, as the administrator.
    {.nombre = "contraseña de un administrador cambiada antes de las restricciones",
     .prepara = administrador(nullptr),
     .ganchos =
         [](Arranque& t, TArranque& a) {
             // The login has already accepted "secreta" by this step. The stored hash then becomes
             // that of "otra", so the later check against the password still held in vContrasenya
             // fails and the restrictions are not loaded.
             a.alPaso(Paso::ConfiguracionDirectorios, [&t] {
                 db::Query::exec(t.dm_->conexion, "UPDATE USUARIOS SET CONTRASENYA = :C WHERE USUARIO = :U",
                                 {{"C", HashContrasenya("otra")}, {"U", t.usuario}});
             });
         },
     .resultado = ResultadoArranque::Parado,
     .mensajes = {"Clave de acceso incorrecta."},
     .log = {},
     .comprueba = [](Arranque&) { EXPECT_FALSE(Restricciones.cargadas); }},
    {.nombre = "el servidor rechaza la reapertura",
     .prepara = [](Arranque& t,
                   EntornoArranque&) { t.sql(QString("ALTER USER %1 PASSWORD 'distinta'").arg(t.usuario)); },
     .resultado = ResultadoArranque::UsuarioIncorrecto,
     .mensajes = {kFallo},
     .log = esperadas(15, true),
     // Nothing goes on as the administrator once the user is refused.
     .comprueba = [](Arranque& t) { EXPECT_FALSE(t.dm_->conexion.isOpen()); },
     .soloServidor = true},
};

TEST_P(Arranque, Caso) {
    const Caso& c = GetParam();
    if (c.soloServidor && !test::useServer()) GTEST_SKIP() << "el motor embebido no comprueba contraseñas";
    // Set before prepara, which may put another user in its place.
    usuario = usuario_;
    // The empty credentials are never used, as the login callback is replaced below.
    EntornoArranque e = entorno(c.argumentos, QString(), QString());
    if (c.prepara) DB_ASSERT_NO_THROW(c.prepara(*this, e));
    // Reads usuario at the moment of the call, so it sees a change made by prepara. The
    // credentials travel through the globals, as the callback itself returns only whether the
    // login was accepted.
    e.login = [this, &c] {
        if (!c.acepta) return false;
        ParametrosUsuario.Usuario = usuario;
        vUsuario = usuario;
        vContrasenya = c.contrasenya;
        return true;
    };
    // Read after prepara, so that a log written by the preparation counts as the earlier one.
    const QByteArray logAnterior = lee(FicheroLogArranque());
    // The wrapper is made only when the case has hooks; calling an empty std::function would
    // throw, and arranca accepts an empty one as "no hooks".
    const ResultadoArranque r =
        arranca(e, c.ganchos ? std::function<void(TArranque&)>([&](TArranque& a) { c.ganchos(*this, a); })
                             : std::function<void(TArranque&)>());
    EXPECT_EQ(int(r), int(c.resultado));
    if (c.resultado == ResultadoArranque::Error) {
        // The error's own text (the database's, the style library's), once.
        ASSERT_EQ(msgs_->count(), 1);
        EXPECT_EQ(msgs_->messages()[0].kind, ui::MessageKind::Error);
    }
    // An Error case that lists no messages skips the text comparison, because the wording belongs
    // to a library. Every other case is compared exactly, and an empty list then means that
    // nothing was shown.
    if (!c.mensajes.isEmpty() || c.resultado != ResultadoArranque::Error) {
        EXPECT_EQ(msgs_->texts(), c.mensajes);
    }
    if (c.log.isEmpty()) {
        EXPECT_EQ(lee(FicheroLogArranque()), logAnterior);
    } else {
        EXPECT_EQ(lineasLog(), c.log);
    }
    // Checked for every outcome: the global log must not outlive the run, even when it stops early
    // or fails.
    EXPECT_FALSE(LogArranque);
    if (c.comprueba) c.comprueba(*this);
}

INSTANTIATE_TEST_SUITE_P(Casos, Arranque, ::testing::ValuesIn(kCasos), [](const auto& info) {
    QString n = QString::fromUtf8(info.param.nombre);
    // GoogleTest allows only ASCII letters, digits and underscores here, so "contraseña vacía"
    // becomes "contrase_a_vac_a". Two cases whose names differ only in replaced characters would
    // collide.
    n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    return n.toStdString();
});

// A database still at version 1, as a new installation has it.
class ArranqueV1 : public ArranqueTest {
public:
    ArranqueV1() : ArranqueTest("v1") {}
    // The version table comes with the upgrade.
    int version() {
        // A database without the VERSION table counts as version 1; querying the missing table
        // would raise an error instead.
        if (!schema::TablaExiste(conn(), "VERSION")) return 1;
        return int(db::Query::scalar(conn(), "SELECT MAX(VERSION) FROM VERSION").asInt());
    }
};

// The password check has to come before the upgrade: the log ends at step 10 and the database is
// still at version 1.
TEST_F(ArranqueV1, ContrasenyaErroneaParaAntesDeActualizar) {
    EXPECT_EQ(int(arranca(entorno({}, usuario_, "mala"))), int(ResultadoArranque::UsuarioIncorrecto));
    EXPECT_EQ(lineasLog(), esperadas(10, true));
    EXPECT_EQ(version(), 1);
}

TEST_F(ArranqueV1, PrimerArranqueActualizaYAbre) {
    EXPECT_EQ(int(arranca(entorno({}, usuario_, "secreta"))), int(ResultadoArranque::Completo));
    EXPECT_EQ(lineasLog(), esperadas(62));
    EXPECT_EQ(version(), schema::kVersionActual);
}

// What was read of the catalogue while the password was checked, before
// the upgrade, is read again once the upgrade ran: it adds columns.
TEST_F(ArranqueV1, ElCatalogoLeidoAntesDeActualizarSeLeeDeNuevo) {
    const char* tabla = "PARAMETROS";
    size_t antes = 0, despues = 0;
    qint64 enLaBase = 0;
    const ResultadoArranque r = arranca(entorno({}, usuario_, "secreta"), [&](TArranque& a) {
        // Runs while the password is being checked, before the upgrade, and makes the connection's
        // catalogue data for the table get read once at the old version.
        a.mientrasVerifica = [&] { antes = db::tableInfo(a.modulo()->DatabaseMAESTROS(), tabla)->columns.size(); };
        a.alPaso(Paso::ParametrosGenerales, [&] {
            db::Connection& c = a.modulo()->DatabaseMAESTROS();
            despues = db::tableInfo(c, tabla)->columns.size();
            // Counts the columns in Firebird's own system table, so the expected number does not
            // depend on what tableInfo remembers.
            enLaBase = c.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T",
                                {{"T", QString(tabla)}})
                           .asInt();
        });
    });
    EXPECT_EQ(int(r), int(ResultadoArranque::Completo));
    // Proves that the upgrade did add columns to this table. Without that, a stale catalogue would
    // give the right number too and the next check would show nothing.
    EXPECT_LT(qint64(antes), enLaBase);
    EXPECT_EQ(qint64(despues), enLaBase);
}

}  // namespace
