// The main window's own work at the start-up steps and at the close: model
// lists, page combos, the line grids' layouts; steps whose work lives
// elsewhere only write their log line. The list, the filters and the
// workflow buttons are in tsat_taller.cpp.

#include "workshop/tsat.h"

#include "core/schema/upgrade.h"
#include "core/utils/folders.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/editing/order_pages.h"
#include "workshop/tsat_attachments.h"

namespace {

// The user's column layout of a line grid (nothing when none was saved),
// once its page is made; the grid's pop-up saves, reloads and regenerates it.
void cargaUltimoGrid(workshop::TPaginasOrden* paginas, workshop::GridOrden g, int pagina, const QString& nombre) {
    if (!paginas) return;
    paginas->alConstruir(pagina, [paginas, g, nombre] {
        if (ui::DataGrid* grid = paginas->grid(g)) {
            grid->setLayoutFiles(utils::GetFicheroGrid(nombre), utils::GetFicheroGridOriginal(nombre));
            grid->loadLastLayout();
        }
    });
}

}  // namespace

// Model lists of the two brands' warranty formats, for the pages' model combo.
void TSAT::CargaModelosPhilips() {
    if (!paginas_ || !DM) return;
    paginas_->ModelosPhilips = DM->Reparaciones().ListaMaestro(dm::ListaMaestros::ModelosPhilips);
}
void TSAT::CargaModelosCasio() {
    if (!paginas_ || !DM) return;
    paginas_->ModelosCasio.clear();
    if (schema::TablaExiste(DM->DatabaseMAESTROS, "CS_CLAIM_MODELS"))
        DM->Clientes().CargaComboTabla("CS_CLAIM_MODELS", "MODELO", paginas_->ModelosCasio);
}
// Combos of the order pages.
void TSAT::CargaComboMarcas() { CargaCombosPaginas(); }
void TSAT::AplicaDesactivarFiltrosEnAlta() {}
// Column layouts of the two spare-part grids.
void TSAT::CargaGridRepuestosPresupuesto() {
    cargaUltimoGrid(paginas_, workshop::GridOrden::LineasPresupuesto, workshop::TPaginasOrden::Presupuesto,
                    "DBGridRepuestosPresupuesto");
}
void TSAT::CargaGridRepuestosReparacion() {
    cargaUltimoGrid(paginas_, workshop::GridOrden::LineasReparacion, workshop::TPaginasOrden::Reparacion,
                    "DBGridRepuestosReparacion");
}
// Files dropped on the window become documents of the order (the list
// drags its repair numbers itself, PanelReparaciones).
void TSAT::CreaDragDrop() {
    if (auto* a = workshop::AdjuntosTSAT::de(*this)) a->CreaDragDrop();
}
// The webcam object of the preview panel waits for its page (or its
// buttons): loading the media backend is a visible part of the start.
void TSAT::CreaWebcam() {}
// After-scroll of TReparaciones (the order pages).
void TSAT::EnganchaScrollReparaciones() {}

// Close: the datasets, details first, pending edits posted by their close rule.
void TSAT::CierraTablasReparaciones() {
    if (DM) DM->CierraDatasets();
}
// Close: the panel widths, tag lists and model lists of the start-up.
void TSAT::LiberaListas() {}
