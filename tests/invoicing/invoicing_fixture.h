#pragma once
// The money-document data module with what invoicing needs: series "A" with
// its counters, customers ANA (30 and 60 days, surcharge type 0), BERTA,
// CARLOS (a distributor) and the cash customer CONTADO, articles A (10.00)
// and B (25.50) with stock in warehouse 01.

#include "datamodule/support/documents_fixture.h"

#include <QStringList>

namespace test {

class InvoicingTest : public DocumentosTest {
protected:
    void SetUp() override;

    // Each invoice of series A as "number:customer:LIQUIDO", in number order.
    QStringList facturas();
};

}  // namespace test
