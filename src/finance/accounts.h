#pragma once
// Account codes: a new accounting code for every customer and supplier
// from the counters "CUENTA CLIENTE" and "CUENTA PROVEEDOR"
// ("Generar Cuentas Clientes y Proveedores"), and the sub-accounts of every
// sales and purchase invoice from the cards and the invoice defaults
// ("Actualizar Subcuentas Facturas").

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TDM;

namespace finance {

// The customers and the suppliers there are.
struct Partes {
    int clientes = 0;
    int proveedores = 0;
};
Partes CuentaPartes(TDM& dm);

// Every customer, then every supplier, gets the next number of its counter
// as its code, in one transaction with an incident row; a counter that
// gives no number leaves that code as it was. `avance(cliente, hechos)`
// after each party; false from it stops and keeps nothing. False when
// stopped.
bool GeneraCuentas(TDM& dm, const std::function<bool(bool cliente, int hechos)>& avance);

struct Subcuentas {
    QString ventas, clientes;      // Parametros.CuentaFactura, CuentaClienteFactura
    QString compras, proveedores;  // Parametros.CuentaFacturaCompra, CuentaProveedorFactura
};
// Each sales invoice gets its customer's code (the default when the card is
// gone) and the sales account; each supplier invoice its supplier's code
// (or the default) and the purchase account. An invoice the database
// refuses keeps its own. `avance(ventas, hechas)` after each invoice.
void ActualizaSubcuentas(TDM& dm, const Subcuentas& s, const std::function<void(bool ventas, int hechas)>& avance);

class TFGenerarCuentas : public QDialog {
    Q_OBJECT
public:
    explicit TFGenerarCuentas(TDM& dm, QWidget* parent = nullptr);
    void Genera();  // OK
    QProgressBar* barraClientes;
    QProgressBar* barraProveedores;
    QPushButton* ok;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    TDM& dm_;
    bool enMarcha_ = false;
    bool parar_ = false;
};

class TFActualizarSubcuentasFacturas : public QDialog {
    Q_OBJECT
public:
    explicit TFActualizarSubcuentasFacturas(TDM& dm, QWidget* parent = nullptr);
    void Actualiza();  // OK
    QProgressBar* barraVentas;
    QProgressBar* barraCompras;
    QPushButton* ok;
    const Subcuentas& subcuentas() const { return s_; }

private:
    TDM& dm_;
    Subcuentas s_;  // as shown when the window opened
};

}  // namespace finance
