/*
 * Runs the main window's order commands on the pages and the module's datasets. Each command finds
 * its target from the page or grid in use, and the steps that belong to the list or to the copy
 * come in as callbacks. Apart from the quick article entry, the commands run inside ui::guard.
 */
#include "workshop/editing/order_editing.h"

#include "core/registry/openers.h"
#include "datamodule/areas/repairs.h"
#include "platform/ui/messages.h"
#include "workshop/editing/quick_article.h"
#include "workshop/editing/order_commands.h"
#include "workshop/editing/order_pages.h"

#include <QMenu>

namespace workshop {

EdicionOrden::EdicionOrden(TDM& dm, TPaginasOrden& paginas, QObject* parent)
    : QObject(parent), dm_(dm), paginas_(paginas) {
    // A default that the owner may replace after construction.
    copiaDato = [this] { dm_.Reparaciones().CopiaDato(); };
}

void EdicionOrden::NuevaOrden() {
    ui::guard([&] {
        paginas_.setCurrentIndex(TPaginasOrden::Resguardo);
        if (QWidget* prevista = paginas_.control("F_PREVISTA")) prevista->setFocus();
        // The list is made ready before the insert, while the dataset is not yet in insert state.
        if (preparaListaParaAlta) preparaListaParaAlta();
        dm_.TReparaciones->insert();
    });
}

void EdicionOrden::CargaContadores(QMenu& menu) {
    ui::guard([&] {
        // Clearing deletes the actions the menu owns, and their connections with them, so calling
        // this again leaves no duplicates.
        menu.clear();
        for (const QString& contador : ContadoresResguardo(dm_.DatabaseMAESTROS)) {
            QAction* a = menu.addAction(contador);
            connect(a, &QAction::triggered, this, [this, contador] {
                // Set before NuevaOrden, whose insert is what starts the order.
                dm_.Reparaciones().NombreContadorResguardo = contador;
                NuevaOrden();
            });
        }
    });
}

void EdicionOrden::CopiaReparacion() {
    ui::guard([&] {
        paginas_.setCurrentIndex(TPaginasOrden::Resguardo);
        if (copiaDato) copiaDato();
    });
}

bool EdicionOrden::EliminaActual() {
    bool borrado = false;
    ui::guard([&] {
        db::DataSource* origen = paginas_.navegador();
        // Without a dataset behind the navigator nothing is asked and the answer stays false.
        if (origen && origen->dataset()) borrado = EliminaRegistro(*origen->dataset(), puedeBorrar);
    });
    return borrado;
}

void EdicionOrden::BorraCampoActivo() {
    ui::guard([&] {
        const QString campo = paginas_.campoActivo();
        if (!campo.isEmpty()) BorraCampo(*dm_.TReparaciones, campo);
    });
}

int EdicionOrden::ArticuloRapido() {
    const GridOrden destino = DestinoArticuloRapido(paginas_.gridNavegador());
    // Every destination other than the quote's lines falls to the repair's lines.
    db::Dataset& lineas = destino == GridOrden::LineasPresupuesto ? *dm_.TLineasPresupuesto : *dm_.TLineasReparacion;
    // The articles' own quick entry when the program has it.
    if (const auto& rapida = registry::entradas().TFRMArticulosRapido.Muestra) return rapida(paginas_.window(), lineas);
    return TFRMArticulosRapido::Muestra(dm_, lineas, paginas_.window());
}

}  // namespace workshop
