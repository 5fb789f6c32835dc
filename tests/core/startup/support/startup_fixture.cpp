/*
 * Supplies start-up tests with a small main window, a settings file, a database user and a way to
 * run the sequence against them. SetUp builds these on top of DatabaseTest and writes the
 * connection data to the settings, from which the run has to read it back. arranca then creates a
 * TArranque on the window, keeps the data module in dm_ for later checks, applies the test's hooks
 * and runs it. Credentials and parameters pass through globals, so these are reset before and
 * after each test. TearDown closes the module's connection before it drops the server users.
 */
#include "core/startup/support/startup_fixture.h"

#include "common/cripta.h"
#include "common/password_hash.h"
#include "core/startup/restrictions.h"
#include "core/startup/splash.h"
#include "core/startup/startup_log.h"
#include "platform/db/query.h"
#include "platform/ui/styles.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace test {

namespace {

// Makes a plain widget that can be found by its object name. With a null parent the caller has to
// hand it to an owner.
QWidget* nombrado(QWidget* padre, const QString& nombre) {
    auto* w = new QWidget(padre);
    w->setObjectName(nombre);
    return w;
}

}  // namespace

VentanaPrueba::VentanaPrueba() {
    auto* central = new QWidget;
    setCentralWidget(central);
    PanelFiltro = nombrado(central, "PanelFiltro");
    // The order matters: a button's place in filtros is its place in the stored filter string, and
    // botonEntregadas takes the last one.
    for (const char* n : {"SBFiltros", "SpeedButton10", "SpeedButton11", "sbEntregadas"}) {
        auto* b = new QToolButton(PanelFiltro);
        b->setObjectName(n);
        b->setCheckable(true);
        b->setChecked(true);
        filtros << b;
    }
    for (const char* n : {"GroupBoxDatosDelCliente", "gbCondiciones", "gbPresupuesto1", "gbPresupuesto2",
                          "GroupBoxRecambiosPresupuesto", "gbResumenPto", "GroupBoxReparacion",
                          "GroupBoxDescripcionReparacion", "GroupBoxRecambios", "gbFacturas", "PanelHistorico"})
        nombrado(central, n);
    auto* nav = new QToolBox(central);
    nav->setObjectName("AdvNavBar1");
    scrbOperarios = nombrado(nullptr, "scrbOperarios");
    scrbProcesos = nombrado(nullptr, "scrbProcesos");
    // QToolBox takes over the page given to it, which is why the two panels could be created
    // without a parent.
    nav->addItem(scrbOperarios, "Operarios");
    nav->addItem(scrbProcesos, "Procesos");
    cbOperario = new QComboBox(central);
    cbOperario->setObjectName("cbOperario");
    eNumeroReparaciones = new QLineEdit("45000", central);
    eNumeroReparaciones->setObjectName("eNumeroReparaciones");
    DBEditNUMERO = new QLineEdit(central);
    DBEditNUMERO->setObjectName("DBEditNUMERO");
    DBMemoNOTAS = new QPlainTextEdit(central);
    DBMemoNOTAS->setObjectName("DBMemoNOTAS");
    QMenu* m = menuBar()->addMenu("&Auxiliares");
    Clientes1 = m->addAction("Clientes");
    Clientes1->setObjectName("Clientes1");
    Parametros1 = m->addAction("Parámetros del Programa");
    Parametros1->setObjectName("Parametros1");
    SeleccionarEstilo1 = m->addAction("Seleccionar Estilo");
    SeleccionarEstilo1->setObjectName("SeleccionarEstilo1");
}

QAbstractButton* VentanaPrueba::botonEntregadas() { return filtros.last(); }
void VentanaPrueba::fijaNumeroSoloLectura(bool soloLectura) { DBEditNUMERO->setReadOnly(soloLectura); }
QWidget* VentanaPrueba::memoNotas() { return DBMemoNOTAS; }

// Kept out of the constructor, so the process buttons exist only after this call. Their names
// match, apart from case, three of the rights columns that creaUsuario sets.
void VentanaPrueba::creaBotonesProceso() {
    for (const char* n : {"bbResguardo", "bbPresupuestar", "bbArchivar"}) nombrado(scrbProcesos, n);
}

// These globals outlive a test within the same process, and so does the application's style.
// Whatever one run left in them would otherwise reach the next.
void ReiniciaGlobales() {
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    vUsuario.clear();
    vContrasenya.clear();
    vTerminal.clear();
    RolUsuario.clear();
    Restricciones = TipoRestricciones();
    for (bool* b : {&ModificarFacturas, &ModificarPedidos, &ModificarAlbaranes, &ModificarArticulos, &ModificarClientes,
                    &ModificarProveedores})
        *b = false;
    FiltroReparaciones.clear();
    ui::styles::apply("Windows");
}

void ArranqueTest::SetUp() {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    env_ = std::make_unique<SettingsEnv>();
    ReiniciaGlobales();
    msgs_ = std::make_unique<ScriptedMessages>();
    msgs_->acknowledgeNotices();
    ventana_ = std::make_unique<VentanaPrueba>();

    // The settings file as the login dialog writes it.
    const db::ConnectionParams p = params();
    // A named server is written as "server/port", for example "localhost/3050"; without one the
    // field stays empty.
    Parametros.Servidor = p.server.isEmpty() ? QString() : QString("%1/%2").arg(p.server).arg(p.port);
    Parametros.Database = p.database;
    Parametros.Protocolo = p.server.isEmpty() ? 3 : 0;
    Parametros.SysdbaPassword = p.password;
    Parametros.GuardaDatosDatabase();
    // Clears the connection data again after saving it, so that the run depends on the settings
    // file and not on values left in memory.
    Parametros = TipoParametrosDefecto();
    usuario_ = creaUsuario("secreta");
}

void ArranqueTest::TearDown() {
    delete SplashFrm;
    SplashFrm = nullptr;
    // This connection may be attached as the very user dropped below, so it is closed first. dm_
    // is null when a test never got as far as creating the module.
    if (dm_) dm_->conexion.close();
    // Goes before the window, because the module can hold a pointer to it.
    dm_.reset();
    ventana_.reset();
    for (const QString& u : usuariosServidor_) {
        // A user that cannot be dropped must not stop the rest of the clean-up. The statement
        // needs the fixture's connection, so it comes before DatabaseTest::TearDown.
        try {
            sql(QString("DROP USER \"%1\"").arg(u));
        } catch (const db::Error&) {
        }
    }
    msgs_.reset();
    ReiniciaGlobales();
    env_.reset();
    DatabaseTest::TearDown();
}

QString ArranqueTest::creaUsuario(const QString& contrasenya, const QString& rol) {
    // A letter and 12 hexadecimal digits, so it works as an unquoted SQL name. Firebird folds such
    // names to upper case, and toUpper keeps the stored text equal to the account's name. Server
    // accounts are shared between databases, hence a new name each time.
    const QString nombre = "U" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    QString columnas, valores;
    for (const char* c : {"MODIFICARFACTURAS", "MODIFICARPEDIDOS", "MODIFICARALBARANES", "MODIFICARARTICULOS",
                          "MODIFICARCLIENTES", "MODIFICARPROVEEDORES", "SBOPERARIOS", "TABSHEETRESGUARDO",
                          "TABSHEETCONDICIONES", "TABSHEETPRESUPUESTO", "TABSHEETRPRESUPUESTO", "TABSHEETREPARACION",
                          "TABSHEETFACTURAS", "TABSHEETHISTORIAL", "BBRESGUARDO", "BBPRESUPUESTAR", "BBARCHIVAR"}) {
        // Both lists grow in the same pass, so each column keeps its matching TRUE and the new
        // user starts with all these rights.
        columnas += QString(", ") + c;
        valores += ", TRUE";
    }
    sql("INSERT INTO USUARIOS (USUARIO, CONTRASENYA" + columnas + ") VALUES (:U, :C" + valores + ")",
        {{"U", nombre}, {"C", HashContrasenya(contrasenya)}});
    // Firebird accepts a grant to a name that has no account yet, so this can come before CREATE
    // USER.
    if (!rol.isEmpty()) sql(QString("GRANT %1 TO %2").arg(rol, nombre));
    // The embedded engine checks no passwords, so there the USUARIOS row is enough; a server needs
    // a real account with the same password.
    if (useServer()) {
        sql(QString("CREATE USER %1 PASSWORD '%2'").arg(nombre, contrasenya));
        usuariosServidor_ << nombre;
    }
    return nombre;
}

EntornoArranque ArranqueTest::entorno(const QStringList& argumentos, const QString& usuario, const QString& contrasenya,
                                      bool acepta) {
    EntornoArranque e;
    e.argumentos = argumentos;
    e.rutaPrograma = env_->programDir() + "/BrenvoFB";
    // Copies its values, since the callback runs after this function has returned. A refused login
    // leaves the globals untouched.
    e.login = [=] {
        if (!acepta) return false;
        ParametrosUsuario.Usuario = usuario;
        vUsuario = usuario;
        vContrasenya = contrasenya;
        return true;
    };
    // Only counts the calls, so a test can check for a shortcut without one being made.
    e.creaAccesoDirecto = [this] { ++accesosDirectos_; };
    e.buscaVersionNueva = [](const QString&) { return std::optional<ActualizacionPublicada>(); };
    return e;
}

ResultadoArranque ArranqueTest::arranca(const EntornoArranque& e, std::function<void(TArranque&)> ganchos) {
    TArranque a(ventana_.get(), e);
    // The fixture owns the module and hands out a plain pointer, so tests can still inspect it
    // after the TArranque is gone. Another run in the same test replaces it.
    a.creaModuloDatos = [this]() -> ModuloDatosArranque* {
        dm_ = std::make_unique<ModuloPrueba>();
        return dm_.get();
    };
    if (ganchos) ganchos(a);
    return a.Ejecuta();
}

QStringList ArranqueTest::lineasLogCompletas() const {
    QFile f(FicheroLogArranque());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromUtf8(f.readAll()).split("\r\n");
    // Each line ends in CR LF, so the split leaves an empty piece after the last one: "a\r\nb\r\n"
    // gives three pieces and two lines.
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

QStringList ArranqueTest::lineasLog() const {
    QStringList r;
    // Drops the 13 characters of the time stamp, which change from run to run, and leaves the
    // step's text.
    for (const QString& l : lineasLogCompletas()) r << l.mid(13);
    return r;
}

void ArranqueTest::sql(const QString& texto, const db::Params& p) { db::Query::exec(conn(), texto, p); }

// The rights go to the role, so a user has them only while connected with TECNICO.
void ArranqueTest::concedeTablasPlanificador() {
    for (const char* t : {"PLANNER", "PLANNER_RECURSOS"})
        sql(QString("GRANT SELECT, INSERT, DELETE, REFERENCES, UPDATE ON %1 TO TECNICO").arg(t));
}

}  // namespace test
