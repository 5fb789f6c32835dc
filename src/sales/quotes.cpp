/*
 * Builds the sales quote window on top of VentanaDocumento: a definition supplies the tables,
 * texts, fields and grid columns, and the constructor adds the buttons, an option and a telephone
 * label. Totals and recalculation are handed to the data module. Moving to another quote refreshes
 * the telephone of its customer. A quote can be turned into a customer order, which the orders
 * window then shows.
 */
#include "sales/quotes.h"

#include "core/registry/openers.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "sales/customer_orders.h"
#include "sales/document_fields.h"

#include <QGridLayout>
#include <QLabel>

namespace sales {

namespace {

// The quote's own fields come first in the definition; the shared customer and billing fields are
// appended after them, so a change to those shared lists reaches this window too.
DefinicionDocumento definicionPresupuesto() {
    using C = CampoCabecera;
    DefinicionDocumento d{"FPresupuestos",
                          "Presupuestos de Venta",
                          "PresupuestodeVenta.html",
                          "NUMERO",
                          "CABECERAS_PRESUPUESTOS",
                          "este Presupuesto?",
                          "esta Linea del Presupuesto?",
                          "PV",
                          "Ventas/Presupuestos/",
                          {
                              {"NUMERO", "Número", C::Lectura},
                              {"FECHA", "Fecha", C::Fecha},
                              {"VALIDEZ", "Validez", C::Fecha},
                              {"SERIE_FACTURA", "Serie"},
                              {"ACEPTADO", "Aceptado", C::Marca},
                              {"FACTURADO", "Pedido generado", C::Marca},
                              {"EMITIDO", "Emitido", C::Marca},
                              {"LKDescripcionSerie", "", C::Lectura},
                          },
                          {"CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "PRECIO", "BRUTO", "DESCUENTO", "IMPORTE"},
                          {{"CODIGO_RECAMBIO", "Código"},
                           {"DESCRIPCION", "Descripción"},
                           {"UNIDADES", "Udes."},
                           {"PRECIO", "Precio"},
                           {"BRUTO", "Bruto"},
                           {"DESCUENTO", "Dto."},
                           {"IMPORTE", "Importe"}},
                          true,
                          false};
    // One column is left out of each shared list, CODIGO_CONTABLE here and GRUPO_DE_VENTAS below.
    // Wrapping the names in QLatin1String makes the comparison work on their text.
    for (const C& c : CamposCliente())
        if (QLatin1String(c.columna) != QLatin1String("CODIGO_CONTABLE")) d.campos.push_back(c);
    for (const C& c : CamposFacturacion())
        if (QLatin1String(c.columna) != QLatin1String("GRUPO_DE_VENTAS")) d.campos.push_back(c);
    return d;
}

}  // namespace

TFPresupuestos::TFPresupuestos(TDM& dm, QWidget* parent)
    : VentanaDocumento(dm, *dm.TPresupuestos, *dm.TLineasPresupuestos, definicionPresupuesto(), parent) {
    anadeBotonesDocumento("Eliminar", "Buscar Presupuesto", "Imprimir");
    // The closing bool is worked out once, while the window is being built; an opener registered
    // later does not change it for this window.
    anadeBoton(
        "btnImprimirVarios", "Imprimir Varios", "Imprimir Varios con Selección",
        [this] {
            GuardaPendientes();
            registry::entradas().TFSelPresupuestos.SeleccionaDocumento(this);
        },
        bool(registry::entradas().TFSelPresupuestos.SeleccionaDocumento));
    anadeBoton("btnGenerarPedido", "Generar Pedido", "Generar Pedido", [this] { GeneraPedido(); });
    anadeBoton(
        "btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { FichaArticulo(); },
        bool(registry::entradas().TFRMArticulos.Muestra));
    anadeBoton("btnRecalcular", "Recalcular", "Recalcular importes", [this] { Recalcula(); });
    anadeBoton(
        "btnNuevoCliente", "Nuevo Cliente", "Nuevo Cliente", [this] { NuevoCliente(); },
        bool(registry::entradas().TFClientes.AltaCliente));

    anadeOpcionesDocumento();
    anadeOpcion("Mostrar Pedidos", QKeyCombination(Qt::ControlModifier, Qt::Key_P), [this] { MuestraPedidos(); });

    // The customer's telephone beside the e-mail address.
    telefono_ = new QLabel(QStringLiteral("<teléfono>"), etiquetaEmail()->parentWidget());
    telefono_->setObjectName("lTelefono");
    // The row number is read once, before anything is added, so caption and value share one new
    // row: in a grid of 6 rows, numbered 0 to 5, both go to row 6. Reading it again after the
    // first addWidget would push the value to row 7.
    if (auto* l = qobject_cast<QGridLayout*>(etiquetaEmail()->parentWidget()->layout())) {
        const int fila = l->rowCount();
        l->addWidget(new QLabel("Tel.:", telefono_->parentWidget()), fila, 0);
        l->addWidget(telefono_, fila, 1);
    }
    // A virtual call made during the base constructor does not reach the override in this class,
    // so the first telephone is loaded here, once the label exists.
    trasMover();
}

void TFPresupuestos::calculaTotales() { dm_.Ventas().CalculosPresupuestoVentas(); }

void TFPresupuestos::trasMover() {
    VentanaDocumento::trasMover();
    // telefono_ is null until the constructor creates the label; a call before that point stops
    // after the base class's work.
    if (!telefono_) return;
    // The placeholder goes back first, so a customer not found in CLIENTES, or an inactive header,
    // does not keep the telephone of the previous quote.
    telefono_->setText(QStringLiteral("<teléfono>"));
    if (!cab_.isActive()) return;
    db::Query q(dm_.DatabaseMAESTROS, "SELECT TELEFONO1 FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", cab_["NOMBRE"].asString());
    q.execute();
    if (q.next()) telefono_->setText(q.value(0).asString());
}

void TFPresupuestos::Recalcula() {
    if (cab_.isEmpty()) return;
    // A header edit still open is posted first, so the data module does not start recalculating in
    // the middle of it.
    if (cab_.isEditing()) cab_.post();
    dm_.Articulos().RecalculaPresupuestoVentas();
}

// Pending edits are saved before the order is made, so that it can take them in. The quote number
// is copied before the data module runs, so the lookup and the message do not depend on where the
// header stands afterwards.
void TFPresupuestos::GeneraPedido() {
    GuardaPendientes();
    if (cab_.isEmpty()) return;
    const QString presupuesto = cab_["NUMERO"].asString();
    if (!dm_.Ventas().GeneraPedidoPresupuesto()) return avisa(QStringLiteral("No se ha generado ningún pedido"));
    // The new order is found by the reference text in SUPEDIDO: quote 125 is looked up as "N/Ppto.
    // 125". This prefix has to match the one stored in the order. When several orders carry the
    // same text, MAX takes the highest number.
    const db::Value pedido =
        db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT MAX(PEDIDO) FROM CABECERAS_PEDIDOS WHERE SUPEDIDO = :S",
                          {{"S", "N/Ppto. " + presupuesto}});
    avisa(QStringLiteral("Generado el pedido %1 del presupuesto %2").arg(pedido.asString(), presupuesto));
}

void TFPresupuestos::MuestraPedidos() {
    if (cab_.isEmpty()) return;
    // The orders window is a local object and is destroyed on return, so the call below has to
    // last as long as the window is shown.
    TFPedidosClientes v(dm_, this);
    v.MuestraPedidoPresupuesto(int(cab_["NUMERO"].asInt()));
}

}  // namespace sales
