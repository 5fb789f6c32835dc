#pragma once
// The order proposal ("Selección", TFSelPedidos): the articles whose stock,
// less what is reserved and plus what is already on order, falls below their
// minimum go onto the order pad with the units that bring them back to it,
// and the pad becomes orders to each article's default supplier.

#include <QDialog>
#include <QString>

class QComboBox;
class TDM;

namespace purchasing {

// What the proposal found for the supplier (all for "Todos") and the family
// (all for "Todas"), written onto the order pad in one change, one row per
// article (its row updated when the pad has one). Returns the articles put
// on the pad.
int PropuestaPedidos(TDM& dm, const QString& proveedor, const QString& familia);

class TFSelPedidos : public QDialog {
    Q_OBJECT
public:
    explicit TFSelPedidos(TDM& dm, QWidget* parent = nullptr);

    // "Generar Pedidos": the proposal, then the orders.
    void Genera();
    void BuscaProveedor();
    void BuscaFamilia();

    QComboBox* proveedor() const { return proveedor_; }
    QComboBox* familia() const { return familia_; }

private:
    TDM& dm_;
    QComboBox* proveedor_;
    QComboBox* familia_;
};

}  // namespace purchasing
