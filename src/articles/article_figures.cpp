/*
 * Works out an article's prices, its pending units and the statements of its document history. The
 * price functions write straight into the dataset they are given and only while it is being
 * edited; posting is left to the caller. They all walk kParesPrecio, so the margin, price and
 * price with VAT of one row stay together. The unit figures come from aggregate queries on the
 * given connection, while the Sentencia functions only return SQL text whose parameter the caller
 * must bind.
 */
#include "articles/article_figures.h"

#include "common/parameters.h"
#include "core/utils/money.h"
#include "core/utils/processes.h"
#include "core/utils/tax.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"

namespace articles {

namespace {

// For sums that go into arithmetic. textoSuma is the counterpart for sums that are shown, where no
// rows and zero must look different.
double sumaDe(db::Connection& conn, const QString& sql, const QString& codigo) {
    return db::Query::scalar(conn, sql, {{"CODIGO", codigo}}).asDouble();
}

// SUM gives NULL when no row matches, and that becomes empty text; matching rows that add up to
// zero still show as 0.
QString textoSuma(const db::Value& v) {
    if (v.isNull()) return {};
    return QString::number(v.asDouble());
}

}  // namespace

bool PreciosDesdeCoste(db::Dataset& art, db::Connection& conn) {
    if (!art.isEditing() || !Parametros.CalculoBeneficio) return false;
    const double coste = art["COSTE"].asDouble();
    // With a cost of 10 and a factor of 1.25, the price stored is 12.5 after Redondea.
    for (const ParPrecio& p : kParesPrecio)
        art[p.precio].setAsMoney(utils::Redondea(
            coste * utils::CalculaFactorBeneficio(art[p.margen].asDouble(), Parametros.CalculoBeneficioInverso)));
    // A second pass, because PrecioConIva reads the price back from the dataset: VAT goes on the
    // price as stored, so the prices must be written first.
    for (const ParPrecio& p : kParesPrecio) PrecioConIva(art, conn, p.precio);
    return true;
}

// A column found in no row of kParesPrecio falls through the loop and changes nothing.
void PrecioConIva(db::Dataset& art, db::Connection& conn, const QString& precio) {
    if (!art.isEditing()) return;
    QString columna = precio;
    // RECICLAJE is in no row of kParesPrecio, so without this an edit of it would leave
    // PRECIO_CON_IVA as it was.
    if (columna == QLatin1String("RECICLAJE")) columna = QStringLiteral("PRECIO");
    for (const ParPrecio& p : kParesPrecio) {
        if (columna != QLatin1String(p.precio)) continue;
        const double iva = utils::GetPorcentajeIVA(conn, art["TIPO_IVA"].asString());
        // At 21 percent, a price of 100 gives 1.21 * 100 = 121.
        art[p.conIva].setAsMoney(utils::Redondea((1 + iva / 100) * art[p.precio].asDouble()));
        return;
    }
}

bool PrecioSinIva(db::Dataset& art, db::Connection& conn, const QString& conIva) {
    if (!art.isEditing()) return false;
    for (const ParPrecio& p : kParesPrecio) {
        if (conIva != QLatin1String(p.conIva)) continue;
        const double iva = utils::GetPorcentajeIVA(conn, art["TIPO_IVA"].asString());
        // The typed amount is rounded and written back first, so the price is derived from the
        // same figure the column keeps. At 21 percent, 121 gives 121 / 1.21 = 100.
        const double conImpuesto = utils::Redondea(art[p.conIva].asDouble());
        art[p.conIva].setAsMoney(conImpuesto);
        art[p.precio].setAsMoney(utils::Redondea(conImpuesto / (1 + iva / 100)));
        return true;
    }
    return false;
}

double PendientesServir(db::Connection& conn, const QString& codigo) {
    // The filter works line by line: one with 5 ordered and 7 served is left out instead of taking
    // 2 from another line's pending units. COALESCE is needed because a null in the subtraction
    // would make it null and lose the line.
    const double pedidos =
        sumaDe(conn,
               "SELECT SUM(COALESCE(UNIDADES, 0) - COALESCE(UNIDADES_SERVIDAS, 0)) FROM LINEAS_PEDIDOS "
               "WHERE CODIGO_RECAMBIO = :CODIGO AND COALESCE(UNIDADES, 0) - COALESCE(UNIDADES_SERVIDAS, 0) > 0",
               codigo);
    // A null PROCESO is read as 0, since in SQL a comparison of null with <> is not true and would
    // drop the repair.
    const double reparaciones = sumaDe(conn,
                                       QStringLiteral("SELECT SUM(L.UNIDADES) FROM LINEAS_REPARACION L "
                                                      "JOIN REPARACIONES R ON R.NUMERO = L.NUMERO "
                                                      "WHERE L.CODIGO_RECAMBIO = :CODIGO AND L.DESCONTAR = 'R' "
                                                      "AND COALESCE(R.PROCESO, 0) <> %1")
                                           .arg(utils::Entregadas),
                                       codigo);
    return pedidos + reparaciones;
}

// Received and cancelled units both lower what is pending: 10 ordered, 4 received and 1 cancelled
// leave 5. A line at zero or below is left out, so it never offsets another.
double PendientesRecibir(db::Connection& conn, const QString& codigo) {
    return sumaDe(conn,
                  "SELECT SUM(COALESCE(UNIDADES, 0) - COALESCE(RECIBIDAS, 0) - COALESCE(UDES_CANCELADAS, 0)) "
                  "FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = :CODIGO "
                  "AND COALESCE(UNIDADES, 0) - COALESCE(RECIBIDAS, 0) - COALESCE(UDES_CANCELADAS, 0) > 0",
                  codigo);
}

// IS NOT TRUE takes a null FACTURADA as not invoiced, where = FALSE would skip it.
QString UnidadesAlbaranesSinFacturar(db::Connection& conn, const QString& codigo) {
    return textoSuma(db::Query::scalar(conn,
                                       "SELECT SUM(L.UNIDADES) FROM LINEAS_ALBARANES L "
                                       "JOIN CABECERAS_ALBARANES C ON C.ALBARAN = L.ALBARAN "
                                       "WHERE L.CODIGO_RECAMBIO = :CODIGO AND C.FACTURADA IS NOT TRUE",
                                       {{"CODIGO", codigo}}));
}

// Counts repair lines whatever their DESCONTAR, so it can be higher than the repair part of
// PendientesServir.
QString UnidadesReparacionesAbiertas(db::Connection& conn, const QString& codigo) {
    return textoSuma(
        db::Query::scalar(conn,
                          QStringLiteral("SELECT SUM(L.UNIDADES) FROM LINEAS_REPARACION L "
                                         "JOIN REPARACIONES R ON R.NUMERO = L.NUMERO "
                                         "WHERE L.CODIGO_RECAMBIO = :CODIGO AND COALESCE(R.PROCESO, 0) <> %1")
                              .arg(utils::Entregadas),
                          {{"CODIGO", codigo}}));
}

// The line filter is the one of PendientesRecibir; change both together or the list and the total
// will disagree.
QString SentenciaPendientesRecibir() {
    return "SELECT C.NUMERO, C.FECHA, C.NOMBRE, "
           "COALESCE(L.UNIDADES, 0) - COALESCE(L.RECIBIDAS, 0) - COALESCE(L.UDES_CANCELADAS, 0) AS PENDIENTES "
           "FROM CABECERA_PEDIDO_MATERIAL C JOIN LINEAS_PEDIDOS_MAT L ON L.NUMERO = C.NUMERO "
           "WHERE L.CODIGO_RECAMBIO = :CODIGO "
           "AND COALESCE(L.UNIDADES, 0) - COALESCE(L.RECIBIDAS, 0) - COALESCE(L.UDES_CANCELADAS, 0) > 0 "
           "ORDER BY L.CODIGO_RECAMBIO, C.NUMERO";
}

// UNION ALL keeps rows that happen to be identical, which UNION would merge. The column names come
// from the first SELECT, and both literals are cast to the same ten characters so that DOCUMENTO
// has one type. :CODIGO stands in both halves and needs the same value in each.
QString SentenciaPendientesServir() {
    return QStringLiteral(
        "SELECT CAST('Reparación' AS VARCHAR(10)) AS DOCUMENTO, R.NUMERO, R.F_ENTRADA AS FECHA, R.NOMBRE, "
        "L.UNIDADES AS PENDIENTES FROM REPARACIONES R JOIN LINEAS_REPARACION L ON L.NUMERO = R.NUMERO "
        "WHERE L.CODIGO_RECAMBIO = :CODIGO AND L.DESCONTAR = 'R' AND L.UNIDADES > 0 "
        "UNION ALL "
        "SELECT CAST('Pedido    ' AS VARCHAR(10)), C.PEDIDO, C.FECHA, C.NOMBRE, "
        "COALESCE(L.UNIDADES, 0) - COALESCE(L.UNIDADES_SERVIDAS, 0) "
        "FROM CABECERAS_PEDIDOS C JOIN LINEAS_PEDIDOS L ON L.PEDIDO = C.PEDIDO "
        "WHERE L.CODIGO_RECAMBIO = :CODIGO AND C.COMPLETO IS NOT TRUE "
        "AND COALESCE(L.UNIDADES, 0) - COALESCE(L.UNIDADES_SERVIDAS, 0) > 0");
}

// Same order as the enumerators of Historial; a new kind needs a title here and a case in
// SentenciaHistorial.
QStringList TitulosHistorial() {
    return {"Reparaciones", "Albaranes Venta", "Facturas Venta", "Albaranes Compra", "Facturas Compra"};
}

// Kinds without a series supply an empty SERIE, which keeps the five columns alike. The invoice
// kinds group by document, so an article on two lines of one invoice with 2 and 3 units gives one
// row of 5; the others give one row per line.
QString SentenciaHistorial(Historial h) {
    switch (h) {
    case Historial::Reparaciones:
        return "SELECT CAST('' AS VARCHAR(2)) AS SERIE, R.NUMERO, R.F_REPARACION AS FECHA, L.CODIGO_RECAMBIO, "
               "L.UNIDADES FROM LINEAS_REPARACION L JOIN REPARACIONES R ON R.NUMERO = L.NUMERO "
               "WHERE L.CODIGO_RECAMBIO = :CODIGO_ARTICULO ORDER BY L.CODIGO_RECAMBIO, R.NUMERO";
    case Historial::AlbaranesVenta:
        return "SELECT CAST('' AS VARCHAR(2)) AS SERIE, C.ALBARAN AS NUMERO, C.FECHA, L.CODIGO_RECAMBIO, "
               "L.UNIDADES FROM LINEAS_ALBARANES L JOIN CABECERAS_ALBARANES C ON C.ALBARAN = L.ALBARAN "
               "WHERE L.CODIGO_RECAMBIO = :CODIGO_ARTICULO ORDER BY C.ALBARAN";
    case Historial::FacturasVenta:
        return "SELECT C.SERIE_FACTURA AS SERIE, C.FACTURA AS NUMERO, C.FECHA, L.CODIGO_RECAMBIO, "
               "SUM(L.UNIDADES) AS UNIDADES FROM LINEAS_FACTURAS L JOIN CABECERAS_FACTURAS C "
               "ON C.SERIE_FACTURA = L.SERIE_FACTURA AND C.FACTURA = L.FACTURA "
               "WHERE L.CODIGO_RECAMBIO = :CODIGO_ARTICULO "
               "GROUP BY C.SERIE_FACTURA, C.FACTURA, C.FECHA, L.CODIGO_RECAMBIO ORDER BY C.SERIE_FACTURA, C.FACTURA";
    case Historial::AlbaranesCompra:
        return "SELECT CAST('' AS VARCHAR(2)) AS SERIE, L.ALBARAN AS NUMERO, C.FECHA, L.CODIGO_RECAMBIO, "
               "L.UNIDADES FROM LINEAS_ALBARANES_ENTRADA L "
               "JOIN CABECERAS_ALBARANES_ENTRADA C ON C.NUMERO = L.ALBARAN "
               "WHERE L.CODIGO_RECAMBIO = :CODIGO_ARTICULO ORDER BY L.ALBARAN";
    case Historial::FacturasCompra:
        return "SELECT C.SERIE, L.FACTURA AS NUMERO, C.FECHA, L.CODIGO_RECAMBIO, SUM(L.UNIDADES) AS UNIDADES "
               "FROM LINEAS_FACTURAS_PRO L JOIN FACTURAS_PROVEEDORES C "
               "ON C.SERIE = L.SERIE AND C.NUMERO = L.FACTURA WHERE L.CODIGO_RECAMBIO = :CODIGO_ARTICULO "
               "GROUP BY C.SERIE, L.FACTURA, C.FECHA, L.CODIGO_RECAMBIO ORDER BY C.SERIE, L.FACTURA";
    }
    return {};
}

int DesfaseSeries(db::Dataset& art, db::Dataset& series, bool& valido) {
    // The tests run left to right, so SERIES is read only from an open dataset that has a row.
    valido = art.isActive() && series.isActive() && !art.isEmpty() && art["SERIES"].asBool();
    if (!valido) return 0;
    // The cast drops the decimals: a stock of 5.9 with 3 serial rows gives 2, and a negative
    // result means more serials than stock. It counts the rows of `series` as it stands, so the
    // caller must have it limited to this article.
    return int(qint64(art["STOCK"].asDouble())) - series.recordCount();
}

// If no row has `proveedor`, every row ends up false and the article is left without a default.
void AsignaProveedorDefecto(db::Dataset& artProv, const QString& proveedor) {
    if (!artProv.isActive()) return;
    // Posts an edit in course before the loop starts moving through the rows.
    if (artProv.isEditing()) artProv.post();
    for (artProv.first(); !artProv.eof(); artProv.next()) {
        const bool defecto = artProv["PROVEEDOR"].asString() == proveedor;
        // Rows that already hold the right value are not written again. A null is written even
        // when false is wanted, so each row ends with a definite value.
        if (artProv["DEFECTO"].asBool() == defecto && !artProv["DEFECTO"].isNull()) continue;
        artProv.edit();
        artProv["DEFECTO"].setAsBool(defecto);
        artProv.post();
    }
    // The loop ends past the last row; this puts the cursor on the chosen supplier.
    artProv.locate("PROVEEDOR", {db::Value(proveedor)});
}

QString CodigoParaFichero(const QString& codigo) {
    QString s = codigo;
    // Each pass removes all occurrences of one character: AB/12*3 becomes AB123.
    for (const QChar c : QStringLiteral("/\\:*?\"<>|")) s.remove(c);
    return s;
}

int PedidoAbiertoProveedor(db::Connection& conn, const QString& codigo) {
    const db::Value proveedor = db::Query::scalar(
        conn, "SELECT FIRST 1 PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE CODIGO = :CODIGO AND DEFECTO IS TRUE",
        {{"CODIGO", codigo}});
    if (proveedor.isNull()) return 0;
    // The orders' NOMBRE is matched against the supplier's PROVEEDOR value. With several orders
    // not sent, the descending order picks the highest NUMERO.
    return int(db::Query::scalar(conn,
                                 "SELECT FIRST 1 NUMERO FROM CABECERA_PEDIDO_MATERIAL "
                                 "WHERE EMITIDO IS NOT TRUE AND NOMBRE = :NOMBRE ORDER BY NUMERO DESC",
                                 {{"NOMBRE", proveedor}})
                   .asInt());
}

}  // namespace articles
