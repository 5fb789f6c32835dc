#pragma once
// The money-document data module with payment forms that issue bills
// ("RECIBO": paid, to remit; "GIRO": pending, to remit; "CONTADO": none),
// customer C with its bank account and accounting code, article A, and
// sales invoices made through the data module's invoice rules.

#include "datamodule/support/documents_fixture.h"

#include <functional>

class QWidget;

namespace test {

class FinanceTest : public DocumentosTest {
protected:
    void SetUp() override;

    // A sales invoice of series "A" typed into TFacturas for the customer
    // (its code), with one line of `unidades` of article A at `precio`
    // (VAT 21 %) and `plazos` instalments 30 days apart; its LIQUIDO.
    double factura(int numero, const QString& cliente = "C", const QString& formaPago = "RECIBO", double unidades = 1,
                   double precio = 100, int plazos = 1);

    // Runs `paso` on the modal window that opens next (the window's own
    // event loop); the test's code goes on once it closed.
    static void enModal(std::function<void(QWidget*)> paso);
    static void teclea(QWidget* w, const QString& texto);
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
};

}  // namespace test
