#pragma once
// The operations of the data module the order's rules call, bound to one
// module. Steps the module does not offer yet stay empty (the rules skip them).

#include "workshop/editing/order_lines.h"
#include "workshop/editing/order_rules.h"

class TDM;

namespace workshop {

OperacionesOrden OperacionesOrdenDM(TDM& dm);
OperacionesLineas OperacionesLineasDM(TDM& dm);

}  // namespace workshop
