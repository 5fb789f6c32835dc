/*
 * Finds an article and copies it into an order line. The search by code reads the table first and
 * opens the lookup window only when that gives nothing, while the search by description goes
 * straight to the window. Both end in one shared step, which compares the line's units with the
 * warehouse stock and then either fills the line or shows the no-stock message. The price type of
 * a customer is worked out apart and handed in by the caller.
 */
#include "workshop/editing/articulos_linea.h"

#include "common/parametros.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <optional>

namespace workshop {

namespace {

constexpr double kStockIlimitado = 999999;

struct Articulo {
    QString codigo, descripcion;
    db::Value precio, precioGarantia, precioDistribuidor, coste, series;
};

// Takes the first row by article code, so a barcode shared by two articles gives the one whose
// code sorts first.
std::optional<Articulo> leeArticulo(db::Connection& c, const QString& columna, const QString& valor) {
    // `columna` is one of the two fixed names below, never outside text.
    db::Query q(c, QString("SELECT FIRST 1 CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, PRECIO_GARANTIA, "
                           "PRECIO_DISTRIBUIDOR, COSTE, SERIES FROM ARTICULOS WHERE %1 = :VALOR "
                           "ORDER BY CODIGO_ARTICULO")
                       .arg(columna));
    q.setParam("VALOR", valor);
    q.execute();
    if (!q.next())
        return std::nullopt;
    const db::Row r = q.row();
    // The indexes follow the SELECT list and the member order of Articulo: a column added to one
    // has to go in the same place in the others.
    return Articulo{r[0].asString(), r[1].asString(), r[2], r[3], r[4], r[5], r[6]};
}

// Lets one loading routine serve datasets with different columns: a field the line lacks is passed
// over.
void ponSiExiste(db::Dataset& linea, const char* campo, const db::Value& v) {
    if (db::Field* f = linea.findField(campo))
        f->setValue(v);
}

void cargaArticulo(db::Connection& c, const Articulo& a, db::Dataset& linea, int tipo) {
    linea["CODIGO_RECAMBIO"].setAsString(a.codigo);
    linea["DESCRIPCION"].setAsString(a.descripcion);
    // Type 2 or 3 with a null price in the article matches no branch, and the line keeps the price
    // it had.
    if (db::Field* precio = linea.findField("PRECIO")) {
        if (tipo == 1)
            precio->setValue(a.precio);
        else if (tipo == 2 && !a.precioGarantia.isNull())
            precio->setValue(a.precioGarantia);
        else if (tipo == 3 && !a.precioDistribuidor.isNull())
            precio->setValue(a.precioDistribuidor);
    }
    ponSiExiste(linea, "COSTE", a.coste);
    ponSiExiste(linea, "PRECIO_GARANTIA", a.precioGarantia);
    ponSiExiste(linea, "SERIES", a.series);
    db::Field* nserie = linea.findField("NSERIE");
    if (!nserie || !a.series.asBool())
        return;
    // A serial number stands for one piece, so 3 units typed become 1 here.
    linea["UNIDADES"].setAsDouble(1);
    db::Query q(c, "SELECT FIRST 1 SERIE, SERIE_FACTURA, NUMERO_FACTURA FROM ARTICULOS_SERIES "
                   "WHERE CODIGO_ARTICULO = :CODIGO ORDER BY SERIE");
    q.setParam("CODIGO", a.codigo);
    q.execute();
    if (!q.next()) {
        nserie->setAsString(kMarcaSinStock);
        return;
    }
    const db::Row s = q.row();
    nserie->setValue(s[0]);
    ponSiExiste(linea, "SERIE_ULTIMA_FACTURA", s[1]);
    ponSiExiste(linea, "NUMERO_ULTIMA_FACTURA", s[2]);
}

// The article found (or picked) goes into the line when the stock allows it.
bool carga(TDM& dm, const std::optional<Articulo>& a, const QString& almacen, db::Dataset& linea, int tipo,
           bool permiteSinStock) {
    if (!a)
        return true;
    const db::Field* u = linea.findField("UNIDADES");
    // Missing or null units count as 0, which passes the comparison below even with a stock of 0.
    // With 2 in stock, 2 units load the article and 3 bring the message.
    const double unidades = u && !u->isNull() ? u->asDouble() : 0;
    const double stock = dm.HayStockRecambio(almacen, a->codigo);
    if (unidades <= stock || permiteSinStock || Parametros.StockNegativo)
        cargaArticulo(dm.DatabaseMAESTROS, *a, linea, tipo);
    else
        ui::Messages::information(QString::fromUtf8(kSinStockArticulo));
    return stock > 0;
}

std::optional<Articulo> eligeArticulo(TDM& dm, const QString& indice, const QString& texto) {
    QString clave;
    // Only the answer 1 with a non-blank key counts as a pick. The key is then read back from the
    // table as an article code, whichever index the window searched.
    if (!dm.Hooks.Localiza || dm.Hooks.Localiza("ARTICULOS", indice, texto, clave) != 1 || clave.trimmed().isEmpty())
        return std::nullopt;
    return leeArticulo(dm.DatabaseMAESTROS, "CODIGO_ARTICULO", clave.trimmed());
}

}  // namespace

int BuscaTipoPrecio(db::Connection& conn, const QString& cliente) {
    db::Query q(conn, "SELECT DISTRIBUIDOR, ES_GARANTIA FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", cliente);
    q.execute();
    if (!q.next())
        return 1;
    // Distributor is tested first, so a customer with both marks gets 3, not 2.
    if (q.value(0).asBool())
        return 3;
    return q.value(1).asBool() ? 2 : 1;
}

bool BuscaRecambios(TDM& dm, const QString& almacen, db::Dataset& linea, int tipoPrecio, bool permiteSinStock,
                    bool codigoBarras) {
    const QString codigo = linea["CODIGO_RECAMBIO"].asString().trimmed();
    std::optional<Articulo> a;
    if (!codigo.isEmpty())
        a = leeArticulo(dm.DatabaseMAESTROS, codigoBarras ? "CODIGO_BARRAS" : "CODIGO_ARTICULO", codigo);
    // Also reached with an empty code: the window then opens with no text to search for.
    if (!a)
        a = eligeArticulo(dm, codigoBarras ? "IDX_ARTICULOS_COD_BARRAS" : QString(), codigo);
    return carga(dm, a, almacen, linea, tipoPrecio, permiteSinStock);
}

bool BuscaRecambiosporDescripcion(TDM& dm, const QString& almacen, db::Dataset& linea, int tipoPrecio,
                                  bool permiteSinStock) {
    const auto a = eligeArticulo(dm, "IDX_ARTICULOS_DESCRIPCION", linea["DESCRIPCION"].asString());
    return carga(dm, a, almacen, linea, tipoPrecio, permiteSinStock);
}

}  // namespace workshop
