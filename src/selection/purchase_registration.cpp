/*
 * Connects the purchase windows to the registry, so that other code can open them by class name or
 * through typed entry points without including their headers. Each opener builds its window on the
 * stack, presets the ranges if it has values for them, runs it and returns its result. Without the
 * data module DM no window is built.
 */
#include "selection/purchase_windows.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"

namespace seleccion {

namespace {

// A listing opened from the menu: made for the call and freed after it.
template <class Ventana>
void registraListadoCompras(const char* clase) {
    registry::FabricaVentanas::Registra(clase, [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.SeleccionaInforme();
    });
}

template <class Ventana>
int imprimeDocumentosCompras(QWidget* propietario, int numero) {
    // Without a data module the caller gets 2 and sees no window. The typed openers below answer
    // the same way.
    if (!DM) return 2;
    Ventana v(*DM, propietario);
    v.PresetNumero(numero);
    return v.SeleccionaDocumento();
}

}  // namespace

void RegistraVentanasCompras() {
    // These take no preset and discard the result. TFImpAlbaranesAlmacen is registered here for
    // its listing and again below for its print.
    registraListadoCompras<TFSelArticulos>("TFSelArticulos");
    registraListadoCompras<TFSelProveedores>("TFSelProveedores");
    registraListadoCompras<TFSelCompras>("TFSelCompras");
    registraListadoCompras<TFSelPedidosAProveedores>("TFSelPedidosAProveedores");
    registraListadoCompras<TFImpAlbaranesAlmacen>("TFImpAlbaranesAlmacen");

    registry::Entradas& e = registry::entradas();
    e.TFSelArticulos.SeleccionaInforme = [](QWidget* propietario, const QString& codigo) {
        if (!DM) return 2;
        TFSelArticulos v(*DM, propietario);
        v.PresetCodigo(codigo);
        return v.SeleccionaInforme();
    };
    e.TFSelProveedores.SeleccionaInforme = [](QWidget* propietario, const QString& desde, const QString& hasta) {
        if (!DM) return 2;
        TFSelProveedores v(*DM, propietario);
        v.PresetNombres(desde, hasta);
        return v.SeleccionaInforme();
    };
    // Each instantiation is a plain function, so the call inside it picks the SeleccionaDocumento
    // of that very class, with its own folder.
    e.TFImpPedidosCompras.SeleccionaDocumento = imprimeDocumentosCompras<TFImpPedidosCompras>;
    e.TFImpAlbaranesCompras.SeleccionaDocumento = imprimeDocumentosCompras<TFImpAlbaranesCompras>;
    e.TFImpAlbaranesAlmacen.SeleccionaDocumento = imprimeDocumentosCompras<TFImpAlbaranesAlmacen>;
}

}  // namespace seleccion
