/*
 * Lets the user pick one of a customer's incomplete orders and has the data module bring it into
 * the delivery note. ImportaPedidoCliente takes the customer's name from the active note header,
 * runs the chooser, and passes the chosen number on only when the chooser answered 1. The dialog
 * reads and lists the orders, while the import itself is left to the sales area of the data
 * module.
 */
#include "sales/order_import.h"

#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

TFSeleccionPedidosVenta::TFSeleccionPedidosVenta(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FSeleccionPedidosVenta");
    setWindowTitle("Pedidos de Clientes");
    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName("DBGrid1");
    Grid->setHorizontalHeaderLabels({"Pedido", "Fecha", "Su Pedido", "Nombre"});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    Aceptar = new QPushButton("Aceptar", this);
    Cancelar = new QPushButton("Cancelar", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Grid);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(Aceptar);
    h->addWidget(Cancelar);
    v->addLayout(h);
    connect(Aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(520, 300);
}

// Pedido is cleared before anything can fail, so after a return of 2 it holds 0 and not the choice
// of an earlier showing.
int TFSeleccionPedidosVenta::SeleccionaPedidoVenta(const QString& cliente) {
    Pedido = 0;
    Grid->setRowCount(0);
    const bool leido = ui::guard([&] {
        // An order whose COMPLETO is null counts as open, the same as one marked false.
        db::Query q(dm_.DatabaseMAESTROS,
                    "SELECT PEDIDO, FECHA, SUPEDIDO, NOMBRE FROM CABECERAS_PEDIDOS "
                    "WHERE NOMBRE = :NOMBRE AND COALESCE(COMPLETO, FALSE) = FALSE ORDER BY PEDIDO");
        q.setParam("NOMBRE", cliente);
        q.execute();
        while (q.next()) {
            const int f = Grid->rowCount();
            Grid->insertRow(f);
            for (int i = 0; i < 4; ++i) Grid->setItem(f, i, new QTableWidgetItem(q.value(i).asString()));
        }
    });
    if (!leido) return 2;
    if (Grid->rowCount() > 0) Grid->selectRow(0);
    // With no open orders the window still appears with an empty grid; accepting it then finds
    // currentRow() at -1 and counts as no choice.
    if (exec() != QDialog::Accepted || Grid->currentRow() < 0) return 2;
    Pedido = Grid->item(Grid->currentRow(), 0)->text().toInt();
    return 1;
}

bool ImportaPedidoCliente(TDM& dm, QWidget* ventana) {
    db::Dataset& A = *dm.TAlbVentas;
    TFSeleccionPedidosVenta sel(dm, ventana);
    if (sel.SeleccionaPedidoVenta(A.isActive() ? A["NOMBRE"].asString() : QString()) != 1) return false;
    bool hecho = false;
    // hecho is assigned only if the import returns, so an error inside the guard leaves it false,
    // just like a refused import.
    ui::guard([&] { hecho = dm.Ventas().ImportaPedidoAlbaran(db::Value(sel.Pedido)); });
    return hecho;
}

}  // namespace sales
