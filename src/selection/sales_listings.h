#pragma once
// The sales-side report-selection windows: delivery notes, invoices (with
// the annual summary above 3005.06 and the closing of the invoices a run
// listed), quotes, customer orders and the carrier shipping notes, each a
// configuration of the frame.

#include "selection/frame.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace seleccion {

class TFSelAlbaranes : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelAlbaranes(TDM& dm, QWidget* parent = nullptr);
    // Documents mode: the sales delivery notes' templates.
    int SeleccionaDocumento();
};

class TFSelFacturas : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelFacturas(TDM& dm, QWidget* parent = nullptr);
    int SeleccionaDocumento();

    // "Calcular Clientes 3,000 €".
    void CalculaClientes3000();

    QLineEdit* anyo() const { return Any; }
    QLineEdit* serieAbonos() const { return eSerieAbonos; }
    QPushButton* botonCalcular3000() const { return bCalcular3000; }

protected:
    void antesDeListar(report::Report& informe, Condiciones& condiciones) override;
    void despuesDeListar(const QString& nombreListado) override;

private:
    RangoEdits series_;
    QLineEdit* Any = nullptr;
    QLineEdit* eSerieAbonos = nullptr;
    QPushButton* bCalcular3000 = nullptr;
    // The statement that closes the invoices of this run, once its outputs went out.
    QString cierre_;
    db::Params valoresCierre_;
};

class TFSelPresupuestos : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelPresupuestos(TDM& dm, QWidget* parent = nullptr);
    int SeleccionaDocumento();
};

class TFSelLisPedVentas : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelLisPedVentas(TDM& dm, QWidget* parent = nullptr);
};

class TFImpAlbaranesAgencias : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFImpAlbaranesAgencias(TDM& dm, QWidget* parent = nullptr);
    // The carrier notes' templates.
    int SeleccionaDocumento();
    // The label templates; the carrier-note window puts its note into the
    // number range first (PonNumero).
    int SeleccionaEtiqueta();
    void PonNumero(int numero);

private:
    RangoEdits numeros_;
};

// The condition of the invoices a run of "qMain" selects with
// `condiciones`, which the sales area's CierraFacturas marks as closed
// (CERRADA): the query's own WHERE lines and the conditions. It holds for a
// template that calls the invoices "C" and filters on them alone; any other
// fails when run and marks nothing. Empty when the run has no condition,
// and when a condition is on another table (due dates, the customer's sales
// representative): those mark nothing either.
QString CondicionCierreFacturas(const QStringList& sqlMain, const Condiciones& condiciones);

// Registers the windows under their class names and fills their slots.
void RegistraVentanasVentas();

}  // namespace seleccion
