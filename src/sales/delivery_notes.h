#pragma once
// TFAlbaranesVentas ("Albaranes de Venta"): the sales delivery notes on
// the data module's TAlbVentas and TLinAlbVentas, with the cash-sale and
// customer entry points, invoicing a note, importing a customer order and
// the shortcuts into the invoice, cash box, movements and carrier note.

#include "sales/document_window.h"

namespace sales {

class TFAlbaranesVentas : public VentanaDocumento {
    Q_OBJECT
public:
    explicit TFAlbaranesVentas(TDM& dm, QWidget* parent = nullptr);

    // A new note for the cash customer (Parametros.ClienteContado).
    int CreaContado();
    int CreaAlbaranCliente(const QString& nombre) { return CreaDocumento(nombre); }

    void GeneraFactura();       // "Generar Factura"
    void ImportaPedido();       // "Importar Pedido"
    void AlbaranAgencia();      // "Albarán Agencia"
    void MuestraFactura();      // Ctrl+F
    void MuestraCaja();         // Ctrl+F8
    void MuestraSeguimiento();  // F8
    void MuestraAgencia();      // Ctrl+A

protected:
    QString almacen() const override;
    void calculaTotales() override;
    QString formatoInicial() override;
    void trasSalir() override;
};

}  // namespace sales
