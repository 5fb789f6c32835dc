/*
 * Registers the warehouse and stock windows by name, then fills two slots for dialogs that hand a
 * value back. Those slots build the dialog on the stack, run it modally and write to the caller's
 * reference only when it was accepted.
 */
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

void RegistraVentanas() {
    // The address of the DM pointer is passed rather than its current value, so a module assigned
    // later can still be seen through it.
    registry::RegistraModal<TFAlmacenes>("TFAlmacenes", &DM);
    registry::RegistraModal<TFSeleccionAlmacen>("TFSeleccionAlmacen", &DM);
    registry::RegistraModal<TFGenPosiciones>("TFGenPosiciones", &DM);
    registry::RegistraModal<TFRecalculaStocks>("TFRecalculaStocks", &DM);
    registry::RegistraModal<TFInicializarStocks>("TFInicializarStocks", &DM);
    registry::RegistraModal<TFRecalculoPendientes>("TFRecalculoPendientes", &DM);
    registry::RegistraModal<TFRecalculoInventario>("TFRecalculoInventario", &DM);
    registry::RegistraModal<TFLecturaStocks>("TFLecturaStocks", &DM);
    registry::RegistraModal<TFAlbaranes>("TFAlbaranes", &DM);
    registry::RegistraModal<TFAlbaranesEnvio>("TFAlbaranesEnvio", &DM);
    registry::RegistraModal<TFAlbaranesRecepcion>("TFAlbaranesRecepcion", &DM);
    registry::Entradas& e = registry::entradas();
    e.TSelAlbAmacenDlg.Pide = [](QWidget* propietario, registry::Entradas::RangoEliminacion& rango) {
        // This dialog takes no data module, so unlike the slot below it needs no test of DM.
        TSelAlbAmacenDlg v(propietario);
        if (v.exec() != QDialog::Accepted) return false;
        // toInt() gives 0 for empty or non-numeric text.
        rango.primero = v.pNum->text().toInt();
        rango.ultimo = v.uNum->text().toInt();
        return true;
    };
    e.TVlocSituacion.Selecciona = [](QWidget* propietario, QString& situacion) {
        if (!DM) return false;
        TVlocSituacion v(*DM, propietario);
        if (v.exec() != QDialog::Accepted) return false;
        // The code is copied out while the dialog still exists.
        situacion = v.SituacionSeleccionada;
        return true;
    };
}

}  // namespace stock
