#pragma once
// Purchase documents (orders, delivery notes, invoices of suppliers): their
// totals and due dates (rules/document_totals_rules.cpp).

#include "datamodule/areas/area.h"

namespace dm {

class AreaCompras : public Area {
public:
    using Area::Area;
    void instala() override;

    // As the sales documents' totals (areas/sales.h), with the withholding
    // tax and the expenses; the instalments go into rows of TVen.
    void CalculosAlbaranProveedor(db::Dataset& TCab, db::Dataset& TVen);
    void CalculosFacturaProveedor(db::Dataset& TCab, db::Dataset& TVen);
};

}  // namespace dm
