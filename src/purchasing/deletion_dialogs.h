#pragma once
// The dialogs that ask which orders to delete: purchase orders
// ("Eliminar Pedidos de Almacén", TSelPedidosAmacenDlg) and customer orders
// ("Eliminar Pedidos de Clientes", TFSelPedVentasEliminar). They only ask;
// the main window's batch utility deletes.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace purchasing {

class RangoPedidosDlg : public QDialog {
    Q_OBJECT
public:
    // `clientes`: the customer-order dialog, with its check box.
    RangoPedidosDlg(bool clientes, QWidget* parent = nullptr);

    QLineEdit* pNum;                           // "Primer número de pedido"
    QLineEdit* uNum;                           // "Ultimo número de pedido"
    QCheckBox* cbBorrarNoCompletos = nullptr;  // "Eliminar tambien pedidos no completos"

    // The numbers typed; false (told to the user) when one is not a whole number.
    bool Rango(int& primero, int& ultimo) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    QString ayuda_;
};

}  // namespace purchasing
