#pragma once
// The start-up of the main program (TSAT.FormCreate): splash, connection
// settings, login, data module, connection as the administrator, user
// check, schema upgrade, parameters, the user's role, reconnection as the
// user, rights, the main window's controls and datasets, the login row.
// Every step first writes its line to the start-up log and the splash.
//
// The sequence runs over two small interfaces: the data module
// (ModuloDatosArranque) and the main window, which hooks its own work onto
// the steps that build its controls (alPaso). A step without a hook only
// logs its line.

#include "common/login_dialog.h"
#include "core/startup/program_update.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace db {
class Connection;
}

// The user's database role found at start-up (empty when none).
extern QString RolUsuario;

// TSAT.ActualizaBarraTitulo's caption: product, version and the user's
// warehouse, series, name and role.
QString TituloVentanaPrincipal();

enum class Paso : int {
    CreacionAccesoDirecto = 1,
    LeerParametroTerminal,
    LeerDatosBaseDatos,
    CreacionLogin,
    VerificacionVacios,
    BuscandoVersion,
    VerificacionIni,
    CreacionDataModule,
    PrimeraApertura,
    VerificacionUsuario,
    ActualizandoDatabase,
    ParametrosGenerales,
    ParametrosUsuario,
    BusquedaRol,
    ReaperturaConRol,
    ConfiguracionModuloDatos,
    EstiloUsuario,
    ConfiguracionPanel,
    ConfiguracionDirectorios,
    Restricciones,
    VinculosEventos,
    TablaSeries,
    CargaBotonesProcesos,
    CargaBotonesEstados,
    CargaBotonesOperarios,
    CargaModelosPhilips,
    CargaModelosCasio,
    PersonalizaBotonesProcesos,
    CargaComboMarcas,
    CargaComboOperarios,
    BotonesFiltroPulsados,
    QueryReparaciones,
    TablaReparaciones,
    TablaLineasPresupuesto,
    TablaLineasReparacion,
    TablaReparacionesDocumentos,
    TablaReparacionesIncidencias,
    TablaReparacionesMovimientos,
    TablaReparacionesEstados,
    TablaPlanner,
    TablaRecursosPlanner,
    TablaLKSituaciones,
    TablaLKTiposAparatos,
    TablaLKCliDirRep,
    QueryAreasNegocio,
    QueryCTG,
    CargaComboOrigenes,
    CargaFiltroFamilias,
    NumeroSoloLectura,
    DesactivarFiltrosEnAltas,
    GridRepuestosPresupuesto,
    GridRepuestosReparacion,
    RegistroDirectorio,
    RegistroVersion,
    BarraTitulo,
    VisibilidadNotas,
    RegistroEntrada,
    TraduccionEtiquetas,
    CreaSelInformeFormato,
    CreaDragDrop,
    CreaWebcam,
    ActualizandoControles,
};

// The step's log text.
QString TextoPaso(Paso p);

// What the start-up needs of the data module TDM.
class ModuloDatosArranque {
public:
    virtual ~ModuloDatosArranque() = default;
    virtual db::Connection& DatabaseMAESTROS() = 0;
    virtual void ConfiguraDM() = 0;
    // Attachments other than this one and the server's own.
    virtual int NumeroConexiones() = 0;
    virtual void LeeTraduccionForm(QWidget* ventana) = 0;
    // The deletion right, carried by the repair dataset.
    virtual void FijaPuedeBorrar(bool puede) = 0;
};

// What the start-up needs of the main window: the window itself (owner of
// the splash; its title, rights and label translations) and the controls
// its steps set. A control the window does not have is null and its step
// only logs its line.
class VentanaArranque {
public:
    virtual ~VentanaArranque() = default;
    virtual QWidget* ventana() = 0;
    // The list's limits, "Nº" and "Días" of the top bar.
    virtual QLineEdit* edicionMaximoReparaciones() = 0;
    virtual QLineEdit* edicionDiasReparaciones() = 0;
    // The process filter toggles, and among them the delivered ones.
    virtual QWidget* panelFiltro() = 0;
    virtual QAbstractButton* botonEntregadas() = 0;
    // The order's number edit read-only or not, for every order shown; the
    // notes memo.
    virtual void fijaNumeroSoloLectura(bool soloLectura) = 0;
    virtual QWidget* memoNotas() = 0;
};

enum class ResultadoArranque {
    Completo,           // the main window opens
    UsuarioIncorrecto,  // "Usuario o contraseña incorrecto" was shown
    Parado,             // stopped without a message of its own
    Error,              // an error ended it; its message was shown
};

// What the start-up takes from outside the program; tests replace them.
struct EntornoArranque {
    QStringList argumentos;  // the command line without the program path
    QString rutaPrograma;    // program file path, for the ".ADR" files
    // Step 4: shows the login dialog; true when accepted, with vUsuario,
    // vContrasenya and ParametrosUsuario.Usuario set.
    std::function<bool()> login;
    // Step 1: rewrites the desktop shortcut.
    std::function<void()> creaAccesoDirecto;
    // Step 14: the newer version on offer for an administrator, and its
    // wizard (true: the new version runs and this start ends).
    std::function<std::optional<ActualizacionPublicada>(const QString& actual)> buscaVersionNueva;
    std::function<bool(const ActualizacionPublicada& a, const QString& actual)> ofreceActualizacion;

    // The running program's: its arguments, file, the real login dialog,
    // the desktop and the update server.
    static EntornoArranque programa();
};

class TArranque {
public:
    TArranque(VentanaArranque* ventana, EntornoArranque entorno = EntornoArranque::programa());
    TArranque(const TArranque&) = delete;
    TArranque& operator=(const TArranque&) = delete;

    // Step 8: makes the data module (the main window owns it).
    std::function<ModuloDatosArranque*()> creaModuloDatos;
    // Work of the main window at a step, run after the step's own.
    void alPaso(Paso p, std::function<void()> accion) { ganchos_[p] = std::move(accion); }
    // Reads on the administrator's attachment while the password is checked
    // (the check keeps a core busy, the attachment idle): only what every
    // user would read alike, and nothing the upgrade could change unseen.
    // Its database errors are let go: the same reads come again later.
    std::function<void()> mientrasVerifica;

    // Runs the whole sequence once.
    ResultadoArranque Ejecuta();

    ModuloDatosArranque* modulo() const { return dm_; }
    qint64 idLogin() const { return idLogin_; }
    // The step reached (the last one that began).
    Paso pasoActual() const { return actual_; }

    // The login dialog of the main program, shown modally.
    static bool LoginDialogo();

private:
    void ejecutaPaso(Paso p);
    void abreComoAdministrador();
    void buscaRol();
    static QString leeRol(db::Connection& c, const QString& usuario);
    void reabreComoUsuario();
    void copiaAdr();
    db::Connection& conexion();

    VentanaArranque* principal_;
    QWidget* ventana_;
    EntornoArranque entorno_;
    std::map<Paso, std::function<void()>> ganchos_;
    ModuloDatosArranque* dm_ = nullptr;
    qint64 idLogin_ = 0;
    // The role read while the password was checked, for that user; dropped
    // when the upgrade ran (its grants may have changed).
    std::optional<std::pair<QString, QString>> rolLeido_;
    Paso actual_ = Paso::CreacionAccesoDirecto;
};
