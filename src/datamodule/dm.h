#pragma once
// The data module of the main program: the one connection "MAESTROS", its
// transactions, the stored-procedure callers, the database event alerter,
// the message timer with its alert window, every dataset and data source
// the windows bind to, and the shared operations of the business rules.
// One instance, DM, created by the start-up and owned by the main window.
//
// The datasets are built from the definitions (definitions.h); each one is
// a public member under its own name, and so is its data source. The rule
// files of each document area install their handlers on the datasets'
// events (see DESIGN.md); the module itself only hooks the shared close rule.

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

namespace dm {
struct FamiliaLineas;
class Linea;
}

namespace ui {
class AlertWindow;
class DataGrid;
}

class TDM : public QObject {
    Q_OBJECT
public:
    // `owner` is the main window (or nothing in tests and tools).
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    // ---- connection, transactions, procedures --------------------------------
    db::Connection DatabaseMAESTROS;  // definition name "MAESTROS"; not connected at creation
    db::Transaction& FDTransaction1;  // the connection's default: starts by itself, commits each post
    db::Transaction TRRead;           // list queries and the lookup tables' writes
    db::Transaction TRManual;         // combo loaders and label rows: started and ended by hand
    db::Transaction TRProcedures;     // the counter procedures, read committed
    db::StoredProcedure spGetContador;           // GET_NUMERO_DOCUMENTO
    db::StoredProcedure spGetContadorSerie;      // GET_NUMERO_SERIE_DOCUMENTO
    db::StoredProcedure spCreaClienteReparacion; // CREACLIENTEDESDEREPARACION
    db::StoredProcedure spCALC_PENDIENTE_ART;    // CALC_PENDIENTE_ART

    // ---- events, messages ----------------------------------------------------
    db::EventAlerter EventsAlerts;  // "REPARACION_ACTUALIZADA", "PARAR_PROGRAMAS"
    QTimer TMensajes;               // 120 s; off until the alert window has shown and closed
    ui::AlertWindow* AdvAlertWindow1 = nullptr;

    // What the program installs (alert window, terminate, log...).
    TDMHooks Hooks;

    // ---- datasets and data sources -------------------------------------------
#define DM_DATASET(clase, nombre, origen) \
    clase* nombre = nullptr;              \
    db::DataSource* origen = nullptr;
#include "datamodule/datasets.inc"
#undef DM_DATASET

    // Every dataset in definition order, and by name.
    const std::vector<db::Dataset*>& Datasets() const { return datasets_; }
    db::Dataset* Dataset(const QString& nombre) const;
    db::DataSource* Origen(const QString& nombreDataset) const;

    // ---- set by the configuration --------------------------------------------
    bool IndicarActualizacion = false;
    bool IndicarStockCero = false;
    QString NombreContadorResguardo;
    bool CambioPoliza = false;  // NUMERO_POLIZA of the repair changed on screen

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
    void GeneraTraduccionForm(QWidget* form);
    // The timer's tick: lists the repair orders flagged by outside applications.
    void TMensajesTimer();
    // Its message (HTML), empty when nothing is flagged.
    QString TextoMensajes();
    void EventsAlertsAlert(const QString& evento, int cuenta);
    // The shared close rule of the edited tables.
    void TReparacionesBeforeClose(db::Dataset& dataset);
    // Closes every dataset, details first, each by its close rule; errors are
    // shown and do not stop the others.
    void CierraDatasets();

    // ---- counters (counters.cpp) ---------------------------------------------
    bool GetNumero(const QString& Nombre, int& N);
    bool GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N);

    // ---- article accumulators and prices (articles.cpp) ----------------------
    void ActualizaVentas(const QString& Codigo, double Unidades, double Ptas, int Signo);
    void ActualizaCompras(const QString& Codigo, double Unidades, double Ptas, int Signo);
    void ActualizaAcumuladoEtradas(const QString& Codigo, double Unidades, int Signo);
    void ActualizaEnPedido(const QString& Codigo, double Pedidas, double Recibidas, int Signo);
    void ActualizaReservadas(const QString& Codigo, double Unidades, double Entregadas, int Signo);
    void ActualizaStockSerie(const QString& Alma, const QString& Codigo, double Unidades, int Signo,
                             const QString& serie);
    void ActualizaStocksTotal(const QString& Codigo, double Unidades, int Signo);
    void ActualizaCosteyPrecio(const QString& Codigo, double Coste, double Precio, double Precio_Garantia,
                               double Precio_Distribuidor);

    // ---- stock (stock.cpp) ---------------------------------------------------
    void ActualizaStock(const QString& Alma, const QString& Codigo, double Unidades, int Signo);
    QString Sustituto(const QString& Codigo);
    void RecalculaStockTotal();
    void ActualizaPreciosPedidosPresupuestosNoEmitidos(const QString& ACodigo, double APrecio);

    // ---- stock file import (stock_import.cpp) ---------------------------------
    // Reads the stock file into MemTable1 (ALMACEN, CODIGO_BARRAS, STOCK),
    // replacing what it held; a bad record is an error naming its line and
    // leaves MemTable1 empty. Returns the records read.
    int CargaFicheroStock(const QString& fichero);
    void ActualizaAlmacenCSV(bool ABorrarStock, bool ARecalcularTotal, int ATipoCodigo);

    // ---- document lines, stock moves, articles (rules/) --------------------------
    // The line families (rules/line_families.h): one registration per line
    // dataset drives its shared handlers; the registration stays for the
    // module's life and its slots may be filled in later.
    dm::FamiliaLineas& RegistraFamiliaLineas(dm::FamiliaLineas familia);
    dm::FamiliaLineas* FamiliaLineas(const db::Dataset& lineas) const;
    // BRUTO and IMPORTE of the current line from UNIDADES, PRECIO, DESCUENTO.
    void CalculosLinea(db::Dataset& TLin);
    // The zero-stock warning: a sound, unless a batch is generating lines.
    void AvisaStockCero();
    // Articles (rules/articles_rules.cpp).
    void CambiaCosteArticulo(const QString& Codigo, const QString& Proveedor, double Coste);
    void RecalculaPresupuestoVentas();
    QString GetFamilia(const QString& AProducto);
    double GetDescuentoFamilia(const QString& ANombre, const QString& AFamilia);
    double GetDescuentoFamiliaArticulo(const QString& Anombre, const QString& ACodigoArticulo);
    void TArticulosBeforeEdit();
    double PrecioArticuloEditado = 0;  // PRECIO when TArticulos entered edit
    // Published by the sales invoice window while open: its ticket button is
    // down, and the ticket number typed; a new invoice line takes the number.
    bool ModoTicketFacturas = false;
    int NumeroTicketFacturas = 0;

    // ---- spare-part search and article loading (rules/spare_parts.cpp) --------
    // Find the article of the line's CODIGO_RECAMBIO (as a barcode with
    // CBarras), else through the article lookup window, and load it into the
    // current line of TLin with the price of kind Tipo (1 sale, 2 warranty,
    // 3 distributor, other: none) when the warehouse Almacen has the line's
    // units, or PermiteSinStock. Answers whether the stock found is above 0
    // (999999 when nothing was found or the stock is not limited).
    bool BuscaRecambios(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock, bool CBarras);
    // The same through the lookup window by the line's DESCRIPCION.
    bool BuscaRecambiosporDescripcion(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock);
    // The line's REFERENCIA of supplier AProveedor as the article code, then BuscaRecambios.
    bool BuscaRecambiosporReferencia(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                                     const QString& AProveedor);
    // Copies article Codigo into the current line: code, description, price
    // of kind Tipo, cost, warranty price, serial flag; a serialised article
    // gets 1 unit and its first serial at or after SerieEnVL ("<sin stock>"
    // when it has none).
    void CargaArticulo(const QString& Codigo, db::Dataset& TLin, int Tipo, const QString& SerieEnVL = {});

    // ---- IRIS codes (rules/iris.cpp) -----------------------------------------
    // Checks the IRIS code in field Tipo of TLin (the order or its lines)
    // against its table for the IRIS object in use; an unknown code opens
    // the lookup and a pick replaces it.
    void BuscaIRIS(const QString& Tipo, db::Dataset& TLin);

    // ---- repair lines, amounts, freight, labels (rules/repair_lines.cpp ...) ----
    // The quote side of the current order (only with a quote date), and its
    // customer and warranty sides; the order goes into edit state.
    void CalculosPresupuesto();
    void CalculosReparacion();
    // Who pays the item of the order's column Campo: 1 or 0.
    int GetFactorCliente(const QString& Campo);
    int GetFactorGarantia(const QString& Campo);
    // T_PORTES_SALIDA of the current order (in edit) from the courier's rate
    // table, for a warranty repair sent by the courier of a Philips agent.
    void PortesHalcourier(const QString& ADistrito, double APeso, double APeso2);
    // The user's label rows for the lines of a purchase delivery note
    // ("LINEAS_ALBARANES_ENTRADA", "ALBARAN") or a warehouse note
    // ("LINEAS_ALBARANES_ALM", "NUMERO"); another table is a db::Error.
    void GeneraEtiquetasAlbaranes(const QString& ATabla, const QString& ACampo, int Anumero);
    // Run by the order's save: for the brand serviced for Philips, the
    // substitute model, claim category and kind, inbound freight and labour
    // prices from the Philips tables.
    void CargaCondicionesPhilips();
    // Copies the quote of the current order into its repair part, asking
    // first whether to delete the repair lines it has.
    void CargaDatosPresupuesto();

    // ---- alert rules (rules/alert_rules.*, rules/alert_check.cpp) ------------
    // What the order's save knows besides the order: the masters it has just
    // added and whether the device is a Philips TV.
    struct TDatosAlertas {
        bool MarcaNueva = false;
        bool TipoAparatoNuevo = false;
        bool ModeloNuevo = false;
        bool PhilipsTV = false;
    };
    // Runs the enabled alert rules on the current order in its process,
    // shows the findings in the alert window and answers true when a
    // critical one forbids the process change.
    bool CompruebaAlertas(const TDatosAlertas& Datos);
    // Whether the current order may move to process NuevoProceso: the rules
    // of that process find nothing critical (the findings are shown).
    bool PermiteCambioProceso(int NuevoProceso, const TDatosAlertas& Datos);
    bool PermiteCambioProceso(int NuevoProceso) { return PermiteCambioProceso(NuevoProceso, TDatosAlertas()); }
    QString UltimasAlertas;  // the alert window's last message (HTML)

    // ---- repair orders (rules/repair_orders.cpp) ------------------------------
    struct TNombresProcesos {
        QString Nombre1;
        QString Nombre2;
    };
    // The order as it was when its edit began; a new order has Proceso -1.
    struct TInstantaneaReparacion {
        bool Rechazado = false;
        QString TipoFacturacion;
        int Factura = 0;
        int Proceso = -1;
        int Estado = 0;
        QString Sustituto;  // MODELO_SUSTUTUCION: the substitute device lent out
    };
    TInstantaneaReparacion InstantaneaReparacion;
    bool ReparacionModificada = false;  // the order had unsaved changes when its save began
    // Set by a save that added a brand, a device type or a model (for the alert rules).
    bool MarcaAnyadida = false;
    bool TipoAparatoAnyadido = false;
    bool ModeloAnyadido = false;

    void TReparacionesAfterOpen(db::Dataset& DataSet);
    void TReparacionesAfterInsert(db::Dataset& DataSet);
    // Run with no dataset by the repair lines' rules.
    void TReparacionesAfterScroll(db::Dataset* DataSet = nullptr);
    void TReparacionesBeforePost(db::Dataset& DataSet);
    void TReparacionesAfterPost(db::Dataset& DataSet);
    void TReparacionesBeforeCancel(db::Dataset& DataSet);
    void TReparacionesBeforeDelete(db::Dataset& DataSet);
    // Loads customer `Nombre` into a document being edited or inserted.
    void CargaCliente(const QString& Nombre, db::Dataset& Tabla);
    void EstableceTipoReparacion();
    void TClientesAfterOpen(db::Dataset& DataSet);
    TNombresProcesos GetNombresProcesos(int Tag1, int Tag2);
    TNombresProcesos GetNombresEstados(int Tag1, int Tag2);

    // Rules of other areas that the repair order runs; each area installs its
    // own. Until then a call does nothing (CompruebaAlertas answers false).
    struct TReglasExternas {
        std::function<bool()> CompruebaAlertas;  // true: a critical alert refuses the process change
        std::function<void()> CargaCondicionesPhilips;
        std::function<void()> CalculosPresupuesto;
        std::function<void()> CalculosReparacion;
        std::function<void()> GeneraFactura;
        std::function<void()> GeneraFacturaGarantia;
        // Loads the line's article again (BuscaRecambios with no price type).
        std::function<void(const QString& Almacen, db::Dataset& TLin)> BuscaRecambios;
    };
    TReglasExternas ReglasExternas;

    // ---- repair incident and change logs (rules/repair_log.cpp) --------------
    void GuardaIncidencia(int Numero, const QString& Tipo, const QString& Nombre, const QString& Usuario,
                          const QString& Incidencia);
    void GuardaCambioProcesoEstado(int ANumero, int AProcesoAnterior, int ANuevoProceso, int AEstadoAnterior,
                                   int ANuevoEstado);
    void TReparacionesIncidenciasAfterInsert(db::Dataset& DataSet);
    void TReparacionesEstadosAfterInsert(db::Dataset& DataSet);

    // ---- repair order side rules (rules/repair_side.cpp) ---------------------
    bool LineaEraReservada = false;  // the repair line being saved was a reservation
    void TReparacionesBeforeEdit(db::Dataset& DataSet);
    void TReparacionesAfterClose(db::Dataset& DataSet);
    void CopiaDato();
    void CargaCondicionesEmpresaGarantia(const QString& Nombre);
    void GeneraReparacion(const QString& Empresa, const QString& marca, const QString& Suref, const QString& Modelo,
                          const QString& Tipo);
    void RefrescaTablas();
    bool ExisteRegistro(const QString& Tabla, const QString& Indice, const QString& Valor);
    void BorraSeries();
    // Stock of article Codigo in warehouse Alma; 999999 when stock is not controlled.
    double HayStockRecambio(const QString& Alma, const QString& Codigo);
    void TLineasReparacionBeforePost(db::Dataset& DataSet);
    void TLineasPresupuestoBeforePost(db::Dataset& DataSet);
    void TReparacionesMovimientosAfterInsert(db::Dataset& DataSet);
    void TReparacionesMovimientosAfterOpen(db::Dataset& DataSet);

    // ---- repair calculated fields and recalculations (rules/repair_calc.cpp) --
    void TReparacionesCalcFields(db::Dataset& DataSet);
    void RecalculaPresupuestoReparacion();
    void RecalculaFacturasReparacion();
    void dsTReparacionesDataChange(db::Field* Field);
    void GuardaPolizaCliente(const QString& Nombre, const QString& NumeroPoliza);
    int GetPlazoTipoAparato(const QString& ATipoAparato);  // 0 when the type has no term
    void QRepAfterOpen(db::Dataset& DataSet);
    void EstableceObjetoIRIS();

    // ---- customers, devices and conditions (rules/customers.cpp) -------------
    void TClientesAfterPost(db::Dataset& DataSet);
    void BuscaAparatoYCliente(const QString& Serie);
    void BuscaAparatoCliente(const QString& Nombre);
    void BuscaClientePoliza(const QString& Poliza);
    // `avance` (position, maximum) stands for the window's progress bar.
    void RegeneraAparatosCliente(const std::function<void(int, int)>& avance = {});
    void CargaCondicion(const QString& Condicion);

    // ---- towns, provinces and combo lists (rules/towns.cpp) -------------------
    void BuscaCiudadProvincia(const QString& Codigo, db::Dataset& Tabla);
    void BuscaCodigoProvincia(const QString& Pueblo, db::Dataset& Tabla);
    // Only the pairs of the program's own lists are served; others: db::Error.
    void CargaComboTabla(const QString& Tabla, const QString& Campo, QStringList& Lista);
    void TAccesosAfterOpen(db::Dataset& DataSet);

    // ---- customer, supplier and user masters (rules/masters.cpp) -------------
    struct TFormatosCliente {
        QString Resguardo;
        QString Reparacion;
        QString FacturaReparacion;
        QString Albaran;
        QString FacturaVentas;
    };
    // What a PDF export starts with: the folder, the file, whether to ask.
    struct TExportacionPDF {
        QString DefaultPath;
        QString FileName;
        bool ShowDialog = true;
    };
    void TClientesAfterInsert(db::Dataset& DataSet);
    void TClientesBeforePost(db::Dataset& DataSet);
    void TClientesBeforeDelete(db::Dataset& DataSet);
    void TProveedoresAfterInsert(db::Dataset& DataSet);
    void TProveedoresBeforeDelete(db::Dataset& DataSet);
    void TUsuariosBeforeDelete(db::Dataset& DataSet);
    void TComercialesBeforeDelete(db::Dataset& DataSet);
    void TCondicionesBeforeDelete(db::Dataset& DataSet);
    void TAlmacenesAfterOpen(db::Dataset& DataSet);
    QColor ColorAlertaCliente(const QString& Nombre);
    void frxPDFExport1BeforeExport(TExportacionPDF& Exportacion);
    TFormatosCliente getFormatosCliente(const QString& ANombre);
    bool TestNifDuplicadoCliente(const QString& Nif);
    bool TestNifDuplicadoProveedor(const QString& Nif);

private:
    void InstalaReglasLineas();    // rules/line_members.cpp, rules/dataset_families.cpp
    void InstalaReglasAlmacen();   // rules/stock_moves.cpp
    void InstalaReglasArticulos(); // rules/articles_rules.cpp
    void InstalaReglasLineasReparacion();  // rules/repair_lines.cpp
    // rules/spare_parts.cpp: the article search of the line save, the merge
    // of a reservation that became a stock line, the Philips conditions.
    void InstalaReglasRecambios();
    bool cargaEncontrado(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                         const QString& Codigo, const QString& Serie);
    void fusionaReserva(dm::Linea& linea);
    bool fusionando_ = false;
    bool alertasReparacion(int proceso, const TDatosAlertas& datos);
    void InstalaFamiliasDatasets(); // rules/dataset_families.cpp
    std::vector<std::shared_ptr<dm::FamiliaLineas>> familiasLineas_;

    void creaDatasets();
    // Each document area's rule file hooks its handlers here (one call per area).
    void InstalaReglas();
    void cierraDataset(db::Dataset& ds);

    void portesPorPeso();  // PortesHalcourier with the order's district and weights

    // Repair orders: the transaction of one save or deletion, and the rules' own.
    enum class FaseGuardado { Ninguna, Reglas, Escritura };
    void InstalaReglasReparaciones();
    void InstalaReglasClientes();
    void InstalaLineasReparacion();
    void iniciaGuardado();
    void terminaGuardado(bool confirmar);
    void anulaGuardadoPendiente();
    void deshaceGuardado();
    // A deletion with its detail rows and log in one transaction: `detalles`
    // runs in BeforeDelete, the AfterDelete handler commits (ConfirmaGuardado).
    void BorradoCompuesto(const std::function<void()>& detalles);
    void ConfirmaGuardado();
    void CopiaDatosCliente(db::Dataset& Origen, db::Dataset& Destino);
    void insertaFichaCliente();
    bool guardadoPropio_ = false;
    FaseGuardado faseGuardado_ = FaseGuardado::Ninguna;

    std::vector<db::Dataset*> datasets_;
    std::vector<db::DataSource*> origenes_;
};

// The one data module of the main program (null while there is none).
extern TDM* DM;

// Set while a rule generates many document lines at once: no zero-stock beep.
extern bool GenerandoLineas;

// The IRIS object of the current device, and whether it is a Philips TV
// (business area "6918"); set by TDM::EstableceObjetoIRIS.
extern QString vObjetoIRIS;
extern bool EsPhilipsTV;
