/*
 * Checks the text rules for identifiers, bank accounts, dates and serial numbers, mostly as tables
 * of input and expected result. The helpers are plain functions, except that the date ones read a
 * regional format shared by the whole process; tests that change it save the old format and put it
 * back. Input that fails a check gives false or empty text in the validators, while the formatting
 * helpers throw.
 */
#include "core/utils/error.h"
#include "core/utils/identifiers.h"
#include "platform/base/dates.h"
#include "core/utils/regional.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// The letter comes from the number modulo 23: 12345678 leaves 14, which is Z, and 23 leaves 0,
// which is T, the same as for all zeros. Dots are ignored, and a letter already typed at the end
// is accepted when it is the right one.
TEST(CalculaLetraNIF, CheckLetterOrNothing) {
    const std::pair<QString, QString> cases[] = {
        {"12.345.678", "-Z"}, {"12345678", "-Z"}, {"00000000", "-T"},  {"X7654321", ""}, {"", ""},
        {"1234567A", ""},     {"23", "-T"},       {"12345678Z", "-Z"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utils::CalculaLetraNIF(in), out) << in.toStdString();
}

// The domain needs at least two labels. Digits are barred only at the start of a label, so e5
// passes as the last one and 1taller does not; blanks are allowed only inside a quoted local part.
TEST(ValidaEmail, AddressSyntax) {
    const std::pair<const char*, bool> cases[] = {
        {"juan.perez@taller.es", true},
        {"juan@taller", false},      // one label only
        {"juan@1taller.es", false},  // label starting with a digit
        {"juan@taller-.es", false},  // label ending with a hyphen
        {"juan@ta--ller.es", true},
        {"\"juan perez\"@taller.es", true},  // quoted local part with a blank
        {"\"a\\\"b\"@taller.es", true},      // escaped quote
        {"juan..perez@taller.es", false},
        {"juan@taller.es.", false},
        {"@taller.es", false},
        {"juan perez@taller.es", false},
        {"", false},
        {"juan@taller.e5", true},
    };
    for (const auto& [in, ok] : cases) EXPECT_EQ(utils::ValidaEmail(QString::fromUtf8(in)), ok) << in;
}

// Brackets, blanks and hyphens are ignored; what remains must be exactly nine digits.
TEST(ValidaTelefono, NineDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"(91) 876-54-32", true}, {"918765432", true},  {"91876543", false},
        {"9187654321", false},    {"91876543a", false}, {"", false},
    };
    for (const auto& [in, ok] : cases) EXPECT_EQ(utils::ValidaTelefono(in), ok) << in;
}

// The account's and the IBAN's check digits, one implementation for the bank
// file's checks and for the account read out of an IBAN.
TEST(CuentasBancarias, CheckDigits) {
    // Each check digit is 11 minus a weighted sum modulo 11. For 2100-0418 the sum is 95,
    // remainder 7, digit 4; for 0200051332 it is 105, remainder 6, digit 5, hence 45.
    const struct {
        const char* cuenta;
        bool valida;
    } cuentas[] = {
        {"2100-0418-45-0200051332", true},  {"0049-1500-05-1234567892", true},
        {"2100-0418-55-0200051332", false},  // first digit (bank and branch)
        {"2100-0418-44-0200051332", false},  // second digit (number)
        {"2100-0418-45-020005133", false},  {"2100-0418-45-02000513X2", false},
        {"0000-0000-00-0000000000", true},  // both halves weigh 0: digit 0
    };
    for (const auto& c : cuentas) EXPECT_EQ(utils::CuentaValida(c.cuenta), c.valida) << c.cuenta;
    EXPECT_TRUE(utils::DigitosControlCuenta("2100", "0418", "45", "0200051332"));
    // A bank or branch that lost its leading zero is refused, not padded.
    EXPECT_FALSE(utils::DigitosControlCuenta("2100", "418", "45", "0200051332"));

    // The IBAN's own digits and the account's are separate checks, so an IBAN can be valid and
    // still yield no account. Blanks and lower case are accepted. The twenty digits after ES91 are
    // split 4-4-2-10.
    const struct {
        const char* iban;
        bool valido;
        const char* cuenta;  // what CuentaDesdeIBAN reads out of it
    } ibans[] = {
        {"ES91 2100 0418 4502 0005 1332", true, "2100-0418-45-0200051332"},
        {"es9121000418450200051332", true, "2100-0418-45-0200051332"},
        {"ES81 2100 0418 4502 0005 1332", false, ""},  // IBAN digits
        {"ES53 2100 0418 5502 0005 1332", true, ""},   // IBAN right, account digits wrong
        {"GB82 WEST 1234 5698 7654 32", true, ""},     // not Spanish
        {"DE89 3704 0044 0532 0130 00", true, ""},
        {"DE88 3704 0044 0532 0130 00", false, ""},
        {"ES91 2100", false, ""},
        {"9121 0004 1845 0200 0513 32", false, ""},
    };
    for (const auto& i : ibans) {
        EXPECT_EQ(utils::IbanValido(i.iban), i.valido) << i.iban;
        EXPECT_EQ(utils::CuentaDesdeIBAN(i.iban), QString(i.cuenta)) << i.iban;
    }
}

TEST(Fechas, MaskAndSqlTextFollowTheShortDateFormat) {
    // The format is global, so it is restored before the test ends; otherwise later tests would
    // read dates with the wrong pattern.
    const auto saved = utils::formatoRegional();
    auto f = saved;
    f.formatoFechaCorta = "dd/MM/yyyy";
    utils::setFormatoRegional(f);
    EXPECT_EQ(utils::GetMascaraFecha(), "!99/99/0000;1;_");
    // Day and month change places and the year keeps the width it was typed with. Impossible dates
    // throw, so none reaches a statement.
    EXPECT_EQ(utils::FormateaFechaSQL("25/12/2024"), "12/25/2024");
    EXPECT_THROW(utils::FormateaFechaSQL("31/02/2024"), utils::Error);
    EXPECT_THROW(utils::FormateaFechaSQL("mañana"), utils::Error);

    f.formatoFechaCorta = "dd/MM/yy";
    utils::setFormatoRegional(f);
    EXPECT_EQ(utils::GetMascaraFecha(), "!99/99/00;1;_");
    EXPECT_EQ(utils::FormateaFechaSQL("05/03/24"), "03/05/24");
    EXPECT_EQ(utils::LeeFechaCorta("05/03/24"), QDate(2024, 3, 5));
    EXPECT_EQ(utils::LeeFechaCorta("05/03/87"), QDate(1987, 3, 5));
    utils::setFormatoRegional(saved);

    EXPECT_EQ(utils::GetMes(QDate(2024, 11, 3)), 11);
}

// Two-digit years are the hundred years around today, in every format that
// writes them; four-digit years stay as typed.
TEST(Fechas, TwoDigitYearsAreTheYearsAroundToday) {
    // Today is passed in, which keeps the results the same on any day. For 2026 the window runs
    // from 1976 to 2075, so 75 and 76 fall a century apart.
    const QDate hoy(2026, 12, 17);
    struct Caso {
        const char* texto;
        const char* formato;
        QDate fecha;
    };
    // The century is settled before the date is checked: 29/02/00 is valid because 2000 was a leap
    // year, and 29/02/01 gives a null date.
    const Caso casos[] = {
        {"17/12/26", "dd/MM/yy", QDate(2026, 12, 17)},     {"171226", "ddMMyy", QDate(2026, 12, 17)},
        {"01/01/75", "dd/MM/yy", QDate(2075, 1, 1)},       {"01/01/76", "dd/MM/yy", QDate(1976, 1, 1)},
        {"29/02/00", "dd/MM/yy", QDate(2000, 2, 29)},      {"29/02/01", "dd/MM/yy", QDate()},
        {"17/12/1926", "dd/MM/yyyy", QDate(1926, 12, 17)}, {"1/2/26", "d/M/yy", QDate(2026, 2, 1)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(base::dateFromString(c.texto, c.formato, hoy), c.fecha) << c.texto << " " << c.formato;
    // From 2080 the window reaches from 2030 to 2129, so 26 already belongs to the next century
    // and 31 does not.
    EXPECT_EQ(base::fullYear(26, QDate(2080, 1, 1)), 2126);
    EXPECT_EQ(base::fullYear(31, QDate(2080, 1, 1)), 2031);

    const auto saved = utils::formatoRegional();
    auto f = saved;
    f.formatoFechaCorta = "dd/MM/yy";
    utils::setFormatoRegional(f);
    // LeeFechaCorta takes no reference day, so the expected year is computed from the clock.
    EXPECT_EQ(utils::LeeFechaCorta("17/12/" + QDate::currentDate().toString("yy")).year(), QDate::currentDate().year());
    utils::setFormatoRegional(saved);
}

// The pattern is a prefix and a width separated by a semicolon. The width is a minimum: 42 in C;6
// is padded to C000042, but 12345 in ;3 is not cut. Without the separator or with a width that is
// not a number it throws.
TEST(FormateaNumeroSerie, PrefixAndWidth) {
    EXPECT_EQ(utils::FormateaNumeroSerie("C;6", 42), "C000042");
    EXPECT_EQ(utils::FormateaNumeroSerie(";3", 12345), "12345");
    EXPECT_EQ(utils::FormateaNumeroSerie("FV-;4", 7), "FV-0007");
    EXPECT_EQ(utils::FormateaNumeroSerie("A;0", 5), "A5");
    EXPECT_THROW(utils::FormateaNumeroSerie("C6", 1), utils::Error);
    EXPECT_THROW(utils::FormateaNumeroSerie("C;seis", 1), utils::Error);
}

TEST(TextHelpers, CharactersAndSearch) {
    EXPECT_EQ(utils::QuitaCaracter('.', "12.345.678"), "12345678");
    // Letter case is ignored when removing: the listed b also takes out the B of Bajo.
    EXPECT_EQ(utils::QuitaCaracteres("Hola, Mundo-Bajo", "ob,-"), "Hla Mundaj");
    // Unlike QString::contains, an empty search text is never found.
    EXPECT_FALSE(utils::Contiene("REPARACIONES", ""));
    EXPECT_FALSE(utils::Contiene("", ""));
    EXPECT_TRUE(utils::Contiene("FROMAGE", "FROM"));
    // Positions count from 1, with the text sought as the first argument; 0 means not found, also
    // for an empty search.
    EXPECT_EQ(utils::Pos("", "abc"), 0);
    EXPECT_EQ(utils::Pos("b", "abc"), 2);
    EXPECT_EQ(utils::Pos("x", "abc"), 0);
    EXPECT_EQ(utils::ColorNivelAlerta(1), QColor(Qt::yellow));
    EXPECT_EQ(utils::ColorNivelAlerta(2), QColor(Qt::red));
    // Levels other than 1 and 2 tried here, below or above, fall back to white.
    EXPECT_EQ(utils::ColorNivelAlerta(0), QColor(Qt::white));
    EXPECT_EQ(utils::ColorNivelAlerta(7), QColor(Qt::white));
}

}  // namespace
