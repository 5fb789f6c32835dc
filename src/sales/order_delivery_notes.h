#pragma once
// TFListadoAlbaranesPedido ("Listado Albaranes Pedido"): the delivery notes
// that serve a customer order. Made at start-up and kept for the run; its
// creation does no database work. The listing itself belongs to the
// customer-order window.

#include <QDialog>

class QLabel;
class QTableWidget;

class TFListadoAlbaranesPedido : public QDialog {
    Q_OBJECT
public:
    explicit TFListadoAlbaranesPedido(QWidget* parent = nullptr);

    QLabel* lPedido;  // the order number beside "Albaranes del Pedido"
    QTableWidget* DBGrid1;
};

extern TFListadoAlbaranesPedido* FListadoAlbaranesPedido;
