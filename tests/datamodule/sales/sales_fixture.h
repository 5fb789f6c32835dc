#pragma once
// The money-document data module with a customer paying in 30, 60 and 90
// days, payment forms that issue bills ("RECIBO": state 1, "GIRO": state 2)
// or none ("CONTADO"), article A (price 10, 10 units in warehouse 01) and
// article F (price 20, a recycling fee of 0.50 a unit).

#include "datamodule/support/documents_fixture.h"

namespace test {

class SalesTest : public DocumentosTest {
protected:
    void SetUp() override;

    double ventas(const QString& articulo);  // VENTAS_UNIDADES
    bool sinTransaccion() { return !dm().DatabaseMAESTROS.defaultTransaction().isActive(); }

    // A new invoice (series "A", number `numero`) typed in TFacturas and saved,
    // with the lines open on it.
    void nuevaFactura(int numero, const QString& formaPago = "RECIBO");
    using DocumentosTest::linea;
    // A line appended to `lineas` and saved.
    void linea(db::Dataset& lineas, const QString& articulo, double unidades, double precio) {
        linea(lineas, {articulo, unidades, precio});
    }
    double deFactura(const QString& columna, int numero = 1);
    qint64 vencimientos(int numero = 1);
};

}  // namespace test
