#pragma once
// Repair orders: the order's save, cancel and delete (rules/repair_orders.cpp),
// its side rules (rules/repair_side.cpp), calculated fields and
// recalculations (rules/repair_calc.cpp), logs (rules/repair_log.cpp), the
// repair and quote lines with the order's amounts (rules/repair_lines.cpp),
// freight (rules/freight.cpp), the Philips conditions (rules/philips.cpp),
// the alert rules (rules/alert_check.cpp), the IRIS codes (rules/iris.cpp)
// and the repair line's side of the spare-part search (rules/spare_parts.cpp).
// In the shop's words: the warranty check (in warranty or not, in situ, from
// the purchase date; EstableceTipoReparacion), the alerts before a process
// change (PermiteCambioProceso), the quote and repair amounts, the courier's
// freight by weight, the storage positions (VerificaPosiciones) and the
// purge of delivered orders (BorraHistorico).

#include "datamodule/areas/area.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dm::alertas {
struct FilaAlerta;
}

namespace dm {

struct GuardadoReparacion;  // what one save's steps hand on (rules/repair_orders.cpp)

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
    bool EstadoVacio = true;  // ESTADO null: the database's trigger sees no change from it
    QString Sustituto;        // MODELO_SUSTUTUCION: the substitute device lent out
};

// The VAT and surcharge rates the order's sides read, by type.
struct TTasasLeidas {
    QHash<QString, double> iva, re;
};

// What the order's save knows besides the order: the masters it has just
// added and whether the device is a Philips TV.
struct TDatosAlertas {
    bool MarcaNueva = false;
    bool TipoAparatoNuevo = false;
    bool ModeloNuevo = false;
    bool PhilipsTV = false;
};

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

class Linea;

// The lists of master rows the main window's filters and the order pages show.
enum class ListaMaestros { Operarios, Origenes, Familias, ModelosPhilips };

class AreaReparaciones : public Area {
public:
    using Area::Area;
    // The order's rules, then its lines', then the spare-part search's.
    void instala() override;

    // The datasets the area owns (area=Reparaciones in datasets.def) and their data
    // sources: DM->Reparaciones().TReparaciones.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Reparaciones.inc"
#undef DM_DATASET

    // ---- set by the configuration --------------------------------------------
    bool IndicarActualizacion = false;
    QString NombreContadorResguardo;
    bool CambioPoliza = false;  // NUMERO_POLIZA of the repair changed on screen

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
    // Run by the order's save: for the brand serviced for Philips, the
    // substitute model, claim category and kind, inbound freight and labour
    // prices from the Philips tables.
    void CargaCondicionesPhilips();
    // Copies the quote of the current order into its repair part, asking
    // first whether to delete the repair lines it has.
    void CargaDatosPresupuesto();

    // ---- IRIS codes (rules/iris.cpp) -----------------------------------------
    // Checks the IRIS code in field Tipo of TLin (the order or its lines)
    // against its table for the IRIS object in use; an unknown code opens
    // the lookup and a pick replaces it.
    void BuscaIRIS(const QString& Tipo, db::Dataset& TLin);

    // ---- alert rules (rules/alert_rules.*, rules/alert_check.cpp) ------------
    // Runs the enabled alert rules on the current order in its process,
    // shows the findings in the alert window and answers true when a
    // critical one forbids the process change.
    bool CompruebaAlertas(const TDatosAlertas& Datos);
    // Whether the current order may move to process NuevoProceso: the rules
    // of that process find nothing critical (the findings are shown).
    bool PermiteCambioProceso(int NuevoProceso, const TDatosAlertas& Datos = {});
    QString UltimasAlertas;  // the alert window's last message (HTML)
    // The columns of an ALERTAS row (alias A, named A_ID to A_NIVEL) and the
    // row read from them; a join that found none gives no row.
    static QString columnasAlertas();
    static void anadeFilaAlerta(std::vector<dm::alertas::FilaAlerta>& filas, db::Query& q);

    // ---- repair orders (rules/repair_orders.cpp) ------------------------------
    TInstantaneaReparacion InstantaneaReparacion;
    bool ReparacionModificada = false;  // the order had unsaved changes when its save began
    QString fichaCliente_;              // the customer whose card the order's save found or made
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
    // The same-named columns of Origen into Destino's writable data fields, but NOTAS.
    void CopiaDatosCliente(db::Dataset& Origen, db::Dataset& Destino);
    // The warranty check: from the purchase and notice dates and the
    // warranty and in-situ months, the repair type (2 in warranty, 1 not)
    // unless set by hand; in situ, the question of who pays the travel.
    void EstableceTipoReparacion();
    // The main window's lists of master rows, in their order.
    QStringList ListaMaestro(ListaMaestros lista);
    // Orders without a depositary get their billing name as one; answers how many.
    qint64 PonNombreDepositario();
    // Deletes the delivered orders (Proceso::Entregadas) numbered Primero to Ultimo with
    // their detail rows, in one transaction; answers how many orders went.
    int BorraHistorico(int Primero, int Ultimo);
    // The storage positions' "Verificar": every position's APARATO becomes the
    // SERIE of the first repair order not delivered whose SITUACION_ALMACEN is
    // that position, or empty, as each order's save keeps it; one transaction.
    void VerificaPosiciones();
    TNombresProcesos GetNombresProcesos(int Tag1, int Tag2);
    TNombresProcesos GetNombresEstados(int Tag1, int Tag2);

    TReglasExternas ReglasExternas;

    // ---- repair incident and change logs (rules/repair_log.cpp) --------------
    // TipoExiste: the caller has just read that the type is in its table.
    void GuardaIncidencia(int Numero, const QString& Tipo, const QString& Nombre, const QString& Usuario,
                          const QString& Incidencia, bool TipoExiste = false);
    // The incident type added to its table when it is not there yet.
    void AseguraTipoIncidencia(const QString& Tipo, const QString& Nombre, bool TipoExiste = false);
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
    // The put-in effects of a repair line: true when the line's save has
    // already moved its sale (stock and sales) in this transaction, as the
    // line now holds it; a sale moved for other values is taken back.
    bool ventaYaMovida(dm::Linea& linea);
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

    // The datasets of an order's detail rows, which go with it (its lines,
    // quote lines, documents, incidents, movements, state changes).
    std::vector<db::TableDataset*> DetallesReparacion() const;

private:
    void InstalaReglasReparaciones();      // rules/repair_orders.cpp
    void InstalaLineasReparacion();        // rules/repair_side.cpp
    void InstalaReglasLineasReparacion();  // rules/repair_lines.cpp, after the lines' families
    // rules/spare_parts.cpp: the article search of the line save, the merge
    // of a reservation that became a stock line, the Philips conditions.
    void InstalaReglasRecambios();
    void fusionaReserva(dm::Linea& linea);
    bool fusionando_ = false;
    // Kept for the transaction that read them: the lines of one change share them.
    DeLaTransaccion<TTasasLeidas> tasas_;
    bool lineaPartida_ = false;  // the repair line's save stored a reservation line beside it
    // The stock a repair line being saved can take; its sale moved in the
    // same statement when all its units are there (vendida), and then the
    // new line's row too when `insercion` is its insert (read back into `escrita`).
    // With `cabecera`, the order's guarded update goes in it too, written
    // when the line is and the rates of the order's types are still those
    // this change's totals took (suponeTasas): `leidaCabecera` gets what it
    // read back, nothing when it did not write.
    double stockYVentaDeLinea(dm::Linea& linea, bool& vendida, const db::SqlDataset::InsertPart* insercion = nullptr,
                              db::Row* escrita = nullptr, const db::SqlDataset::GuardedUpdate* cabecera = nullptr,
                              std::optional<db::Row>* leidaCabecera = nullptr);
    // The rates the order's types had when a line's block last read them,
    // taken for this change's totals until its own block reads them again;
    // false when some are not known.
    bool suponeTasas();
    TTasasLeidas tasasConocidas_;
    // The sale a line's save moved before its row was written, for its effects.
    struct VentaDeLinea {
        quint64 transaccion = 0;
        QString almacen, codigo;
        double unidades = 0, importe = 0;
    };
    std::optional<VentaDeLinea> ventaDeLinea_;
    bool alertasReparacion(int proceso, const TDatosAlertas& datos);
    // The shown rows of ALERTAS, asked with the save's first read: the
    // save's alert check uses them instead of reading them again. Null outside a save.
    std::shared_ptr<std::vector<dm::alertas::FilaAlerta>> alertasDelGuardado_;
    // No window can show from the taking of the serial number to the
    // save's commit: the counter's row may then be taken in the save's own
    // transaction, since no user keeps it locked.
    bool sinVentanasTrasSerie(const QString& marca) const;
    bool serieDelGuardado_ = false;  // the save's transaction took the serial number (gone with a rollback)
    // The order whose last save's after-save work was rolled back on a lock (0: none).
    int posteriorPendiente_ = 0;
    void portesPorPeso();        // PortesHalcourier with the order's district and weights
    bool conPortesHalcourier();  // the order's outgoing freight is the courier's by weight

    // The steps of an order's save, in the order they run.
    void preparaGuardado(GuardadoReparacion& g);
    void compruebaModeloEstricto(GuardadoReparacion& g);
    void leeGuardado(GuardadoReparacion& g);
    void fichaClienteDelGuardado(GuardadoReparacion& g);
    void numerosDelGuardado(GuardadoReparacion& g);
    void distritoDelGuardado(GuardadoReparacion& g);
    void maestrosDelGuardado(GuardadoReparacion& g);
    void incidenciasDelGuardado(GuardadoReparacion& g);
    void alertasYCambiosDelGuardado(GuardadoReparacion& g);
    void avisosDelGuardado(GuardadoReparacion& g);

    // The change of one save or deletion of an order.
    void iniciaGuardado();
    void anulaGuardadoPendiente();
    dm::CambioPendiente guardado_{modulo};
    void insertaFichaCliente();
    bool numeroYCondicion(int& numero, std::optional<db::Row>& condicion);
};

}  // namespace dm
