/*
 * Hands the price column lookup on to the data module's sales area.
 */
#include "workshop/editing/price_type.h"

#include "datamodule/areas/sales.h"

namespace workshop {

int BuscaTipoPrecio(db::Connection& conn, const QString& cliente) { return dm::BuscaTipoPrecio(conn, cliente); }

}  // namespace workshop
