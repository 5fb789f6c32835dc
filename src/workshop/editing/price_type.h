#pragma once
// The price column of a customer for the articles of its lines.

#include <QString>

namespace db {
class Connection;
}

namespace workshop {

// 1 retail price, 2 warranty price, 3 distributor price; a customer not on
// file: 1; a distributor that is also a warranty company: 3.
int BuscaTipoPrecio(db::Connection& conn, const QString& cliente);

}  // namespace workshop
