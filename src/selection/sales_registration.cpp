/*
 * Fills the window registry with ways to open the sales listings and document pickers, so callers
 * need not know the window classes. Each lambda tests the data module when called, builds its
 * window on the stack with the caller's widget as parent, and destroys it on return. What a picker
 * chose therefore comes back only as the returned int.
 */
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "selection/sales_listings.h"

namespace seleccion {

namespace {

// The menu opens the listing; each window is made for one showing and freed after it.
template <class Ventana>
void registraListadoVentas(const char* clase) {
    registry::FabricaVentanas::Registra(clase, [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.SeleccionaInforme();
    });
}

template <class Ventana>
std::function<int(QWidget*)> documentosVentas() {
    return [](QWidget* propietario) {
        // DM is read at each call, so registering may come before the module exists; without it no
        // window is built and the answer is 2.
        if (!DM) return 2;
        Ventana v(*DM, propietario);
        return v.SeleccionaDocumento();
    };
}

}  // namespace

void RegistraVentanasVentas() {
    registraListadoVentas<TFSelAlbaranes>("TFSelAlbaranes");
    registraListadoVentas<TFSelFacturas>("TFSelFacturas");
    registraListadoVentas<TFSelPresupuestos>("TFSelPresupuestos");
    registraListadoVentas<TFSelLisPedVentas>("TFSelLisPedVentas");

    registry::Entradas& e = registry::entradas();
    e.TFSelAlbaranes.SeleccionaDocumento = documentosVentas<TFSelAlbaranes>();
    e.TFSelFacturas.SeleccionaDocumento = documentosVentas<TFSelFacturas>();
    e.TFSelPresupuestos.SeleccionaDocumento = documentosVentas<TFSelPresupuestos>();
    e.TFImpAlbaranesAgencias.SeleccionaDocumento = documentosVentas<TFImpAlbaranesAgencias>();
    e.TFImpAlbaranesAgencias.SeleccionaEtiqueta = [](QWidget* propietario, int numero) {
        if (!DM) return 2;
        TFImpAlbaranesAgencias v(*DM, propietario);
        // The number must be in place before the selection runs on the next line.
        v.PonNumero(numero);
        return v.SeleccionaEtiqueta();
    };
}

}  // namespace seleccion
