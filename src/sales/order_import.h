#pragma once
// "Importar Pedido" of the delivery-note window: the customer's open
// orders in a chooser, then the pending units of the chosen one that the
// stock allows served into the current note (a new note when the order is
// another customer's), through the data module's line rules.

#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;
class TDM;

namespace sales {

// The open orders (COMPLETO false) of one customer.
class TFSeleccionPedidosVenta : public QDialog {
    Q_OBJECT
public:
    explicit TFSeleccionPedidosVenta(TDM& dm, QWidget* parent = nullptr);
    // Lists the orders of `cliente` and shows the window: 1 when one was
    // chosen (its number in Pedido), 2 otherwise.
    int SeleccionaPedidoVenta(const QString& cliente);

    int Pedido = 0;
    QTableWidget* Grid;
    QPushButton* Aceptar;
    QPushButton* Cancelar;

private:
    TDM& dm_;
};

// Chooses an order of the current note's customer and serves it; false
// when nothing was imported.
bool ImportaPedidoCliente(TDM& dm, QWidget* ventana);

}  // namespace sales
