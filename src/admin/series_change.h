#pragma once
// Moving documents between invoice series.
//
// TFCambioSerieyNumerosFactura ("Cambio Serie y Numeros Factura") moves every
// document of one series to another and shifts its invoice numbers: delivery
// notes, sales invoices with their lines and due dates, supplier invoices
// with theirs, the repair orders' invoice references. TFCambioSeries
// ("Cambio Series Facturas") moves the documents not invoiced yet (repair
// orders' customer and warranty series, delivery notes).
//
// Each change runs as one transaction with an incident row, after a
// question that says how many documents change; one that would give a
// document a number its new series already has is refused whole.

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;

namespace db {
class Connection;
}

namespace admin {

struct CambioSerie {
    QString antigua;
    QString nueva;
    int salto = 0;  // added to the invoice numbers
};

struct Recuento {
    qint64 albaranes = 0, facturas = 0, compras = 0, reparaciones = 0;
    qint64 total() const { return albaranes + facturas + compras + reparaciones; }
};

// The documents the change moves.
Recuento CuentaCambio(db::Connection& c, const CambioSerie& cambio);
// The first invoice the change would give a number its new series already
// has, as "serie/número"; empty when none.
QString ChoqueCambio(db::Connection& c, const CambioSerie& cambio);
// The whole change and its incident row in one transaction (refused with
// base::Error when ChoqueCambio finds one).
void AplicaCambio(db::Connection& c, const CambioSerie& cambio);

class TFCambioSerieyNumerosFactura : public QDialog {
    Q_OBJECT
public:
    explicit TFCambioSerieyNumerosFactura(db::Connection& c, QWidget* parent = nullptr);

    // "Realizar Cambios": true when the documents changed (the window closes).
    bool RealizarCambios();

    QLineEdit* eSerieOriginal;
    QLineEdit* eNuevaSerie;
    QLineEdit* eIncremento;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& conexion_;
};

class TFCambioSeries : public QDialog {
    Q_OBJECT
public:
    explicit TFCambioSeries(db::Connection& c, QWidget* parent = nullptr);

    enum Fila { Cliente, Garantia, Albaranes };
    // "Actualizar" of a row.
    void Actualizar(Fila fila);

    std::array<QLineEdit*, 3> actual;
    std::array<QLineEdit*, 3> nueva;
    std::array<QLabel*, 3> resultado;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& conexion_;
};

}  // namespace admin
