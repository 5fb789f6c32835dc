/*
 * Reads amounts and tickets straight from LINEAS_FACTURAS by series and number, so the answers
 * come from the stored lines and not from what a filtered grid shows or a line still being typed.
 * No state is kept between calls: each reading function runs its own query on the connection it is
 * given, and TextoImporte only formats a number.
 */
#include "invoicing/invoice_rules.h"

#include "core/utils/money.h"
#include "core/utils/regional.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"

#include <QLocale>

namespace invoicing {

double BrutoFactura(db::Connection& c, const db::Value& serie, const db::Value& factura) {
    // The invoice's key leads the order: the engine sorts the invoice's lines
    // instead of walking every line on file by ID.
    db::Query q(c,
                "SELECT IMPORTE FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :S AND FACTURA = :F "
                "ORDER BY SERIE_FACTURA, FACTURA, ID");
    q.setParams({{"S", serie}, {"F", factura}});
    q.execute();
    // Rounding at every step keeps binary residue from piling up over a long invoice.
    double bruto = 0;
    while (q.next()) bruto = utils::Redondea(bruto + q.value(0).asDouble());
    q.close();
    return bruto;
}

double TotalTicket(db::Connection& c, const db::Value& serie, const db::Value& factura, int ticket,
                   const QString& tipoIva) {
    const double suma = c.scalar(
                             "SELECT COALESCE(SUM(IMPORTE), 0) FROM LINEAS_FACTURAS "
                             "WHERE SERIE_FACTURA = :S AND FACTURA = :F AND TICKET = :T",
                             {{"S", serie}, {"F", factura}, {"T", ticket}})
                            .asDouble();
    // One rounding, after the tax: lines that add up to 100 with a rate of 21 give 1.21 * 100 =
    // 121.
    return utils::Redondea((1 + utils::GetPorcentajeIVA(c, tipoIva) / 100) * suma);
}

int ExtremoTicket(db::Connection& c, const db::Value& serie, const db::Value& factura, bool mayor) {
    const QString sql = QString(
                            "SELECT COALESCE(%1(TICKET), 0) FROM LINEAS_FACTURAS "
                            "WHERE SERIE_FACTURA = :S AND FACTURA = :F")
                            .arg(mayor ? "MAX" : "MIN");
    return int(c.scalar(sql, {{"S", serie}, {"F", factura}}).asInt());
}

bool FacturaDeTicket(db::Connection& c, int ticket, QString& serie, int& numero) {
    db::Query q(c, "SELECT FIRST 1 SERIE_FACTURA, FACTURA FROM LINEAS_FACTURAS WHERE TICKET = :T");
    q.setParam("T", ticket);
    q.execute();
    const bool hay = q.next();
    // Without a match, serie and numero keep what the caller put in them.
    if (hay) {
        serie = q.value(0).asString();
        numero = int(q.value(1).asInt());
    }
    q.close();
    return hay;
}

QString TextoImporte(double importe) {
    const utils::FormatoRegional& f = utils::formatoRegional();
    QLocale l(QLocale::Spanish, QLocale::Spain);
    QString t = l.toString(importe, 'f', f.decimalesMoneda);
    // Both separators change places, so the dot waits behind a placeholder: with '.' for decimals,
    // 12.345,50 becomes 12,345.50. Replaced directly, both marks would end up the same.
    if (f.separadorDecimal != ',') {
        t.replace('.', QChar(0x1));
        t.replace(',', f.separadorDecimal);
        t.replace(QChar(0x1), ',');
    }
    return t;
}

}  // namespace invoicing
