/*
 * Turns the order pad into orders while a progress window follows the job, then tells the user
 * what was left out. Callbacks carry the start, the advance and the cancel question between the
 * job and the window. The window is finished before any message appears, and also when the job
 * throws.
 */
#include "purchasing/order_generation.h"

#include "datamodule/dm.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"

namespace purchasing {

// The callbacks hold `ventana` by reference, so the window must outlive the returned object; the
// text is copied into them.
dm::ProgresoLote ProgresoEn(ui::ProgressWindow& ventana, const QString& texto) {
    ventana.setCancellable(true);
    dm::ProgresoLote progreso;
    progreso.inicia = [&ventana, texto](int maximo) {
        ventana.setText(texto);
        ventana.start(maximo);
    };
    progreso.avanza = [&ventana](int hechos) { ventana.setValue(hechos); };
    progreso.parar = [&ventana] {
        ventana.refresh();
        return ventana.cancelled();
    };
    return progreso;
}

dm::ResultadoGeneraPedidos GeneraPedidos(TDM& dm, QWidget* parent) {
    ui::ProgressWindow ventana(QStringLiteral("Información"), parent);
    ventana.setObjectName("TFEstadoProceso");
    const dm::ProgresoLote progreso = ProgresoEn(ventana, QStringLiteral("Generando pedidos..."));
    dm::ResultadoGeneraPedidos r;
    try {
        r = dm.Compras().GeneraPedidos(progreso);
    } catch (...) {
        ventana.finish();
        throw;
    }
    ventana.finish();
    // The two messages are independent: a run that was stopped can also have met articles without
    // a supplier.
    if (!r.sinProveedor.isEmpty())
        ui::Messages::warning(QStringLiteral("Artículos sin proveedor por defecto; siguen en el bloc de pedidos: ") +
                              r.sinProveedor.join(", "));
    if (r.parado)
        ui::Messages::information(
            QStringLiteral("Generación de pedidos detenida. Lo que falta sigue en el bloc de pedidos."));
    return r;
}

}  // namespace purchasing
