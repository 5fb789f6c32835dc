#pragma once
// Sales documents (quotes, orders, delivery notes, invoices).
// The area's rule files install their handlers from instala().

#include "datamodule/areas/area.h"

namespace dm {

class AreaVentas : public Area {
public:
    using Area::Area;

    // Published by the sales invoice window while open: its ticket button is
    // down, and the ticket number typed; a new invoice line takes the number.
    bool ModoTicketFacturas = false;
    int NumeroTicketFacturas = 0;
};

}  // namespace dm
