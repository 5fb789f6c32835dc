// The main window's own work at the start-up steps and at the close. Each
// method is the place where the part that builds those controls puts its
// code; until then the step only writes its log line.

#include "workshop/tsat.h"

#include "datamodule/dm.h"

// Panel column widths from PARAMETROS_PANEL (list layout).
void TSAT::CargaConfiguracionPanel() {}
// Before-refresh and after-cancel of TReparaciones (list layout).
void TSAT::VinculaEventosReparaciones() {}
// The process and state buttons and tag lists (workflow buttons).
void TSAT::CargaBotonesProcesos() {}
void TSAT::CargaBotonesEstados() {}
void TSAT::CargaBotonesOperarios() {}
void TSAT::CargaModelosPhilips() {}
void TSAT::CargaModelosCasio() {}
// Glyphs and hints of the filter buttons from PROCESOS.
void TSAT::PersonalizaBotonesProcesos() {}
// Combos of the order pages (order editing).
void TSAT::CargaComboMarcas() {}
// Also selects ParametrosUsuario.Operario in cbOperarios.
void TSAT::CargaComboOperarios() {}
// The list's sort column becomes 2.
void TSAT::OrdenaLista() {}
// The list query DM.QRep (list layout).
void TSAT::RefresoReparaciones() {}
void TSAT::CargaComboOrigenes() {}
void TSAT::CargaFiltroFamilias() {}
void TSAT::AplicaDesactivarFiltrosEnAlta() {}
// Column layouts of the two spare-part grids.
void TSAT::CargaGridRepuestosPresupuesto() {}
void TSAT::CargaGridRepuestosReparacion() {}
// Drag of repair numbers out of the list.
void TSAT::CreaDragDrop() {}
// The webcam object of the preview panel.
void TSAT::CreaWebcam() {}
// After-scroll of TReparaciones.
void TSAT::EnganchaScrollReparaciones() {}

// Close: the datasets, details first, pending edits posted by their close rule.
void TSAT::CierraTablasReparaciones() {
    if (DM) DM->CierraDatasets();
}
// Close: the panel widths, tag lists and model lists of the start-up.
void TSAT::LiberaListas() {}
