#include "stock/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "stock/positions_window.h"
#include "stock/stock_windows.h"
#include "stock/warehouses_window.h"

namespace stock {

namespace {

using registry::FabricaVentanas;

// A window over the data module, shown modally and freed.
template <class Ventana>
FabricaVentanas::Abridor sobreModulo() {
    return [](QWidget* propietario) {
        if (!DM) return;
        Ventana v(*DM, propietario);
        v.exec();
    };
}

}  // namespace

void RegistraVentanas() {
    FabricaVentanas::Registra("TFAlmacenes", sobreModulo<TFAlmacenes>());
    FabricaVentanas::Registra("TFSeleccionAlmacen", sobreModulo<TFSeleccionAlmacen>());
    FabricaVentanas::Registra("TFGenPosiciones", sobreModulo<TFGenPosiciones>());
    FabricaVentanas::Registra("TFRecalculaStocks", sobreModulo<TFRecalculaStocks>());
    FabricaVentanas::Registra("TFInicializarStocks", sobreModulo<TFInicializarStocks>());
    FabricaVentanas::Registra("TFRecalculoPendientes", sobreModulo<TFRecalculoPendientes>());
    FabricaVentanas::Registra("TFRecalculoInventario", sobreModulo<TFRecalculoInventario>());
    FabricaVentanas::Registra("TFLecturaStocks", sobreModulo<TFLecturaStocks>());
    registry::entradas().TVlocSituacion.Selecciona = [](QWidget* propietario, QString& situacion) {
        if (!DM) return false;
        TVlocSituacion v(*DM, propietario);
        if (v.exec() != QDialog::Accepted) return false;
        situacion = v.SituacionSeleccionada;
        return true;
    };
}

}  // namespace stock
