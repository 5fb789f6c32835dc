#include "stock/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "stock/positions_window.h"
#include "stock/repair_notes.h"
#include "stock/stock_windows.h"
#include "stock/warehouse_notes.h"
#include "stock/warehouses_window.h"

#include <QLineEdit>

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
    FabricaVentanas::Registra("TFAlbaranes", sobreModulo<TFAlbaranes>());
    FabricaVentanas::Registra("TFAlbaranesEnvio", sobreModulo<TFAlbaranesEnvio>());
    FabricaVentanas::Registra("TFAlbaranesRecepcion", sobreModulo<TFAlbaranesRecepcion>());
    registry::Entradas& e = registry::entradas();
    e.TSelAlbAmacenDlg.Pide = [](QWidget* propietario, registry::Entradas::RangoEliminacion& rango) {
        TSelAlbAmacenDlg v(propietario);
        if (v.exec() != QDialog::Accepted) return false;
        rango.primero = v.pNum->text().toInt();
        rango.ultimo = v.uNum->text().toInt();
        return true;
    };
    e.TVlocSituacion.Selecciona = [](QWidget* propietario, QString& situacion) {
        if (!DM) return false;
        TVlocSituacion v(*DM, propietario);
        if (v.exec() != QDialog::Accepted) return false;
        situacion = v.SituacionSeleccionada;
        return true;
    };
}

}  // namespace stock
