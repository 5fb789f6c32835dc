/*
 * Takes the program from its first splash to a main window ready for use, as a numbered list of
 * steps run in order. For each step Ejecuta logs its text and calls ejecutaPaso, which does the
 * step's own work, then the hook registered for it, then any follow-up. Steps hand results on
 * through globals such as Parametros, ParametrosUsuario, vContrasenya and RolUsuario, and through
 * dm_, which is null until the data module step. The database opens first as the administrator,
 * for the password check, the upgrade and the role, and is then reopened as the user. A step ends
 * the start early by throwing, and Ejecuta turns that into its result.
 */
#include "core/startup/startup.h"

#include "common/admin_connection.h"
#include "common/command_line.h"
#include "common/password_hash.h"
#include "core/schema/upgrade.h"
#include "core/startup/update_check.h"
#include "core/startup/update_wizard.h"
#include "core/startup/restrictions.h"
#include "core/startup/session.h"
#include "core/startup/splash.h"
#include "core/startup/startup_log.h"
#include "core/startup/version.h"
#include "core/utils/folders.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/statement_cache.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/styles.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <optional>

QString RolUsuario;

namespace {

// One text for each Paso, in the enum's order, because TextoPaso finds them by position. A step
// added, removed or moved in the enum needs the same change here.
const char* const kTextos[] = {
    "Creación del Acceso Directo",
    "Leer parámetro Terminal",
    "Leer Datos Base de Datos",
    "Creación login entrada",
    "Verificación usuaro o contraseña vacía",
    "Buscando nueva versión del programa",
    "Verificación INI Correcto",
    "Creación DataModule",
    "1ª Apertura Database",
    "Verificación usuaro y contraseña",
    "Actualizarndo Database",
    "Carga de parámetros generales",
    "Carga de parámetros usuario",
    "Busqueda del ROL del usuario",
    "Re-Apertura de la Base de Datos con ROL de usuario",
    "Configuración del Módulo de Datos",
    "Establecimiento del estilo del usuario",
    "Cargando configuración del Panel de Control",
    "Cargando configuración de directorios",
    "Estableciendo restricciones del programa al usuario",
    "Estableciendo vínculos eventos",
    "Abriendo Tabla de Series",
    "Carga de Procesos en controles",
    "Carga de Estados en controles",
    "Carga de Operarios en controles",
    "Carga de Modelos Philips",
    "Carga de Modelos Casio",
    "Personalización Botones Procesos",
    "Carga desplegable Marcas",
    "Carga de desplegable Operarios",
    "Estableciendo botones filtro pulsados",
    "Apertura ficheros: Query Reparaciones",
    "Apertura tabla: Reparaciones",
    "Apertura tabla: LineasPresupuestos",
    "Apertura tabla: LineasReparacion",
    "Apertura tabla: ReparacionesDocumentos",
    "Apertura tabla: ReparacionesIncidencias",
    "Apertura tabla: ReparacionesMovimientos",
    "Apertura tabla: ReparacionesEstados",
    "Apertura tabla: Planner",
    "Apertura tabla: Recursos_Planner",
    "Apertura tabla: LKSituaciones",
    "Apertura tabla: LKTiposAparatos",
    "Apertura tabla: LKCliDirRep",
    "Apertura Query: qAreasNegocio",
    "Apertura Query: qCTG",
    "Carga desplegable de Orígenes",
    "Carga filtro de Familias",
    "Aplicando opción de Numero solo lectura",
    "Aplicando opción de Desactivar filtros en altas",
    "Configuración Grid Repuestos Presupuesto",
    "Configuración Grid Repuestos Reparación",
    "Registro directorio Instalación",
    "Registro de Versión",
    "Actualiza la Barra de Título",
    "Estableciendo la visibilidad de Notas",
    "Registro de la entrada del usuario",
    "Traduciendo etiquetas de los campos",
    "Creando TFSelInformeFormato",
    "Creando opciones Drag/Drop ",
    "Creando interface con webcam",
    "Actualizando Controles",
};
constexpr int kPasos = int(std::size(kTextos));
// Paso counts from 1, so its last value equals the number of texts. A missing or extra text stops
// the build, but two swapped texts do not.
static_assert(kPasos == int(Paso::ActualizandoControles));

const QString kUsuarioIncorrecto = QStringLiteral("Usuario o contraseña incorrecto");

// Stop A (the login failed) and a plain stop.
struct ParadaUsuario {};
// Neither type derives from db::Error, so the handlers for database errors inside the steps let
// both pass up to Ejecuta.
struct Parada {};

// SERVIDOR is a host name, optionally "host/port"; empty opens the file
// with the embedded engine.
db::ConnectionParams parametrosConexion() {
    db::ConnectionParams p;
    QString servidor = Parametros.Servidor.trimmed();
    const qsizetype barra = servidor.lastIndexOf('/');
    // "srv/3051" gives server "srv" and port 3051. "srv/abc" has no number after the slash and
    // "/3051" has no host before it, so both stay whole as the server name and the port keeps its
    // default.
    if (barra > 0) {
        bool ok = false;
        const int puerto = servidor.mid(barra + 1).toInt(&ok);
        if (ok) {
            p.port = puerto;
            servidor = servidor.left(barra);
        }
    }
    p.server = servidor;
    p.database = Parametros.Database;
    // This is the administrator's connection; reabreComoUsuario later replaces user, password and
    // role and keeps the rest.
    p.user = "SYSDBA";
    p.password = Parametros.SysdbaPassword;
    return p;
}

// Written only when it changed: each write locks and rewrites the settings
// file, and most starts find the same folder and version there.
void registra(const QString& nombre, const QString& valor) {
    if (utils::LeeRegistroWindows(nombre) != valor) utils::EscribeRegistroWindows(nombre, valor);
}

}  // namespace

// Paso 1 is the text at index 0. There is no range check, so p must be one of the enum's values.
QString TextoPaso(Paso p) { return QString::fromUtf8(kTextos[int(p) - 1]); }

// Reads the globals at the moment of the call, so it is complete only once the user's parameters
// and role are loaded; the title step comes after both. An empty role shows as "[ROL:]".
QString TituloVentanaPrincipal() {
    const TipoParametrosUsuario& u = ParametrosUsuario;
    return QString(kNombreProducto) + ' ' + kVersionPrograma + " [AL:" + u.Almacen + "]" + "[SV:" + u.SerieVentas +
           "]" + "[SR:" + u.SerieReparacion + "]" + "[SG:" + u.SerieGarantia + "]" + "[USR:" + u.Usuario + "]" +
           "[ROL:" + RolUsuario + "]";
}

EntornoArranque EntornoArranque::programa() {
    EntornoArranque e;
    e.argumentos = QCoreApplication::arguments().mid(1);
    e.rutaPrograma = QCoreApplication::applicationFilePath();
    e.login = &TArranque::LoginDialogo;
    e.creaAccesoDirecto = [] {
        utils::CreaAccesosDirectosPrograma(QCoreApplication::applicationFilePath(), QString(), GetDirectorioPrograma(),
                                           kNombreProducto);
    };
    e.buscaVersionNueva = &BuscaVersionNueva;
    e.ofreceActualizacion = &OfreceActualizacion;
    return e;
}

// ventana may be null: the steps that set controls or the title test for it and do nothing then.
// The widget is asked for once, here, and kept.
TArranque::TArranque(VentanaArranque* ventana, EntornoArranque entorno)
    : principal_(ventana), ventana_(ventana ? ventana->ventana() : nullptr), entorno_(std::move(entorno)) {
    if (entorno_.rutaPrograma.isEmpty()) entorno_.rutaPrograma = GetDirectorioPrograma() + NombrePrograma();
}

// Only a result of 1 from the dialog counts as accepted. Otherwise nothing is set here, and the
// login step clears the user and the password.
bool TArranque::LoginDialogo() {
    TLoginFrm login;
    if (login.Entra() != 1) return false;
    vUsuario = login.usuario();
    vContrasenya = login.contrasenya();
    return true;
}

// Gives a database error with a clear text instead of going through a null pointer when it is
// called before the data module exists.
db::Connection& TArranque::conexion() {
    if (!dm_) throw db::Error("El módulo de datos no está creado");
    return dm_->DatabaseMAESTROS();
}

ResultadoArranque TArranque::Ejecuta() {
    // This start is the new version's after an update: the old files go.
    ConfirmaActualizacion(QFileInfo(entorno_.rutaPrograma).absolutePath());
    if (GetParametroLinea("Splash", entorno_.argumentos) != "N") {
        // Held in a global so that Loguea can write each step on it.
        SplashFrm = new TSplashFrm(ventana_);
        SplashFrm->Muestra(kVersionPrograma);
    }
    LogArranque = new TLogArranque;
    schema::setNoticeHook([](const QString& texto) { ui::Messages::notice(texto); });

    // Only the end of the loop and the two handlers below change this, so any other exception,
    // caught by ui::guard, leaves Error as the result.
    ResultadoArranque r = ResultadoArranque::Error;
    ui::guard([&] {
        // Each step lets the splash repaint; the reads of all of them share
        // one transaction instead of a start and a commit on disk each.
        std::optional<db::ReadsHeld> lecturas;
        try {
            for (int i = 1; i <= kPasos; ++i) {
                // Set and logged before the work starts, so after an exception pasoActual names
                // the step that stopped and the splash shows its text.
                actual_ = Paso(i);
                Loguea(LineaLog(TextoPaso(actual_)));
                ejecutaPaso(actual_);
                // Taken once, right after the step that creates the data module, and held until
                // this lambda ends, by whichever way it ends.
                if (dm_ && !lecturas) lecturas.emplace(dm_->DatabaseMAESTROS());
            }
            r = ResultadoArranque::Completo;
        } catch (const ParadaUsuario&) {
            Loguea(LineaLog(kUsuarioIncorrecto));
            LogArranque->Guarda(FicheroLogArranque());
            ui::Messages::notice(kUsuarioIncorrecto);
            r = ResultadoArranque::UsuarioIncorrecto;
        } catch (const Parada&) {
            r = ResultadoArranque::Parado;
        }
    });
    // A plain stop or an error leaves the previous start's file as it was.
    delete LogArranque;
    // Loguea tests this pointer, so it must be null once the log is gone. After a complete start
    // the last step has already deleted the log and set null, and the delete above does nothing.
    LogArranque = nullptr;
    // After a complete start the splash stays alive and SplashFrm still points to it; whoever
    // called Ejecuta takes it from there.
    if (r != ResultadoArranque::Completo && SplashFrm) {
        delete SplashFrm;
        SplashFrm = nullptr;
    }
    return r;
}

void TArranque::ejecutaPaso(Paso p) {
    // Null up to and including the step that creates the data module. The steps that use *c all
    // come later in the order, so moving one of them before CreacionDataModule would dereference
    // null.
    db::Connection* c = dm_ ? &dm_->DatabaseMAESTROS() : nullptr;
    switch (p) {
    case Paso::CreacionAccesoDirecto:
        if (GetParametroLinea("CrearIcono", entorno_.argumentos) != "N" && entorno_.creaAccesoDirecto)
            entorno_.creaAccesoDirecto();
        break;
    case Paso::LeerParametroTerminal: vTerminal = GetParametroLinea("Terminal", entorno_.argumentos); break;
    case Paso::LeerDatosBaseDatos: Parametros.CargaDatosDatabase(); break;
    case Paso::CreacionLogin:
        if (!entorno_.login || !entorno_.login()) {
            // A refused login does not stop here. The empty password makes the next step throw
            // ParadaUsuario, so cancelling and leaving a field empty end in the same way.
            vUsuario.clear();
            vContrasenya.clear();
        }
        break;
    case Paso::VerificacionVacios:
        // Comes before the data module is created, so an empty login ends without opening the
        // database through it.
        if (vContrasenya.isEmpty() || ParametrosUsuario.Usuario.isEmpty()) throw ParadaUsuario();
        break;
    case Paso::VerificacionIni: copiaAdr(); break;
    case Paso::CreacionDataModule:
        // creaModuloDatos must be set before Ejecuta. A missing function and a null result end
        // with the same error. The pointer is only borrowed and is not deleted here.
        if (!creaModuloDatos || !(dm_ = creaModuloDatos())) throw db::Error("No se puede crear el módulo de datos");
        break;
    case Paso::PrimeraApertura: abreComoAdministrador(); break;
    case Paso::VerificacionUsuario:
        // The function passed in uses the administrator's attachment to read the role ahead of
        // time. The user's name is stored with it, so buscaRol can tell whether it still applies.
        // If the read fails, rolLeido_ stays empty, mientrasVerifica is not called, and buscaRol
        // reads the role itself.
        if (!VerificaContrasenyaUsuario(*c, vUsuario, vContrasenya, true, [this, c] {
                try {
                    const QString usuario = ParametrosUsuario.Usuario;
                    rolLeido_ = std::pair{usuario, leeRol(*c, usuario)};
                    if (mientrasVerifica) mientrasVerifica();
                } catch (const db::Error&) {
                }
            }))
            throw ParadaUsuario();
        break;
    case Paso::ActualizandoDatabase: {
        // A long upgrade shows where it is; none shows when there is nothing to do.
        std::unique_ptr<ui::ProgressWindow> progreso;
        schema::UpgradeOptions o;
        // hechos counts the steps already finished. With hechos 2 and total 5 the text says "paso
        // 3 de 5" while the bar stands at 2.
        o.onStep = [&](int paso, int hechos, int total) {
            if (!progreso) {
                // Created at the first call, and given the main window as parent only if that is
                // already visible.
                progreso = std::make_unique<ui::ProgressWindow>(QStringLiteral("Actualizando la base de datos"),
                                                                ventana_ && ventana_->isVisible() ? ventana_ : nullptr);
                progreso->start(total);
            }
            progreso->setText(QStringLiteral("Actualizando la base de datos a la versión %1 (paso %2 de %3)")
                                  .arg(paso)
                                  .arg(hechos + 1)
                                  .arg(total));
            progreso->setValue(hechos);
            progreso->refresh();
        };
        const schema::UpgradeReport r = schema::UpdateDatabase(*c, o);
        // What was read of the catalogue before may no longer stand.
        if (!r.stepsRun.empty() || !r.mended.isEmpty()) {
            db::forgetMetadata(*c);
            // Makes buscaRol read the role again from the upgraded database.
            rolLeido_.reset();
        }
        if (!r.mended.isEmpty()) Loguea(LineaLog(r.mended));
        break;
    }
    case Paso::ParametrosGenerales:
        Parametros.Carga(*c);
        if (QLineEdit* e = principal_ ? principal_->edicionMaximoReparaciones() : nullptr)
            e->setText(QString::number(Parametros.Max_Records));
        if (QLineEdit* e = principal_ ? principal_->edicionDiasReparaciones() : nullptr)
            e->setText(QString::number(Parametros.Max_Dias));
        break;
    case Paso::ParametrosUsuario: ParametrosUsuario.Carga(*c); break;
    case Paso::BusquedaRol: buscaRol(); break;
    case Paso::ReaperturaConRol: reabreComoUsuario(); break;
    case Paso::ConfiguracionModuloDatos: dm_->ConfiguraDM(); break;
    case Paso::EstiloUsuario: ui::styles::apply(ParametrosUsuario.Estilo); break;
    case Paso::ConfiguracionDirectorios:
        // For this run only; nothing is saved.
        if (Parametros.DirectorioDocumentos.isEmpty())
            Parametros.DirectorioDocumentos = GetDirectorioPrograma() + "DOCS";
        // mkpath succeeds when the folder is already there. Its result is not used, so a folder
        // that cannot be made does not stop the start.
        QDir().mkpath(Parametros.GetDirectorioDocumentos());
        break;
    case Paso::Restricciones:
        // A false result ends the start as Parado, with no message from here. The deletion right
        // goes back through the function, because the data module holds it.
        if (!EstableceRestricciones(*c, ventana_, ParametrosUsuario.Usuario, vContrasenya,
                                    [this](bool puede) { dm_->FijaPuedeBorrar(puede); }))
            throw Parada();
        break;
    case Paso::BotonesFiltroPulsados:
        if (!principal_) break;
        AplicaBotonesFiltro(principal_->panelFiltro(), ParametrosUsuario.BotonesFiltro);
        // Done after the saved filter is applied, so the delivered orders start switched off
        // whatever was saved.
        if (QAbstractButton* b = principal_->botonEntregadas()) b->setChecked(false);
        break;
    case Paso::NumeroSoloLectura:
        if (principal_) principal_->fijaNumeroSoloLectura(Parametros.NumeroReadOnly);
        break;
    case Paso::RegistroDirectorio: registra("DirectorioInstalacion", GetDirectorioPrograma()); break;
    case Paso::RegistroVersion: registra("Version", kVersionPrograma); break;
    case Paso::BarraTitulo:
        if (ventana_) ventana_->setWindowTitle(TituloVentanaPrincipal());
        break;
    case Paso::VisibilidadNotas:
        if (QWidget* w = principal_ ? principal_->memoNotas() : nullptr) w->setVisible(ParametrosUsuario.NotasVisibles);
        break;
    // The connection is the user's own by now, so this row is written under the user's name and
    // role, not the administrator's.
    case Paso::RegistroEntrada: idLogin_ = RegistraEntrada(*c, ParametrosUsuario.Usuario); break;
    case Paso::TraduccionEtiquetas: dm_->LeeTraduccionForm(ventana_); break;
    case Paso::ActualizandoControles:
        // The file includes this step's own line, since Ejecuta logs it before the step runs.
        // Lines logged later, such as by this step's hook, reach only the splash.
        LogArranque->Guarda(FicheroLogArranque());
        delete LogArranque;
        LogArranque = nullptr;
        break;
    default: break;
    }

    // Runs after the step's own work and before the follow-up below. A hook registered as an empty
    // function is skipped, because calling it would throw.
    if (auto g = ganchos_.find(p); g != ganchos_.end() && g->second) g->second();

    // Work that has to wait for the hook. The transaction starts after the hook of
    // QueryReparaciones and is committed after that of QueryCTG, so the hooks of the steps between
    // them run inside it.
    switch (p) {
    case Paso::CargaBotonesProcesos:
    case Paso::ActualizandoControles:
        // Controls built by the hooks get the rights too.
        AplicaRestricciones(ventana_);
        break;
    case Paso::QueryReparaciones:
        // The repair datasets open in one transaction, committed at qCTG.
        c->defaultTransaction().start();
        break;
    case Paso::QueryCTG: c->defaultTransaction().commit(); break;
    default: break;
    }
}

void TArranque::copiaAdr() {
    // Never over an existing file; a failed copy is ignored.
    const QString nuevo =
        QFileInfo(entorno_.rutaPrograma).path() + '/' + QFileInfo(entorno_.rutaPrograma).completeBaseName() + ".ADR";
    // For "/app/TallerKRV.exe" the new file is "/app/TallerKRV.ADR" and the old one
    // "/app/Taller2011.ADR". Without "KRV" in the path both names are equal, the two tests below
    // cannot both hold, and nothing is copied.
    QString viejo = nuevo;
    viejo.replace("KRV", "2011");
    if (!QFile::exists(nuevo) && QFile::exists(viejo)) QFile::copy(viejo, nuevo);
}

void TArranque::abreComoAdministrador() {
    db::Connection& c = conexion();
    AbreComoAdministrador(c, parametrosConexion());
    // Stopped by the administrator; a database without the table goes on.
    bool parar = false;
    try {
        // Read before the password check, so the stop applies whoever is logging in.
        parar = c.scalar("SELECT PARAR FROM PARAR_PROGRAMAS").asBool();
    } catch (const db::Error&) {
    }
    if (parar) throw Parada();
}

// In Firebird a row with privilege 'M' is a role membership, and its relation name is the role.
// FIRST 1 has no ordering, so a user with several roles gets one of them in no set order. The CAST
// gives the parameter a type, which UPPER alone would not.
QString TArranque::leeRol(db::Connection& c, const QString& usuario) {
    // Firebird keeps user and role names in upper case, padded with blanks.
    return c
        .scalar(
            "SELECT FIRST 1 TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
            "WHERE RDB$PRIVILEGE = 'M' AND UPPER(TRIM(RDB$USER)) = UPPER(CAST(:USUARIO AS VARCHAR(63)))",
            {{"USUARIO", usuario}})
        .asString()
        .trimmed();
}

void TArranque::buscaRol() {
    db::Connection& c = conexion();
    // The role read during the password check saves a query, but only if it belongs to the same
    // user and the upgrade did not drop it.
    RolUsuario = rolLeido_ && rolLeido_->first == ParametrosUsuario.Usuario ? rolLeido_->second
                                                                            : leeRol(c, ParametrosUsuario.Usuario);
    rolLeido_.reset();
    // The tests run from left to right, so the connections are counted only for a user whose role
    // is RDB$ADMIN. For the others the search for a new version ends here.
    if (RolUsuario.toUpper() != "RDB$ADMIN" || dm_->NumeroConexiones() != 1 || !entorno_.buscaVersionNueva) return;
    if (std::optional<ActualizacionPublicada> nueva = entorno_.buscaVersionNueva(kVersionPrograma)) {
        Loguea(LineaLog("Actualizando update"));
        // The program folder is the current folder while the wizard runs.
        const QString antes = QDir::currentPath();
        QDir::setCurrent(GetDirectorioPrograma());
        // Without a wizard function this is false and the start goes on with the present version.
        const bool arrancada = entorno_.ofreceActualizacion && entorno_.ofreceActualizacion(*nueva, kVersionPrograma);
        QDir::setCurrent(antes);
        Loguea(LineaLog("Aplicación Update finalizado"));
        // The new version runs: this one ends here.
        if (arrancada) throw Parada();
    }
}

// Must run after buscaRol, since the role goes into the new login. The parameters come from the
// open connection, so server, port and database stay the same and only the identity changes.
void TArranque::reabreComoUsuario() {
    db::Connection& c = conexion();
    db::ConnectionParams p = c.params();
    p.user = ParametrosUsuario.Usuario;
    p.password = vContrasenya;
    p.role = RolUsuario;
    try {
        // It is the same database after the reopening, so what was read of its tables as the
        // administrator can be kept.
        db::keepMetadataAcross(c, [&] { c.reopen(p); });
    } catch (const db::Error&) {
        // Nothing goes on as the administrator.
        c.close();
        // Any database error in the reopening ends as a wrong user or password: the user sees that
        // notice and the log is saved.
        throw ParadaUsuario();
    }
}
