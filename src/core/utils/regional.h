#pragma once
// The regional format settings of the process: currency decimals, decimal
// separator and short date format, taken from the user's locale at start.

#include <QChar>
#include <QString>

namespace utils {

struct FormatoRegional {
    int decimalesMoneda = 2;
    QChar separadorDecimal = ',';
    QString formatoFechaCorta = "dd/MM/yyyy";  // Qt notation

    // The user's locale; a machine without one (the "C" locale) gets Spain's.
    static FormatoRegional delSistema();
};

const FormatoRegional& formatoRegional();
void setFormatoRegional(const FormatoRegional& formato);

}  // namespace utils
