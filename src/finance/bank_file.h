#pragma once
// The bank direct-debit file of a remittance: fixed-width records of 162
// characters (presenter, ordering party, one debit per bill, the ordering
// party's total, the general total), CR LF, in the 8-bit code page.

#include "platform/base/error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class TDM;

namespace finance {

struct Adeudo {
    QString serie;
    int factura = 0;
    int efecto = 0;
    QString codigoContable;  // the customer's, the debit's reference
    QString titular;         // the customer's legal name
    QString cuenta;          // "EEEE-OOOO-DC-NNNNNNNNNN"
    double importe = 0;
};

struct DatosRemesa {
    QString nif;
    QString empresa;
    QString entidad, oficina, dc, cuenta;  // the remittance's bank account
    QDate abono;
    QDate hoy;
    std::vector<Adeudo> adeudos;
};

// A remittance the format cannot carry; message() says why, bill by bill.
class RemesaNoExportable : public base::Error {
public:
    using base::Error::Error;
};

// The amount in cents as the 10 digits of the format; an amount that is
// negative or does not fit is refused.
QString ImporteCuaderno(double importe);
// The file's lines (without line ends).
QStringList LineasCuaderno19(const DatosRemesa& d);
// The remittance's data: the company, its bank account and every bill of
// the remittance in the portfolio's order, each with its customer found by
// the invoice's customer code. A bill that cannot be a debit (no invoice,
// no customer card, no valid bank account) refuses the whole remittance,
// naming each one.
DatosRemesa LeeRemesa(TDM& dm, const QString& remesa);
// Writes the lines to `fichero` through a temporary file renamed when it
// is complete: a failure leaves any file there as it was.
void EscribeFichero(const QString& fichero, const QStringList& lineas);

}  // namespace finance
