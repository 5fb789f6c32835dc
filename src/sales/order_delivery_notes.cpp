#include "sales/order_delivery_notes.h"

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
}
