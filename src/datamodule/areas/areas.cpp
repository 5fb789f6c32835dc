// The areas' construction and install steps; their rules are in rules/.

#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"

namespace dm {

AreaLineasStock::AreaLineasStock(TDM& m) : Area(m), Stock(m.DatabaseMAESTROS) {}

void AreaLineasStock::instala() {
    InstalaReglasLineas();
    InstalaReglasAlmacen();
}

void AreaArticulos::instala() { InstalaReglasArticulos(); }

void AreaClientes::instala() { InstalaReglasClientes(); }

void AreaReparaciones::instala() {
    InstalaReglasReparaciones();
    InstalaReglasLineasReparacion();  // after the order's rules, which register the repair line families
    InstalaReglasRecambios();         // after the repair lines' families and the order's defaults
}

void AreaCompras::instala() {
    InstalaReglasTotales();
    InstalaReglasDocumentos();
    InstalaReglasSeries();
    InstalaReglasEnvios();
}

void AreaVentas::instala() {
    InstalaReglasDocumentos();  // first: a header without its number refuses the save before any question
    InstalaReglasTotales();
    InstalaReglasFacturas();
    InstalaReglasCanon();
    InstalaReglasEfectos();
    InstalaReglasDocumentosReparacion();
}

}  // namespace dm
