#pragma once
// TFPedidosClientes ("Pedidos de Clientes"): the customer orders on the
// data module's TPedClientes and TLinPedClientes; each pending line holds
// its units reserved, "Generar Albarán" serves the order into a delivery
// note. Orders show no amounts.

#include "sales/document_window.h"

#include <QSet>

namespace sales {

class TFPedidosClientes : public VentanaDocumento {
    Q_OBJECT
public:
    explicit TFPedidosClientes(TDM& dm, QWidget* parent = nullptr);

    int MuestraPedidoCliente(int pedido) { return Muestra(pedido); }
    // The order whose lines came from quote `presupuesto` ("PR:" + number).
    int MuestraPedidoPresupuesto(int presupuesto);
    int CreaPedidoCliente(const QString& nombre) { return CreaDocumento(nombre); }

    void GeneraAlbaran();     // "Generar Albarán"
    void AbreAlbaranes();     // "Abrir Fichero Albaranes"
    void MuestraAlbaranes();  // Ctrl+B: the notes that serve the order
    // Whether the article is painted as replaced by another.
    bool tieneSustituto(const QString& articulo) const { return sustituidos_.contains(articulo.trimmed()); }

protected:
    void antesDeElegir() override;
    QString destinatario() const override { return {}; }

private:
    void leeSustituidos();
    QSet<QString> sustituidos_;
};

}  // namespace sales
