#pragma once
// The master-table windows the order's pages open, through the entry points
// their area registers: standard jobs, fault types and positions (each row
// chosen goes into a memo of the order as a new line), commercial
// conditions (the one chosen goes into the order), shops (the place of
// purchase), origins and models (upkeep).

#include <QString>

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace workshop {

// Appends `linea` as a new line of a memo text.
QString AnadeLinea(const QString& texto, const QString& linea);

class TPaginasOrden;

// The pages' windows; one whose area is not registered opens nothing.
void EnlazaVentanasPaginas(TPaginasOrden& paginas, db::Connection& conn, db::Dataset& orden);

}  // namespace workshop
