#pragma once
// Listings (the selection row of each report).
// The area's rule files install their handlers from instala().

#include "datamodule/areas/area.h"

namespace dm {

class AreaListados : public Area {
public:
    using Area::Area;

    // The datasets the area owns (area=Listados in datasets.def) and their data
    // sources: DM->Listados().TParametros.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Listados.inc"
#undef DM_DATASET
};

}  // namespace dm
