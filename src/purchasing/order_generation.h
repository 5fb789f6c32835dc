#pragma once
// The order pad into purchase orders (dm::AreaCompras::GeneraPedidos) under
// the progress window of batch jobs: its "Cancelar" stops the job between
// one supplier's order and the next, so no order is left half made. What
// stays on the pad is told afterwards.

#include "datamodule/areas/purchasing.h"

class QString;
class QWidget;
class TDM;

namespace ui {
class ProgressWindow;
}

namespace purchasing {

// What a batch job tells the progress window: `texto` and the bar as it
// starts, the bar as it goes, and "Cancelar" asked between units of work.
dm::ProgresoLote ProgresoEn(ui::ProgressWindow& ventana, const QString& texto);

dm::ResultadoGeneraPedidos GeneraPedidos(TDM& dm, QWidget* parent = nullptr);

}  // namespace purchasing
