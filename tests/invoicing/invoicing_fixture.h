#pragma once
// A data module on its own database and program folder, with what invoicing
// needs: series "A" with its counters, customers ANA (30 and 60 days,
// surcharge type 0), BERTA, CARLOS (a distributor) and the cash customer
// CONTADO, articles A (10.00) and B (25.50) with stock in warehouse 01, VAT
// type 1 (21 %), two currency decimals, scripted answers.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace test {

class InvoicingTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    QString programa() const { return home_.path(); }
    // A delivery note of `cliente` with lines of (article, units, price),
    // saved through the data module as its window saves it; its number.
    int albaran(const QString& cliente, const QList<std::tuple<QString, double, double>>& lineas,
                const QString& serie = "A", const QString& tipoRe = "0");
    // Each invoice of series A as "number:customer:LIQUIDO", in number order.
    QStringList facturas();
    double stock(const QString& articulo);

    std::unique_ptr<ScriptedMessages> msgs;

private:
    QTemporaryDir home_;
};

}  // namespace test
