#include "workshop/editing/price_type.h"

#include "platform/db/query.h"

namespace workshop {

int BuscaTipoPrecio(db::Connection& conn, const QString& cliente) {
    db::Query q(conn, "SELECT DISTRIBUIDOR, ES_GARANTIA FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", cliente);
    q.execute();
    if (!q.next())
        return 1;
    if (q.value(0).asBool())
        return 3;
    return q.value(1).asBool() ? 2 : 1;
}

}  // namespace workshop
