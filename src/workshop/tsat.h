#pragma once
// The main window TSAT, as far as the start-up and the program close reach
// it: the frame of controls they read and write, the start-up itself
// (FormCreate), the close (FormClose), the key filter and the few menu
// items of the application core. The repair list, the order pages, the
// workflow buttons and the full menus are built on this frame; what they do
// at a start-up step goes into the hook methods of tsat_pasos.cpp.

#include "core/startup/arranque.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBox;
class QToolButton;
class TFiltroTeclado;
class TFSelInformeFormato;
class TModuloDatosSAT;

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
    void CargaComboOrigenes();
    void CargaFiltroFamilias();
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
};

// The main window of the run.
extern TSAT* SAT;
