/*
 * Shows, in a modal read-only grid, the delivery notes whose lines carry a given order number.
 * MuestraAlbaranes fills the grid through cargaAlbaranes, runs the dialog and empties the grid
 * again, so a kept instance holds no old rows between showings. A double click hands the note
 * number to the opener registered for the delivery-note window, which spares this code any direct
 * dependency on that window.
 */
#include "sales/order_delivery_notes.h"

#include "core/registry/openers.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TFListadoAlbaranesPedido* FListadoAlbaranesPedido = nullptr;

TFListadoAlbaranesPedido::TFListadoAlbaranesPedido(QWidget* parent) : QDialog(parent) {
    setObjectName("FListadoAlbaranesPedido");
    setWindowTitle("Listado Albaranes Pedido");
    lPedido = new QLabel;
    lPedido->setObjectName("lPedido");
    DBGrid1 = new QTableWidget(0, 5);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"ALBARAN", "FECHA", "FACTURADO", "UDS", "NOMBRE"});
    DBGrid1->setToolTip("Doble clic de ratón para mostrar el Albarán.");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel("Albaranes del Pedido"));
    h->addWidget(lPedido);
    h->addStretch();
    v->addLayout(h);
    v->addWidget(DBGrid1);
    resize(520, 300);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        auto& muestra = registry::entradas().TFAlbaranesVentas.Muestra;
        // With no opener registered, or no item in the cell, the double click does nothing. Column
        // 0 must stay the note number, because its text is parsed back into an integer here.
        if (muestra && DBGrid1->item(fila, 0)) muestra(this, DBGrid1->item(fila, 0)->text().toInt());
    });
}

void TFListadoAlbaranesPedido::cargaAlbaranes(db::Connection& conexion, int pedido) {
    lPedido->setText(QString::number(pedido));
    DBGrid1->setRowCount(0);
    // DISTINCT covers the units as well: two lines of one note with 3 and 5 units give two rows,
    // two lines with 3 units each give one.
    db::Query q(conexion,
                "SELECT DISTINCT C.ALBARAN, C.FECHA, IIF(C.FACTURADA, 'S', 'N') AS FACTURADO, L.UNIDADES, C.NOMBRE "
                "FROM LINEAS_ALBARANES L JOIN CABECERAS_ALBARANES C ON C.ALBARAN = L.ALBARAN "
                "WHERE L.PEDIDO = :PEDIDO ORDER BY 1");
    q.setParam("PEDIDO", pedido);
    q.execute();
    while (q.next()) {
        const int f = DBGrid1->rowCount();
        DBGrid1->insertRow(f);
        for (int i = 0; i < 5; ++i) {
            auto* it = new QTableWidgetItem(q.value(i).asString());
            if (i == 2) it->setTextAlignment(Qt::AlignCenter);
            DBGrid1->setItem(f, i, it);
        }
    }
}

int TFListadoAlbaranesPedido::MuestraAlbaranes(db::Connection& conexion, int pedido) {
    // A failed load returns 2 without opening the dialog, which sets it apart from the 0 or 1 of a
    // plain reject or accept.
    if (!ui::guard([&] { cargaAlbaranes(conexion, pedido); })) return 2;
    const int r = exec();
    DBGrid1->setRowCount(0);
    return r;
}
