#pragma once
// The order pad into purchase orders (dm::AreaCompras::GeneraPedidos) under
// the progress window of batch jobs: its "Cancelar" stops the job between
// one supplier's order and the next, so no order is left half made. What
// stays on the pad is told afterwards.

#include "datamodule/areas/purchasing.h"

class QWidget;
class TDM;

namespace purchasing {

dm::ResultadoGeneraPedidos GeneraPedidos(TDM& dm, QWidget* parent = nullptr);

}  // namespace purchasing
