// The main window's own work at the start-up steps and at the close that
// later parts fill (the order pages, the spare-part grids, the webcam);
// until then the step only writes its log line. The list, the filters and
// the workflow buttons are in tsat_taller.cpp.

#include "workshop/tsat.h"

#include "datamodule/dm.h"

// Model lists of the two brands' warranty formats.
void TSAT::CargaModelosPhilips() {}
void TSAT::CargaModelosCasio() {}
// Combos of the order pages.
void TSAT::CargaComboMarcas() { CargaCombosPaginas(); }
void TSAT::AplicaDesactivarFiltrosEnAlta() {}
// Column layouts of the two spare-part grids.
void TSAT::CargaGridRepuestosPresupuesto() {}
void TSAT::CargaGridRepuestosReparacion() {}
// The list drags its repair numbers itself (PanelReparaciones).
void TSAT::CreaDragDrop() {}
// The webcam object of the preview panel.
void TSAT::CreaWebcam() {}
// After-scroll of TReparaciones (the order pages).
void TSAT::EnganchaScrollReparaciones() {}

// Close: the datasets, details first, pending edits posted by their close rule.
void TSAT::CierraTablasReparaciones() {
    if (DM) DM->CierraDatasets();
}
// Close: the panel widths, tag lists and model lists of the start-up.
void TSAT::LiberaListas() {}
