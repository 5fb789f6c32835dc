/*
 * Keeps one process-wide set of regional settings, read from the system at the first request and
 * replaceable as a whole afterwards.
 */
#include "core/utils/regional.h"

#include <QLocale>

#include <clocale>
#include <climits>

namespace utils {

FormatoRegional FormatoRegional::delSistema() {
    FormatoRegional f;
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::Spanish, QLocale::Spain);
    f.separadorDecimal = locale.decimalPoint().isEmpty() ? QChar(',') : locale.decimalPoint().at(0);
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // The system's short dates keep two-digit days and months.
    if (!date.contains("dd")) date.replace("d", "dd");
    // The test keeps an existing "MM" from being doubled: "d/M/yy" becomes "dd/MM/yy", while
    // "dd/MM/yyyy" stays as it is.
    if (!date.contains("MM")) date.replace("M", "MM");
    f.formatoFechaCorta = date;
    std::setlocale(LC_MONETARY, "");
    // CHAR_MAX is the C library's mark for "not specified"; the default of 2 decimals then stays.
    if (const lconv* lc = std::localeconv(); lc && lc->frac_digits != CHAR_MAX) f.decimalesMoneda = lc->frac_digits;
    return f;
}

namespace {
FormatoRegional& actual() {
    static FormatoRegional f = FormatoRegional::delSistema();
    return f;
}
}  // namespace

const FormatoRegional& formatoRegional() { return actual(); }
void setFormatoRegional(const FormatoRegional& formato) { actual() = formato; }

}  // namespace utils
