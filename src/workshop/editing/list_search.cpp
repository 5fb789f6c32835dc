/*
 * Carries out one search step on the repair list. A step either shows a single number alone, or
 * sets the extra filter and rebuilds the list, and may then move to a number.
 */
#include "workshop/editing/list_search.h"

#include "datamodule/areas/repairs.h"
#include "workshop/editing/order_searches.h"
#include "workshop/repair_panel.h"

#include <QWidget>

namespace workshop {

bool AplicaPasoLista(TDM& dm, ListaBusquedas& destino, const BusquedasOrden& busquedas, const PasoLista& paso) {
    using A = PasoLista::Accion;
    auto reconstruye = [&] {
        return destino.reconstruye ? destino.reconstruye() : destino.lista.RefresoReparaciones();
    };
    // Returns before the lock picture is touched, so an empty step leaves it as it was.
    if (paso.accion == A::Nada) return true;
    if (destino.imagenBloqueo) destino.imagenBloqueo->setVisible(busquedas.imagenBloqueo());
    switch (paso.accion) {
    case A::Nada: return true;
    case A::SoloNumero:
        // The number alone: the extra filter stays for the next rebuild but not in this result.
        return destino.lista.AbreBusqueda(
            {QStringLiteral("NUMERO = :NUMERO_BUSCADO"), {{QStringLiteral("NUMERO_BUSCADO"), db::Value(paso.numero)}}});
    case A::Reconstruye:
    case A::PosicionaNumero: break;
    }
    // Both kinds of filter have to be in place before the rebuild that applies them.
    if (paso.reiniciaFiltros && destino.pulsaTodosProcesos) destino.pulsaTodosProcesos();
    destino.lista.setFiltroExtra(busquedas.filtroExtra());
    if (!reconstruye()) return false;
    // A number absent from the rebuilt list leaves the first row current.
    if (paso.accion == A::PosicionaNumero && dm.QRep->isActive() &&
        !dm.QRep->locate(QStringLiteral("NUMERO"), {db::Value(paso.numero)}))
        dm.QRep->first();
    return true;
}

}  // namespace workshop
