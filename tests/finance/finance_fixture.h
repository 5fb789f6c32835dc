#pragma once
// A data module with its program folder, payment forms that issue bills
// ("RECIBO": paid, to remit; "GIRO": pending, to remit; "CONTADO": none),
// customers with bank accounts, an article, and sales invoices made through
// the data module's invoice rules; the messages scripted.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;

namespace test {

class FinanceTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    QString text(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asString(); }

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

    QTemporaryDir home_;
    std::unique_ptr<ScriptedMessages> msgs;
};

}  // namespace test
