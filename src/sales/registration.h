#pragma once
// The sales windows in the window registry: the delivery notes, customer
// orders, quotes and carrier notes, each made for one showing, with their
// entry points (a customer's new note or order, a note or order by number,
// the cash sale, a carrier's shipment); the shipping-address chooser and
// the list of an order's delivery notes, kept for the run. Called by the
// program's start.

namespace sales {

void RegistraVentanas();

}  // namespace sales
