#pragma once
// The operations of the data module the order's rules call, bound to one
// module. Steps the module does not offer yet stay empty (the rules skip them).

#include "workshop/editing/lineas_orden.h"
#include "workshop/editing/reglas_orden.h"

class TDM;

namespace workshop {

OperacionesOrden OperacionesOrdenDM(TDM& dm);
OperacionesLineas OperacionesLineasDM(TDM& dm);
// What the module's own rules ask of the editing: a repair line whose
// serial was missing is loaded again from its article at its save.
void InstalaReglasEdicion(TDM& dm);

}  // namespace workshop
