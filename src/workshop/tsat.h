#pragma once
// The main window TSAT, as far as the start-up and the program close reach
// it: the frame of controls they read and write, the start-up itself
// (FormCreate), the close (FormClose), the key filter and the few menu
// items of the application core. The repair list, the order pages, the
// workflow buttons and the full menus are built on this frame; what they do
// at a start-up step goes into the hook methods of tsat_pasos.cpp.

#include "core/startup/startup.h"
#include "platform/db/dataset.h"
#include "workshop/process_buttons.h"
#include "workshop/key_map.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBox;
class QToolButton;
class TFiltroTeclado;
class TFSelInformeFormato;
class TModuloDatosSAT;

namespace ui {
class KeyFilter;
class ToggleButtonPanel;
}  // namespace ui
namespace workshop {
class FlujoReparacion;
class PanelReparaciones;
class TPaginasOrden;
}  // namespace workshop

class TSAT : public QMainWindow {
    Q_OBJECT
public:
    explicit TSAT(QWidget* parent = nullptr);
    ~TSAT() override;

    // The start-up; the main window may open only on Completo.
    ResultadoArranque FormCreate(EntornoArranque entorno = EntornoArranque::programa());
    void ActualizaBarraTitulo();
    static void Loguea(const QString& linea);

    // The data module's start-up face; DM itself is the global of the data module.
    TModuloDatosSAT* moduloDatos() const { return dm_.get(); }
    qint64 idLogin() const { return idLogin_; }

    // "Salir", "Seleccionar Estilo", "Información", "Establecer Ordenador Principal".
    void SBSalirClick();
    void SeleccionarEstiloClick();
    void InformacionClick();
    void EstablecerMaestroCliente1Click();

    // Controls of the frame, named as in the form.
    QWidget* PanelSuperior;
    QComboBox* cbOperarios;
    QWidget* PanelFiltro;  // the nine process filter toggles, in order
    QToolButton* sbEntregadas;
    QLineEdit* eNumeroReparaciones;
    QLineEdit* eDiasReparaciones;
    QToolButton* SBSalir;
    QToolBox* AdvNavBar1;  // "Operarios", "Estados", "Procesos"
    QWidget* scrbOperarios;
    QWidget* scrbEstados;
    QWidget* scrbProcesos;
    QAction* SeleccionarEstilo1;
    QAction* Informacion1;
    QAction* EstablecerMaestroCliente1;

    TFiltroTeclado* filtroTeclado() const { return filtro_; }

    // ---- workshop side (tsat_taller.cpp) ----
    workshop::PanelReparaciones* lista() const { return lista_; }
    const workshop::TablasTaller& tablasTaller() const { return tablas_; }
    ui::KeyFilter* mapaTeclas() const { return teclas_; }
    // The workflow buttons: a process, a state, a technician (by position).
    void sbBotonProcesoClick(int tag);
    void sbBotonEstadoClick(int tag);
    void sbBotonOperarioClick(int posicion);
    void CambiaProceso(int tag);
    // The process, state and technician buttons and lists read again from
    // their tables (after their windows changed them).
    void RecargaBotonesTaller();
    // Any filter control: the repair dataset is refreshed and the list rebuilt.
    void SBFiltrosClick();
    void sbPopUpMenuClick();
    // A key-map or options-menu action; a menu item's destination.
    void EjecutaAccion(workshop::AccionTecla a);
    // Whether an options item or key reaches something now.
    bool OpcionDisponible(workshop::AccionTecla a) const;
    // What the keys and options do, filled by the window and its parts.
    workshop::AccionesTeclas& acciones() { return acciones_; }
    void EjecutaMenu(const QString& destino);
    void PonerNombreDepositarioClick();
    // The current repair order's number, as the order rules set it.
    int Clave = 0;

    QWidget* PanelFiltroEstados = nullptr;
    QToolButton* sbActivaDesactivaProcesos = nullptr;
    QToolButton* sbActivarDesactivarEstados = nullptr;
    QToolButton* sbPopUpMenu = nullptr;
    QComboBox* cbFiltroOrigen = nullptr;
    ui::ToggleButtonPanel* sbFiltroEstados = nullptr;
    ui::ToggleButtonPanel* panelProcesos = nullptr;
    ui::ToggleButtonPanel* panelEstados = nullptr;
    ui::ToggleButtonPanel* panelOperarios = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel4 = nullptr;
    // The order's pages (a placeholder until the data module exists).
    QTabWidget* PageControl1 = nullptr;
    workshop::TPaginasOrden* paginas() const { return paginas_; }
    QLabel* ImgBloqueado = nullptr;
    QMenu* pmOpciones = nullptr;
    QComboBox *cbFiltroCliente = nullptr, *cbFiltroEmpresaGarantia = nullptr, *cbFiltroMarca = nullptr,
              *cbFiltroTipo = nullptr, *cbFiltroModelo = nullptr, *cbFiltroAgencia = nullptr;
    QCheckBox *cbFiltroNoGarantia = nullptr, *cbFiltroGarantia = nullptr, *cbFiltroReclamacion = nullptr,
              *cbAplicarFiltroAvanzado = nullptr;
    QListWidget* lbFiltroFamilias = nullptr;

    // Tests: the creation of the desktop shortcut by "Establecer Ordenador Principal".
    std::function<void(const QString& argumentos)> creaAccesoDirecto;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void FormClose();
    void FormActivate();
    void construyeFrame();
    void enganchaPasos(TArranque& a);
    // tsat_taller.cpp: menus, options pop-up, key map; list, bars, pages, buttons.
    void construyeTaller();
    void construyeLista();
    // The advanced filter's page, made when first shown.
    void construyeFiltroAvanzado();
    void creaLista();
    // tsat_hooks.cpp: the windows the data module's rules ask for.
    void InstalaGanchosReglas();
    void QuitaGanchosReglas();
    void CargaCombosPaginas();
    // The keys and options the window carries out itself, and the other
    // areas' windows they open.
    void llenaAcciones();
    void refrescaReparaciones();
    workshop::FlujoReparacion flujo();
    db::Dataset* datasetNavegador() const;

    // Work of later parts at the start-up steps and the close; tsat_pasos.cpp.
    void CargaConfiguracionPanel();
    void VinculaEventosReparaciones();
    void CargaBotonesProcesos();
    void CargaBotonesEstados();
    void CargaBotonesOperarios();
    void CargaModelosPhilips();
    void CargaModelosCasio();
    void PersonalizaBotonesProcesos();
    void CargaComboMarcas();
    void CargaComboOperarios();
    void OrdenaLista();
    void RefresoReparaciones();
    // The list rebuilt on a saved order; the status bar says so when the
    // filters leave it out.
    void MuestraReparacionGrabada(int numero);
    void preparaLista();
    bool reconstruccionPendiente_ = false;
    void CargaComboOrigenes();
    std::optional<QStringList> origenes_;  // read once for the pages and the top bar
    void CargaFiltroFamilias();
    QString marcaOrden() const;
    void AplicaDesactivarFiltrosEnAlta();
    void CargaGridRepuestosPresupuesto();
    void CargaGridRepuestosReparacion();
    void CreaDragDrop();
    void CreaWebcam();
    void EnganchaScrollReparaciones();
    void CierraTablasReparaciones();
    void LiberaListas();

    std::unique_ptr<TModuloDatosSAT> dm_;
    TFiltroTeclado* filtro_ = nullptr;
    TFSelInformeFormato* selInformeFormato_ = nullptr;
    qint64 idLogin_ = 0;
    bool arrancado_ = false;
    workshop::PanelReparaciones* lista_ = nullptr;  // made at the data module's creation
    workshop::TPaginasOrden* paginas_ = nullptr;    // likewise
    QWidget* filtroAvanzado_ = nullptr;             // on the pages' "Filtro Avanzado", once shown
    workshop::TablasTaller tablas_;
    ui::KeyFilter* teclas_ = nullptr;
    workshop::AccionesTeclas acciones_;
    std::vector<db::ScopedHandler> enganches_;  // the window's handlers on the data module's datasets
};

// The main window of the run.
extern TSAT* SAT;
