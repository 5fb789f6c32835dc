#pragma once
// What the invoice window reads of the stored invoice, whatever its lines
// dataset shows: the gross over every line, the tickets inside it.

#include "platform/db/value.h"

#include <QString>

namespace db {
class Connection;
}

namespace invoicing {

// The sum of IMPORTE over every line of the invoice, rounded after each line.
double BrutoFactura(db::Connection& c, const db::Value& serie, const db::Value& factura);
// The ticket's lines' amount with the VAT of `tipoIva` added (no surcharge).
double TotalTicket(db::Connection& c, const db::Value& serie, const db::Value& factura, int ticket,
                   const QString& tipoIva);
// The highest (or lowest) ticket of the invoice's lines; 0 when none has one.
int ExtremoTicket(db::Connection& c, const db::Value& serie, const db::Value& factura, bool mayor);
// The invoice of the first line that carries the ticket; false when none does.
bool FacturaDeTicket(db::Connection& c, int ticket, QString& serie, int& numero);

// An amount as the windows show it: thousands grouped, the currency's decimals.
QString TextoImporte(double importe);

}  // namespace invoicing
