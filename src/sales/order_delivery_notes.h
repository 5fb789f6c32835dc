#pragma once
// TFListadoAlbaranesPedido ("Listado Albaranes Pedido"): the delivery notes
// that serve a customer order. Made at start-up and kept for the run; its
// creation does no database work. The order window makes one of its own
// for each showing.

#include <QDialog>

class QLabel;
class QTableWidget;

namespace db {
class Connection;
}

class TFListadoAlbaranesPedido : public QDialog {
    Q_OBJECT
public:
    explicit TFListadoAlbaranesPedido(QWidget* parent = nullptr);

    // The notes that serve order `pedido`, one row per note and units; a
    // double click shows the note. The modal result.
    int MuestraAlbaranes(db::Connection& conexion, int pedido);
    void cargaAlbaranes(db::Connection& conexion, int pedido);

    QLabel* lPedido;  // the order number beside "Albaranes del Pedido"
    QTableWidget* DBGrid1;
};

extern TFListadoAlbaranesPedido* FListadoAlbaranesPedido;
