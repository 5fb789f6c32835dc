#pragma once
// The stock recalculation, reset and valuation jobs behind the tool
// windows. Each runs in one transaction of its own on the connection
// (whatever else the connection holds open is left alone) and commits only
// at its end: an error or a stop (JobParado) leaves every figure as it was.
// The work is done by whole-table statements, stage by stage, reported to
// `avance` with the texts the windows show.

#include "stock/progress.h"

#include <QDate>
#include <QStringList>

namespace db {
class Connection;
}

namespace stock {

// Every article's STOCK becomes the sum of its warehouse rows, 0 without any.
void RecalculaStockTotal(db::Connection& c, const Avance& avance = {});

// Every article's and every warehouse row's STOCK becomes 0.
struct StocksInicializados {
    qint64 principal = 0;  // articles changed
    qint64 almacenes = 0;  // warehouse rows changed
};
StocksInicializados InicializaStocks(db::Connection& c, const Avance& avance = {});

// The eight stages of the recount, in order, as the window lists them.
const QStringList& EtapasPendientes();
// Reserved, on-order and sold units of every article counted again from
// the documents; each stage starts with its text of EtapasPendientes().
void RecalculaPendientes(db::Connection& c, const Avance& avance = {});

// The monthly stock figures of the year of `hoy` in ARTICULOS_INVENTARIO
// rebuilt, the articles' average cost of that year, and the date of the
// last inventory (ULTIMOINVENTARIO, also set in Parametros) made `hoy`.
// `decimales`: the rounding of the average cost.
void RecalculaInventario(db::Connection& c, const QDate& hoy, int decimales, const Avance& avance = {});

// The jobs' whole-table statements (the benchmark runs them again on the
// engine's own API). The inventory's take :DESDE and :HASTA (the year), the
// average cost also :DECIMALES; the movements give article, month, units.
namespace sentencias {
extern const char* const kStockTotal;
extern const char* const kRecuentoPendientes;
extern const char* const kCosteMedio;
extern const char* const kMovimientosCompras;
extern const char* const kMovimientosAlbaranes;
extern const char* const kMovimientosFacturas;
}  // namespace sentencias

}  // namespace stock
