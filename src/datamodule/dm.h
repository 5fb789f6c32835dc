#pragma once
// The data module of the main program: the frame and the areas' rule
// objects. The frame holds the one connection "MAESTROS", its transactions,
// the stored-procedure callers, the database event alerter, the message
// timer with its alert window, every dataset and data source the windows
// bind to, the counters and the shared close rule. Each area's rules live
// in its own object (areas/*.h), which owns its state and installs its
// handlers; callers reach an area's rules through its accessor
// (DM->Reparaciones().CargaCliente(...)), the module keeps only its own.
// One instance, DM, created by the start-up and owned by the main window.
//
// The datasets are built from the definitions (datasets.def, definitions.h);
// each one is a public member under its own name, and so is its data source.

#include "datamodule/hooks.h"

#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/event_alerter.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query_dataset.h"
#include "platform/db/stored_procedure.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"
#include "platform/ui/grid_layout.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDM;

namespace dm {
struct FamiliaLineas;
class Linea;
class OperacionesStock;
class AreaLineasStock;
class AreaArticulos;
class AreaClientes;
class AreaReparaciones;
class AreaVentas;
class AreaCompras;
class AreaCaja;
class AreaListados;

// Every dataset and its data source as a member, written from datasets.def.
struct MiembrosDatasets {
#define DM_DATASET(clase, nombre, origen) \
    clase* nombre = nullptr;              \
    db::DataSource* origen = nullptr;
#include "datamodule/datasets.inc"
#undef DM_DATASET
};

// Names the rows users edit in the words a refusal uses ("la reparación
// 12"): another workstation's change to what the user changes is told so.
void NombraRegistros();
}  // namespace dm

namespace ui {
class AlertWindow;
class DataGrid;
}  // namespace ui

class TDM : public QObject, public dm::MiembrosDatasets {
    Q_OBJECT
public:
    // `owner` is the main window (or nothing in tests and tools).
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    // ---- connection, transactions, procedures --------------------------------
    db::Connection DatabaseMAESTROS;              // definition name "MAESTROS"; not connected at creation
    db::Transaction& FDTransaction1;              // the connection's default: starts by itself, commits each post
    db::Transaction TRRead;                       // list queries and lookups: read-only
    db::Transaction TRManual;                     // combo loaders and label rows: started and ended by hand
    db::Transaction TRProcedures;                 // the counter procedures, read committed
    db::StoredProcedure spGetContador;            // GET_NUMERO_DOCUMENTO
    db::StoredProcedure spGetContadorSerie;       // GET_NUMERO_SERIE_DOCUMENTO
    db::StoredProcedure spCreaClienteReparacion;  // CREACLIENTEDESDEREPARACION
    db::StoredProcedure spCALC_PENDIENTE_ART;     // CALC_PENDIENTE_ART

    // ---- events, messages ----------------------------------------------------
    db::EventAlerter EventsAlerts;  // "REPARACION_ACTUALIZADA", "PARAR_PROGRAMAS"
    QTimer TMensajes;               // 120 s; off until the alert window has shown and closed
    ui::AlertWindow* AdvAlertWindow1 = nullptr;

    // What the program installs (alert window, terminate, log...).
    TDMHooks Hooks;

    // Every dataset in definition order, and by name.
    const std::vector<db::Dataset*>& Datasets() const { return datasets_; }
    db::Dataset* Dataset(const QString& nombre) const;
    db::DataSource* Origen(const QString& nombreDataset) const;

    // ---- the areas' rule objects (areas/*.h) -----------------------------------
    dm::AreaLineasStock& LineasStock() const { return *lineasStock_; }
    dm::AreaArticulos& Articulos() const { return *articulos_; }
    dm::AreaClientes& Clientes() const { return *clientes_; }
    dm::AreaReparaciones& Reparaciones() const { return *reparaciones_; }
    dm::AreaVentas& Ventas() const { return *ventas_; }
    dm::AreaCompras& Compras() const { return *compras_; }
    dm::AreaCaja& Caja() const { return *caja_; }
    dm::AreaListados& Listados() const { return *listados_; }
    // Stock moves and line amounts (stock_ops.h).
    dm::OperacionesStock& Stock() const;

    // ---- frame -----------------------------------------------------------------
    // After login: notices from the parameters, the receipt counter, automatic
    // edit of the data sources, FDTransaction1 as the tables' reading transaction.
    void ConfiguraDM();
    // Rebuilds the grid's columns from the fields of its dataset.
    static void ConfiguraGrid(ui::DataGrid& grid);
    // The same as a column layout.
    static void ConfiguraGrid(ui::GridLayout& grid, const db::Dataset& dataset);
    // Attachments to the database other than this one and the server's own.
    int NumeroConexiones();
    void LeeTraduccionForm(QWidget* form);
    // The timer's tick: lists the repair orders flagged by outside applications.
    void TMensajesTimer();
    // Its message (HTML), empty when nothing is flagged.
    QString TextoMensajes();
    // Closes every dataset, details first, each by its close rule; errors are
    // shown and do not stop the others.
    void CierraDatasets();

    // ---- counters (counters.cpp) ---------------------------------------------
    bool GetNumero(const QString& Nombre, int& N);
    bool GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N);
    // The same advanced in the running transaction instead, for a save that
    // takes its number and stores its document at once: when it fails the
    // number goes back (the counter's row stays locked until it ends).
    bool GetNumeroSerieEnTransaccion(const QString& Nombre, const QString& Serie, int& N);
    // A sales invoice saved without lines whose first line could not be
    // saved goes, in a transaction of its own that waits for no lock, and its
    // number back to the counter when it is still the last one taken. False
    // when it has lines or could not go (it stays, as it was).
    bool QuitaFacturaSinLineas(const QString& Serie, int Numero);

private:
    std::unique_ptr<dm::AreaLineasStock> lineasStock_;
    std::unique_ptr<dm::AreaArticulos> articulos_;
    std::unique_ptr<dm::AreaClientes> clientes_;
    std::unique_ptr<dm::AreaReparaciones> reparaciones_;
    std::unique_ptr<dm::AreaVentas> ventas_;
    std::unique_ptr<dm::AreaCompras> compras_;
    std::unique_ptr<dm::AreaCaja> caja_;
    std::unique_ptr<dm::AreaListados> listados_;

    void creaDatasets();
    // Each area's install step, one line per area.
    void InstalaReglas();
    void cierraDataset(db::Dataset& ds);
    // "PARAR_PROGRAMAS": every dataset closed, then the program ends.
    void EventsAlertsAlert(const QString& evento, int cuenta);
    // The shared close rule of the edited tables.
    void TReparacionesBeforeClose(db::Dataset& dataset);
    // The label rows of a form that has none yet.
    void GeneraTraduccionForm(QWidget* form);

    std::vector<db::Dataset*> datasets_;
    std::vector<db::DataSource*> origenes_;
};

// The one data module of the main program (null while there is none).
extern TDM* DM;

// Set while a rule generates many document lines at once: no zero-stock beep.
extern bool GenerandoLineas;

// The IRIS object of the current device, and whether it is a Philips TV
// (business area "6918"); set by EstableceObjetoIRIS.
extern QString vObjetoIRIS;
extern bool EsPhilipsTV;
