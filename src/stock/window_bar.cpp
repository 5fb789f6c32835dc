#include "stock/window_bar.h"

#include "core/windows/help_viewer.h"
#include "platform/db/dataset.h"
#include "platform/ui/messages.h"

#include <QToolButton>

namespace stock {

BarraAlmacen::BarraAlmacen(db::DataSource* origen, QWidget* parent) : ui::TopBar(origen, parent) {}

QToolButton* BarraAlmacen::anade(const QString& nombre, const QString& texto) { return add(nombre, texto, texto); }

void BarraAlmacen::anadeAyudaYSalir(const QString& tema, QWidget* ventana) {
    addHelpAndExit([tema] { MuestraAyuda(tema); }, ventana, "btnAyuda", "btnSalir", "Ayuda",
                   [ventana] { ventana->close(); });
}

void AnulaYCierra(std::initializer_list<db::Dataset*> datasets) {
    for (db::Dataset* d : datasets) {
        try {
            if (!d->isActive()) continue;
            if (d->isEditing()) d->cancel();
            d->close();
        } catch (...) {
            // Nothing of it can reach the user any more.
        }
    }
}

void MuestraAyuda(const QString& tema) {
    ui::guard([&] { TFHelp::MuestraTema(tema); });
}

}  // namespace stock
