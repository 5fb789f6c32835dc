#pragma once
// TFPresupuestos ("Presupuestos de Venta"): the sales quotes on the data
// module's TPresupuestos and TLineasPresupuestos; an accepted quote becomes
// a customer order with "Generar Pedido".

#include "sales/document_window.h"

namespace sales {

class TFPresupuestos : public VentanaDocumento {
    Q_OBJECT
public:
    explicit TFPresupuestos(TDM& dm, QWidget* parent = nullptr);

    void GeneraPedido();    // "Generar Pedido"
    void MuestraPedidos();  // Ctrl+P: the order made from this quote
    void Recalcula() override;
    QLabel* etiquetaTelefono() const { return telefono_; }

protected:
    void calculaTotales() override;
    void trasMover() override;

private:
    QLabel* telefono_ = nullptr;
};

}  // namespace sales
