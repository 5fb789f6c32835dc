#pragma once
// Loading an article into a repair or quote line: by its code (or barcode)
// typed into the line, else through the lookup window, with the stock of
// the document's warehouse checked against the line's units; and the price
// column of a customer. The lookup window comes through the data module's
// Localiza hook.

#include <QString>

class TDM;

namespace db {
class Connection;
class Dataset;
}

namespace workshop {

inline constexpr const char* kSinStockArticulo = "No hay stock de este artículo.";
inline constexpr const char* kMarcaSinStock = "<sin stock>";

// 1 retail price, 2 warranty price, 3 distributor price; a customer not on file: 1.
int BuscaTipoPrecio(db::Connection& conn, const QString& cliente);

// Each answers whether the stock found is above 0 (999999 when no article
// was found or its stock is not limited). Too few units in stock without
// `permiteSinStock`: the message, and the line keeps what was typed.
bool BuscaRecambios(TDM& dm, const QString& almacen, db::Dataset& linea, int tipoPrecio, bool permiteSinStock,
                    bool codigoBarras);
// Always through the lookup window, by the line's description.
bool BuscaRecambiosporDescripcion(TDM& dm, const QString& almacen, db::Dataset& linea, int tipoPrecio,
                                  bool permiteSinStock);

}  // namespace workshop
