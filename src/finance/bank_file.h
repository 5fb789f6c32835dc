#pragma once
// The bank direct-debit file of a remittance: fixed-width records of 162
// characters (presenter, ordering party, one debit per bill, the ordering
// party's total, the general total), CR LF, in the 8-bit code page
// (Windows-1252).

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
// The file's lines (without line ends). Every value is made fit for the
// file before it is cut to its field: control characters and line breaks
// are blanks, what the code page cannot hold is replaced, so each record is
// 162 bytes of the code page.
QStringList LineasCuaderno19(const DatosRemesa& d);
// The remittance's data: the company, its bank account and every bill of
// the remittance in the portfolio's order, each with its customer found by
// the invoice's customer code. A bill that cannot be a debit (no invoice,
// no customer card, no bank account, an account or IBAN whose check digits
// are wrong) refuses the whole remittance, naming each one, as does a
// remittance account whose check digits are wrong.
DatosRemesa LeeRemesa(TDM& dm, const QString& remesa);
// Writes the lines to `fichero` in the code page through a temporary file
// renamed when it is complete: a failure leaves any file there as it was.
// Each record is checked as written: 162 bytes, no control character.
void EscribeFichero(const QString& fichero, const QStringList& lineas);

}  // namespace finance
