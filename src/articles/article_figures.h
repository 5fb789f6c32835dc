#pragma once
// What the article card and the quick entry compute from an article and
// the documents that name it, without a window: the selling prices from
// the cost and its margins, the prices with VAT, the units pending in
// documents, the history of the article per kind of document, the serial
// mismatch, the default supplier and the names its stored files take.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace articles {

// The four selling prices, each with its margin column and its column with VAT.
struct ParPrecio {
    const char* margen;
    const char* precio;
    const char* conIva;
};
inline constexpr ParPrecio kParesPrecio[] = {
    {"BENEFICIO_PVP", "PRECIO", "PRECIO_CON_IVA"},
    {"BENEFICIO_PVM", "PRECIO_GARANTIA", "PRECIO_GARANTIA_IVA"},
    {"BENEFICIO_PVD", "PRECIO_DISTRIBUIDOR", "PRECIO_DISTRIBUIDOR_IVA"},
    {"BENEFICIO_PC", "PRECIO_CAMBIO", "PRECIO_CAMBIO_IVA"},
};

// With the price calculation on and the article being edited: each price
// from the cost and its margin, then the prices with VAT. False when
// nothing was computed.
bool PreciosDesdeCoste(db::Dataset& art, db::Connection& conn);
// The price-with-VAT column of `precio` (PRECIO, PRECIO_GARANTIA...; the
// recycling edit gives PRECIO) from it and the percent of the article's VAT
// type (0 for a type that does not exist). Nothing while browsing.
void PrecioConIva(db::Dataset& art, db::Connection& conn, const QString& precio);
// A price typed with VAT (PRECIO_CON_IVA...): its price without VAT from it,
// both rounded as the card rounds. False for another column, or browsing.
bool PrecioSinIva(db::Dataset& art, db::Connection& conn, const QString& conIva);

// Units of the article still to serve (customer orders and repairs
// reserving it) and still to receive (purchase orders).
double PendientesServir(db::Connection& conn, const QString& codigo);
double PendientesRecibir(db::Connection& conn, const QString& codigo);
// "Calcular": units in delivery notes not invoiced yet, and in repairs not
// delivered; empty text when there are none.
QString UnidadesAlbaranesSinFacturar(db::Connection& conn, const QString& codigo);
QString UnidadesReparacionesAbiertas(db::Connection& conn, const QString& codigo);
// The statements of the pending documents' list, with :CODIGO.
QString SentenciaPendientesRecibir();
QString SentenciaPendientesServir();

// The kinds of document of the history page, in the order of its tabs.
enum class Historial { Reparaciones, AlbaranesVenta, FacturasVenta, AlbaranesCompra, FacturasCompra };
QStringList TitulosHistorial();
// SERIE, NUMERO, FECHA, CODIGO_RECAMBIO, UNIDADES of the article's lines in
// that kind of document, with :CODIGO_ARTICULO.
QString SentenciaHistorial(Historial h);

// The article's stock (as a whole number) less its serial rows; `valido`
// false when the article is not serial-numbered or a dataset is closed.
int DesfaseSeries(db::Dataset& art, db::Dataset& series, bool& valido);

// Makes `proveedor` the only default supplier of the article, row by row
// through the dataset.
void AsignaProveedorDefecto(db::Dataset& artProv, const QString& proveedor);

// The article code without the characters a file name cannot hold.
QString CodigoParaFichero(const QString& codigo);

// The number of the default supplier's order not sent yet; 0 when there
// is no default supplier or no such order.
int PedidoAbiertoProveedor(db::Connection& conn, const QString& codigo);

}  // namespace articles
