/*
 * Shows customer orders with their lines, and lets the user turn an order into a delivery note.
 * The base window supplies editing, searching and printing from the definition built here, and
 * this class adds the buttons, the colouring of lines and the messages. On construction it loads
 * the codes of replaced articles into sustituidos_, which the grid's delegate consults through
 * tieneSustituto as it paints. GeneraAlbaran saves pending edits, leaves the serving to the sales
 * rules and then queries the database to tell the user what happened.
 */
#include "sales/customer_orders.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "sales/delivery_notes.h"
#include "sales/document_fields.h"
#include "sales/order_delivery_notes.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace sales {

namespace {

// Builds the description the base window works from. The order's own fields come first, followed
// by the shared customer and billing fields, so those are defined once for the different
// documents.
DefinicionDocumento definicionPedido() {
    using C = CampoCabecera;
    DefinicionDocumento d{
        "FPedidosClientes",
        "Pedidos de Clientes",
        "PedidosdeVenta.html",
        "PEDIDO",
        "CABECERAS_PEDIDOS",
        "este Pedido?",
        "esta Linea del Pedido?",
        "PC",
        "Ventas/Pedidos Ventas/",
        {
            {"PEDIDO", "Número", C::Lectura},
            {"FECHA", "Fecha", C::Fecha},
            {"SUPEDIDO", "Su Pedido"},
            {"SERIE_FACTURA", "Serie"},
            {"COMPLETO", "Completo", C::Marca},
            {"EMITIDO", "Emitido", C::Marca},
            {"REALIZADOPOR", "Realizado por:", C::Combo},
            {"REVISADOPOR", "Revisado por", C::Combo},
        },
        {"OT", "CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "UNIDADES_SERVIDAS", "PRECIO", "DESCUENTO"},
        {{"CODIGO_RECAMBIO", "Código"},
         {"DESCRIPCION", "Descripción"},
         {"UNIDADES", "Udes."},
         {"UNIDADES_SERVIDAS", "Servidas"},
         {"PRECIO", "Precio"},
         {"DESCUENTO", "Dto."}},
        false,
        false};
    for (const C& c : CamposCliente()) d.campos.push_back(c);
    // Orders take the shared billing fields except the sales group.
    for (const C& c : CamposFacturacion())
        if (QLatin1String(c.columna) != QLatin1String("GRUPO_DE_VENTAS")) d.campos.push_back(c);
    return d;
}

// Lines of a replaced article on cyan, in black, but where the cursor is.
class DelegadoSustituidos : public QStyledItemDelegate {
public:
    // The window is also the QObject parent, so it deletes the delegate. Both pointers are
    // borrowed and must stay valid for as long as the grid can paint.
    DelegadoSustituidos(TFPedidosClientes* v, ui::DatasetModel* m) : QStyledItemDelegate(v), v_(v), m_(m) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // The article code is read from the row being painted, whatever the cell, so the whole
        // line is coloured. A negative column means the grid does not hold the code, and the line
        // is painted as usual.
        const int col = m_->columnOf("CODIGO_RECAMBIO");
        const bool marcada = col >= 0 && v_->tieneSustituto(i.siblingAtColumn(col).data(Qt::EditRole).toString());
        if (!marcada || (o.state & (QStyle::State_Selected | QStyle::State_HasFocus)))
            return QStyledItemDelegate::paint(p, o, i);
        // The option arrives const, so the colours go into a copy. The background is filled first
        // because the base class then draws the text over it.
        QStyleOptionViewItem op(o);
        op.backgroundBrush = QColor(0x00, 0xFF, 0xFF);
        op.palette.setColor(QPalette::Text, Qt::black);
        p->fillRect(op.rect, op.backgroundBrush);
        QStyledItemDelegate::paint(p, op, i);
    }

private:
    TFPedidosClientes* v_;
    ui::DatasetModel* m_;
};

}  // namespace

TFPedidosClientes::TFPedidosClientes(TDM& dm, QWidget* parent)
    : VentanaDocumento(dm, *dm.TPedClientes, *dm.TLinPedClientes, definicionPedido(), parent) {
    anadeBotonesDocumento("Eliminar Pedido", "Buscar Pedido", "Imprimir Formato Gráfico");
    anadeBoton(
        "btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { FichaArticulo(); },
        bool(registry::entradas().TFRMArticulos.Muestra));
    anadeBoton("btnGenerarAlbaran", "Generar Albarán", "Generar Albarán", [this] { GeneraAlbaran(); });
    anadeBoton(
        "btnNuevoCliente", "Nuevo Cliente", "Nuevo Cliente", [this] { NuevoCliente(); },
        bool(registry::entradas().TFClientes.AltaCliente));
    anadeBoton("btnAlbaranes", "Albaranes", "Abrir Fichero Albaranes", [this] { AbreAlbaranes(); });
    anadeBoton(
        "btnTarifas", "Tarifas", "Abrir Tarifa Precios",
        [this] { registry::FabricaVentanas::Abre("TFTarifasProveedores", this); },
        registry::FabricaVentanas::Existe("TFTarifasProveedores"));

    anadeOpcionesDocumento();
    anadeOpcion("Mostrar Albarán", QKeyCombination(Qt::ControlModifier, Qt::Key_B), [this] { MuestraAlbaranes(); });

    grid()->setItemDelegate(new DelegadoSustituidos(this, grid()->datasetModel()));
    // The codes are read once, here; an article given a replacement later is not coloured until
    // the window is created again.
    ui::guard([this] { leeSustituidos(); });
}

// Keeps the codes in a set, so painting a cell costs a lookup in memory and not a query. Codes are
// trimmed here and again in tieneSustituto, so a stored "A1  " matches "A1" in a line. A null or
// blank SUSTITUTO counts as no replacement.
void TFPedidosClientes::leeSustituidos() {
    sustituidos_.clear();
    db::Query q(dm_.DatabaseMAESTROS,
                "SELECT CODIGO_ARTICULO FROM ARTICULOS WHERE COALESCE(TRIM(SUSTITUTO), '') <> ''");
    q.execute();
    while (q.next()) sustituidos_.insert(q.value(0).asString().trimmed());
}

int TFPedidosClientes::MuestraPedidoPresupuesto(int presupuesto) {
    ui::guard([&] {
        // Lines that come from a quote carry its number in OT, so quote 45 is searched as "PR:45".
        // If no line has it, the window opens without moving to another order.
        const db::Value pedido =
            db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT FIRST 1 PEDIDO FROM LINEAS_PEDIDOS WHERE OT = :OT",
                              {{"OT", "PR:" + QString::number(presupuesto)}});
        if (!pedido.isNull()) cab_.findKey({pedido});
    });
    return exec();
}

void TFPedidosClientes::antesDeElegir() {
    // Issued as it is given to print: a chooser then cancelled leaves it so.
    if (cab_.isEmpty()) return;
    // An edit already under way is continued, so the user's pending changes are posted together
    // with the mark.
    if (!cab_.isEditing()) cab_.edit();
    cab_["EMITIDO"].setAsBool(true);
    cab_.post();
}

void TFPedidosClientes::GeneraAlbaran() {
    GuardaPendientes();
    if (cab_.isEmpty()) return;
    // The order number is taken before the rule runs, because the queries and messages below must
    // speak of the order that was current at the start.
    const db::Value pedido = cab_["PEDIDO"].value();
    // The order's warehouse comes first and the user's second. The value found is not passed to
    // the rule; it only serves to word the message when nothing is generated.
    QString almacen = cab_.findField("ALMACEN") ? cab_["ALMACEN"].asString().trimmed() : QString();
    if (almacen.isEmpty()) almacen = ParametrosUsuario.Almacen.trimmed();
    if (dm_.Ventas().GeneraAlbaranPedido()) {
        // The lines are read again so that the grid shows the units served by the rule.
        if (lin_.isActive()) lin_.refresh();
        // An order served in parts has lines in several notes, and the highest number is taken as
        // the new one: with 101 and 108 the message names 108.
        const db::Value nota = db::Query::scalar(
            dm_.DatabaseMAESTROS, "SELECT MAX(ALBARAN) FROM LINEAS_ALBARANES WHERE PEDIDO = :P", {{"P", pedido}});
        return avisa(QStringLiteral("Generado el albarán %1 del pedido %2").arg(nota.asString(), pedido.asString()));
    }
    // The rule serves nothing without a word: say why.
    const bool pendientes = !db::Query::scalar(dm_.DatabaseMAESTROS,
                                               "SELECT FIRST 1 1 FROM LINEAS_PEDIDOS WHERE PEDIDO = :P AND "
                                               "COALESCE(UNIDADES, 0) > COALESCE(UNIDADES_SERVIDAS, 0)",
                                               {{"P", pedido}})
                                 .isNull();
    // The reason is found by elimination, so the order of the tests matters: first nothing
    // pending, then no warehouse, and what is left is put down to stock, which is not queried
    // here.
    if (!pendientes)
        ui::Messages::information(
            QStringLiteral("No se ha generado ningún albarán: el pedido no tiene unidades pendientes de servir."));
    else if (almacen.isEmpty())
        ui::Messages::information(
            QStringLiteral("No se ha generado ningún albarán: ni el pedido ni el usuario tienen almacén elegido."));
    else
        ui::Messages::information(
            QStringLiteral("No se ha generado ningún albarán: no hay stock en el almacén %1 de las unidades "
                           "pendientes del pedido.")
                .arg(almacen));
}

void TFPedidosClientes::AbreAlbaranes() {
    // The window lives on the stack and is modal, so it is gone when this returns. It works on the
    // same data module as the orders.
    TFAlbaranesVentas v(dm_, this);
    v.exec();
}

void TFPedidosClientes::MuestraAlbaranes() {
    // Without a current order there is no number to list the notes by.
    if (cab_.isEmpty()) return;
    TFListadoAlbaranesPedido v(this);
    v.MuestraAlbaranes(dm_.DatabaseMAESTROS, int(cab_["PEDIDO"].asInt()));
}

}  // namespace sales
