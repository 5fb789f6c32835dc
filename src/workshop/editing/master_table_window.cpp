/*
 * Installs on the order's pages the callbacks that open the master-table windows. The entry points
 * are looked up in the registry when a callback runs, not here, so an area registered later still
 * works.
 */
#include "workshop/editing/master_table_window.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "platform/db/dataset.h"
#include "workshop/editing/order_pages.h"

#include <QPlainTextEdit>

namespace workshop {

// "a" plus "b" gives "a\nb", and so does "a\n" plus "b": a break already there is not doubled.
QString AnadeLinea(const QString& texto, const QString& linea) {
    if (texto.isEmpty()) return linea;
    return texto.endsWith('\n') ? texto + linea : texto + '\n' + linea;
}

void EnlazaVentanasPaginas(TPaginasOrden& paginas, db::Connection&, db::Dataset& orden) {
    QWidget* dueno = &paginas;
    paginas.eligeCondicion = [dueno] {
        const auto& elige = registry::entradas().TFCondiciones.Seleccionada;
        return elige ? elige(dueno) : QString();  // empty when nothing was chosen
    };
    // Each choice goes into the memo's field as a new line (the order is in edit).
    paginas.eligeDescripciones = [&orden, dueno](const QString& tabla, QPlainTextEdit* memo) {
        if (!memo) return;
        // The memo's object name doubles as the name of the field it edits.
        const QString campo = memo->objectName();
        registry::Entradas& e = registry::entradas();
        std::function<int(QWidget*, registry::Entradas::Anade)> abre;
        if (tabla == QLatin1String("TFTrabajosStandard"))
            abre = campo == QLatin1String("PRESUPUESTO") ? e.TFTrabajosStandard.SeleccionaPresupuesto
                                                         : e.TFTrabajosStandard.Selecciona;
        else if (tabla == QLatin1String("TFTiposAveria")) abre = e.TFTiposAveria.Selecciona;
        else if (tabla == QLatin1String("TFTiposSituacion")) abre = e.TFTiposSituacion.Selecciona;
        // Empty for a table not listed above as well as for an area that registered nothing.
        if (!abre) return;
        // May run once per row chosen, so it reads the field afresh each time. `campo` is a copy;
        // `orden` is a reference and must outlive the pages' callbacks.
        abre(dueno, [&orden, campo](const QString& descripcion) {
            if (!orden.isEditing()) orden.edit();
            db::Field& f = orden[campo];
            f.setAsString(AnadeLinea(f.asString(), descripcion));
        });
    };
    paginas.altaTienda = [dueno](QString& tienda) {
        if (const auto& alta = registry::entradas().TFTiendas.AltaCliente) alta(dueno, tienda);
    };
    paginas.abreVentana = [dueno](const QString& ventana) {
        registry::FabricaVentanas::Abre(ventana, dueno->window());  // not there yet: nothing opens
    };
}

}  // namespace workshop
