#pragma once
// The searches' steps carried out on the repair list: a rebuild with the
// established filters and the extra filter, the order of one number alone,
// or every process pressed and the full list positioned on a number.

#include <functional>

class QWidget;
class TDM;

namespace workshop {

class BusquedasOrden;
class PanelReparaciones;
struct PasoLista;

struct ListaBusquedas {
    PanelReparaciones& lista;
    // The button that presses every process filter, with its rule.
    std::function<void()> pulsaTodosProcesos;
    // The list rebuilt from its filters (the window also refreshes the order);
    // empty: the list's own rebuild.
    std::function<bool()> reconstruye;
    // ImgBloqueado: shown while the list holds a search by number.
    QWidget* imagenBloqueo = nullptr;
};

// False when the list refused its filters or the database failed (the
// user has been told); true otherwise, also for a step that does nothing.
bool AplicaPasoLista(TDM& dm, ListaBusquedas& destino, const BusquedasOrden& busquedas, const PasoLista& paso);

}  // namespace workshop
