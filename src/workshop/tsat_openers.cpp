/*
 * Fills the window's key actions that open other windows, such as the invoice, the customer or the
 * cash desk. Each action gets two halves that must agree: EntradaDisponible tells whether its
 * target is registered, and AbreEntrada opens it with values from the current order or line.
 * Targets are reached through a function in the registry or by name through the window factory.
 * AbreEntrada calls most registry functions without testing them, so it relies on the availability
 * check.
 */
#include "workshop/tsat_openers.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "workshop/editing/order_pages.h"
#include "workshop/tsat.h"

#include <QLineEdit>

namespace workshop {

namespace {

using registry::FabricaVentanas;

registry::Entradas& e() { return registry::entradas(); }

// The grid of lines the navigator is on, when it is on one of the order's line grids.
db::Dataset* lineasNavegador(TSAT& sat) {
    const TPaginasOrden* p = sat.paginas();
    if (!p || !p->gridNavegador() || !DM) return nullptr;
    // Only the estimate and repair lines count here; on another grid the caller gets null, as if
    // the navigator were not on lines.
    if (*p->gridNavegador() == GridOrden::LineasPresupuesto) return DM->TLineasPresupuesto;
    if (*p->gridNavegador() == GridOrden::LineasReparacion) return DM->TLineasReparacion;
    return nullptr;
}

QString texto(const db::Dataset& d, const char* campo) { return d[campo].asString(); }
int entero(const db::Dataset& d, const char* campo) { return int(d[campo].asInt()); }

// Tests the same entry that AbreEntrada will use for the action. An action added to LlenaEntradas
// without a case here falls to the default and counts as unavailable.
bool EntradaDisponible(AccionTecla a) {
    switch (a) {
    case AccionTecla::MostrarFactura: return bool(e().TFFacturas.Muestra);
    case AccionTecla::MostrarEfectos: return bool(e().TFCartera.MuestraEfectosCliente);
    case AccionTecla::MostrarPedidos: return FabricaVentanas::Existe("TFPedidosClientes");
    case AccionTecla::MostrarAlbaran:
    case AccionTecla::MostrarAlbaranGarantia: return bool(e().TFAlbaranesVentas.Muestra);
    case AccionTecla::NotasCliente: return FabricaVentanas::Existe("TDlgFacCliente");
    case AccionTecla::MostrarArticulo:
        // Either road is enough, because AbreEntrada falls back to the factory when the function
        // is missing.
        return bool(e().TFRMArticulos.Muestra) || FabricaVentanas::Existe("TFRMArticulos");
    case AccionTecla::MostrarCliente: return bool(e().TFClientes.Muestra);
    case AccionTecla::MostrarCaja: return bool(e().TFCaja.Entrada);
    case AccionTecla::MostrarSeguimiento: return bool(e().TFMantenimientoMovimientos.Muestra);
    case AccionTecla::MostrarAlbaranAgencia: return bool(e().TFAlbaranesAgencia.Muestra);
    default: return false;
    }
}

// Returns true also when there was nothing to show; false means an action without a case or a
// factory that did not open the window. The key rows ignore the result.
bool AbreEntrada(TSAT& sat, AccionTecla a) {
    // The windows without arguments.
    if (a == AccionTecla::MostrarPedidos) return FabricaVentanas::Abre("TFPedidosClientes", &sat);
    if (a == AccionTecla::NotasCliente) return FabricaVentanas::Abre("TDlgFacCliente", &sat);
    if (a == AccionTecla::MostrarArticulo) {
        db::Dataset* lineas = lineasNavegador(sat);
        // Off the line grids, or without the registry function, the articles window opens on no
        // particular article.
        if (!lineas || !e().TFRMArticulos.Muestra) return FabricaVentanas::Abre("TFRMArticulos", &sat);
        // On a line grid with no lines nothing opens, and the action still counts as handled.
        if (lineas->isActive() && !lineas->isEmpty())
            e().TFRMArticulos.Muestra(&sat, texto(*lineas, "CODIGO_RECAMBIO"));
        return true;
    }
    if (a == AccionTecla::MostrarAlbaranAgencia) {
        const QWidget* numero = sat.paginas() ? sat.paginas()->control("NUMERO") : nullptr;
        const auto* edicion = qobject_cast<const QLineEdit*>(numero);
        // The number comes from the text in the page's editor, not from the dataset: "1234" gives
        // "R/1234", and a missing editor gives just "R/".
        e().TFAlbaranesAgencia.Muestra(&sat, "R/" + (edicion ? edicion->text() : QString()));
        return true;
    }

    // The others take the current order's values.
    db::Dataset* rep = DM ? DM->TReparaciones : nullptr;
    // With no open order dataset there are no values to pass, so the action ends quietly.
    if (!rep || !rep->isActive()) return true;
    const db::Dataset& r = *rep;
    const QString serie = texto(r, "SERIE_FACTURA");
    const int factura = entero(r, "FACTURA");
    switch (a) {
    case AccionTecla::MostrarFactura: e().TFFacturas.Muestra(&sat, serie, factura); break;
    case AccionTecla::MostrarEfectos:
        e().TFCartera.MuestraEfectosCliente(&sat, texto(r, "RAZON_SOCIAL"), serie, factura);
        break;
    case AccionTecla::MostrarAlbaran:
    case AccionTecla::MostrarAlbaranGarantia:
        // Both notes use the same window; only the number differs, the order's FACTURA or its
        // FACTURA_GARANTIA.
        e().TFAlbaranesVentas.Muestra(&sat, a == AccionTecla::MostrarAlbaran ? factura : entero(r, "FACTURA_GARANTIA"));
        // The note may have been invoiced there: the "(FACTURADO)" labels follow.
        if (sat.paginas()) sat.paginas()->MuestraAlbaranesFacturados();
        break;
    case AccionTecla::MostrarCliente: e().TFClientes.Muestra(&sat, texto(r, "NOMBRE")); break;
    case AccionTecla::MostrarCaja:
        // Series "A" and invoice 120 give the text "N/Fra. Reparacion A/120", entered with the
        // order's F_LIQUIDO and payment form.
        e().TFCaja.Entrada(&sat, serie, factura, r["F_LIQUIDO"].asDouble(),
                           "N/Fra. Reparacion " + serie + "/" + QString::number(factura), texto(r, "FORMA_PAGO"));
        break;
    case AccionTecla::MostrarSeguimiento: {
        registry::MovimientoDocumento m;
        m.cliente = texto(r, "RAZON_SOCIAL");
        m.serie = serie;
        m.documento = QString::number(factura);
        m.descripcion = "N/Fra " + QString::number(factura) + " /Rep.: " + texto(r, "NUMERO");
        m.orden = 1;
        m.fecha = r["F_FACTURA"].asDate();
        m.tipo = "V";
        // The sign is turned: an F_LIQUIDO of 50 goes into the movement as -50.
        m.importe = -r["F_LIQUIDO"].asDouble();
        e().TFMantenimientoMovimientos.Muestra(&sat, m);
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace

// Each row holds a reference to the window, so the rows must not outlive it; they are kept in the
// window's own actions.
void LlenaEntradas(TSAT& sat) {
    using A = AccionTecla;
    std::vector<AccionesTeclas::Fila> filas;
    for (A a : {A::MostrarFactura, A::MostrarEfectos, A::MostrarPedidos, A::MostrarAlbaran, A::MostrarAlbaranGarantia,
                A::NotasCliente, A::MostrarArticulo, A::MostrarCliente, A::MostrarCaja, A::MostrarSeguimiento,
                A::MostrarAlbaranAgencia})
        filas.push_back({a, [&sat, a] { AbreEntrada(sat, a); }, [a] { return EntradaDisponible(a); }});
    sat.acciones().llena(&sat, nullptr, std::move(filas));
}

}  // namespace workshop
