/*
 * Checks rounding, margin factors and instalment due dates against fixed tables, then the link
 * from the global parameter records to the helpers that read them. Rounding, margin and mail
 * answers depend on process-wide settings, so a test that changes one puts it back before it ends.
 * Amounts are compared with EXPECT_EQ, exactly and without tolerance, so a binary leftover in the
 * last digit fails. Due dates are tried singly first, then through the payment schedule that joins
 * them to the split of the total.
 */
#include "core/utils/due_dates.h"
#include "core/utils/error.h"
#include "core/utils/money.h"
#include "core/utils/parameters.h"
#include "core/utils/regional.h"

#include <gtest/gtest.h>

namespace {

// Scope guard for the currency decimals: the constructor changes that one field in a copy of the
// regional format and installs it, the destructor puts the whole earlier format back. Redondea
// takes no decimals argument, so a case chooses them this way.
struct Decimales {
    explicit Decimales(int d) : saved(utils::formatoRegional()) {
        auto f = saved;
        f.decimalesMoneda = d;
        utils::setFormatoRegional(f);
    }
    ~Decimales() { utils::setFormatoRegional(saved); }
    utils::FormatoRegional saved;
};

TEST(Redondea, HalvesGoAwayFromZeroAtTheCurrencyDecimals) {
    struct Case {
        int decimals;
        double in, out;
    };
    // 1.005 is stored slightly below the half, so plain scaling by 100 and rounding would give
    // 1.00. The expected 1.01 needs an allowance for that, yet one small enough to leave 1.0049 at
    // 1.0.
    const Case cases[] = {
        {2, 1.125, 1.13},     {2, -1.125, -1.13},    {2, 1.005, 1.01},
        {2, 2.675, 2.68},     {2, 0.1 + 0.2, 0.3},   {2, 1.0049, 1.0},
        {2, 33.335, 33.34},   {2, -0.004, 0.0},      {2, 123456789012.345, 123456789012.35},
        {0, 2.5, 3.0},        {0, -2.5, -3.0},       {0, 0.4999, 0.0},
        {4, 1.23455, 1.2346}, {2, 100.0 / 3, 33.33}, {2, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        Decimales d(c.decimals);
        EXPECT_EQ(utils::Redondea(c.in), c.out) << c.in << " with " << c.decimals << " decimals";
    }
}

TEST(Redondea, EvenNeighbourRounding) {
    struct Case {
        double in;
        int decimals;
        double out;
    };
    // A tie goes to the even last digit: 6.5 gives 6, 7.5 gives 8, 0.125 gives 0.12. 6.51 is past
    // the half and goes up to 7.
    const Case cases[] = {{6.5, 0, 6.0},   {7.5, 0, 8.0},    {48.37, 1, 48.4}, {48.37, 0, 48.0},
                          {-6.5, 0, -6.0}, {0.125, 2, 0.12}, {0.135, 2, 0.14}, {6.51, 0, 7.0}};
    for (const Case& c : cases) EXPECT_EQ(utils::RedondeaPar(c.in, c.decimals), c.out) << c.in;
}

TEST(CalculaFactorBeneficio, MarkUpOrShareOfPrice) {
    // As a mark-up, 25 gives 1 + 25/100 = 1.25; as a share of the price, 20 gives 1 / (1 - 20/100)
    // = 1.25. A share of 100 would divide by zero, so it throws.
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(25, false), 1.25);
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(20, true), 1.25);
    EXPECT_THROW(utils::CalculaFactorBeneficio(100, true), utils::Error);
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(150, false), 2.5);

    // The one-argument form takes its mode from the installed source: 50 gives 1 / (1 - 0.5) = 2.0
    // here, and 1.5 once the empty source replaces it.
    utils::instalaParametros([] { return utils::ValoresParametros{true, true, "C2"}; });
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(50), 2.0);
    EXPECT_TRUE(utils::GetCalcularNIF());
    EXPECT_EQ(utils::GetCajaUsuario(), "C2");
    utils::instalaParametros({});
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(50), 1.5);
    EXPECT_FALSE(utils::GetCalcularNIF());
}

TEST(CalculaFechaVencimiento, PaymentDaysInTheirOrder) {
    struct Case {
        QDate base;
        int term, d1, d2, d3;
        QDate due;
    };
    // The term is added first, then the first listed payment day not yet passed in that month is
    // taken; if none is left, d1 of the next month. January 10 + 30 is February 9: days 5 and 20
    // give February 20, day 5 alone gives March 5. A date already on a payment day stays.
    const Case cases[] = {
        {QDate(2024, 1, 10), 30, 5, 20, 0, QDate(2024, 2, 20)},
        {QDate(2024, 1, 10), 30, 5, 0, 0, QDate(2024, 3, 5)},
        {QDate(2024, 1, 10), 30, 0, 15, 0, QDate(2024, 2, 9)},  // no payment day 1: no adjustment
        {QDate(2024, 1, 1), 4, 25, 10, 0, QDate(2024, 1, 25)},  // the order decides, not the nearest day
        {QDate(2024, 1, 10), 0, 10, 0, 0, QDate(2024, 1, 10)},
        // A payment day past the month's end is that month's last day.
        {QDate(2023, 2, 15), 0, 31, 0, 0, QDate(2023, 2, 28)},
        {QDate(2024, 4, 10), 0, 31, 0, 0, QDate(2024, 4, 30)},
        {QDate(2024, 1, 31), 0, 30, 0, 0, QDate(2024, 2, 29)},
        {QDate(2024, 12, 20), 0, 5, 15, 0, QDate(2025, 1, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utils::CalculaFechaVencimiento(c.term, c.d1, c.d2, c.d3, c.base), c.due)
            << c.base.toString("dd/MM/yyyy").toStdString() << " +" << c.term << " days " << c.d1 << "," << c.d2;

    for (int bad : {32, -1, 99})
        EXPECT_THROW(utils::CalculaFechaVencimiento(30, bad, 0, 0, QDate(2024, 1, 1)), utils::Error) << bad;
    EXPECT_THROW(utils::CalculaFechaVencimiento(30, 5, 40, 0, QDate(2024, 1, 1)), utils::Error);
    EXPECT_THROW(utils::CalculaFechaVencimiento(30, 5, 0, 0, QDate()), utils::Error);
}

TEST(CalculaVencimientos, SharesAndDueDates) {
    const QDate base(2024, 1, 10);
    // The count runs to the last non-zero term. Each share but the last is 100 / 3 rounded to
    // 33.33, and the last takes the rest, 33.34, so the shares add up to the total. Unused slots
    // hold 0.0 and an invalid date.
    const auto three = utils::CalculaVencimientos(100.00, base, {30, 60, 90, 0, 0}, {0, 0, 0});
    EXPECT_EQ(three.numero, 3);
    EXPECT_EQ(three.importes[0], 33.33);
    EXPECT_EQ(three.importes[1], 33.33);
    EXPECT_EQ(three.importes[2], 33.34);
    EXPECT_EQ(three.importes[3], 0.0);
    EXPECT_EQ(three.fechas[2], base.addDays(90));
    EXPECT_FALSE(three.fechas[3].isValid());

    const auto two = utils::CalculaVencimientos(100.00, base, {30, 60, 0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(two.numero, 2);
    EXPECT_EQ(two.importes[0], 50.0);
    EXPECT_EQ(two.importes[1], 50.0);

    // An odd cent: the first instalment rounds up, the second is the rest.
    struct Split {
        double total;
        int instalments;
        std::array<double, 5> shares;
    };
    // 100.01 / 3 = 33.3367 rounds up to 33.34 twice, so here the last share is the smaller one,
    // 33.33. Shares not listed are zero-filled and must match the unused slots.
    const Split splits[] = {
        {100.01, 2, {50.01, 50.00}},
        {0.01, 2, {0.01, 0.00}},
        {99.999, 2, {50.00, 49.999}},  // the rest of two is not rounded
        {-100.01, 2, {-50.01, -50.00}},
        {100.01, 3, {33.34, 33.34, 33.33}},
        {100.00, 4, {25.00, 25.00, 25.00, 25.00}},
        {10.00, 3, {3.33, 3.33, 3.34}},
        {0.05, 5, {0.01, 0.01, 0.01, 0.01, 0.01}},
    };
    for (const Split& c : splits) {
        std::array<int, 5> plazos{};
        for (int k = 0; k < c.instalments; ++k) plazos[k] = 30 * (k + 1);
        const auto v = utils::CalculaVencimientos(c.total, base, plazos, {0, 0, 0});
        ASSERT_EQ(v.numero, c.instalments) << c.total;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(v.importes[k], c.shares[k]) << c.total << " / " << c.instalments << " #" << k;
    }

    const auto one = utils::CalculaVencimientos(99.999, base, {30, 0, 0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(one.numero, 1);
    EXPECT_EQ(one.importes[0], 99.999);  // a single instalment is the total as it stands
    EXPECT_FALSE(one.fechas[1].isValid());

    // A term of 0 below a higher one still counts, due on the adjusted base date.
    const auto gap = utils::CalculaVencimientos(90, base, {30, 0, 90, 0, 0}, {15, 0, 0});
    // Payment day 15 moves each date on its own: February 9 to the 15th, January 10 to the 15th,
    // April 9 to the 15th.
    EXPECT_EQ(gap.numero, 3);
    EXPECT_EQ(gap.fechas[0], QDate(2024, 2, 15));
    EXPECT_EQ(gap.fechas[1], QDate(2024, 1, 15));
    EXPECT_EQ(gap.fechas[2], QDate(2024, 4, 15));

    const auto five = utils::CalculaVencimientos(100, base, {30, 60, 90, 120, 150}, {0, 0, 0});
    EXPECT_EQ(five.importes[4], 20.0);

    EXPECT_THROW(utils::CalculaVencimientos(100, base, {30, 0, 0, 0, 0}, {45, 0, 0}), utils::Error);
}

}  // namespace

#include "common/parameters.h"
#include "core/mail/dispatch.h"
#include "core/utils/wiring.h"

namespace {

TEST(ConectaParametros, HelpersReadTheParameterRecords) {
    // The records are globals shared with other tests, so both are copied whole here and put back
    // at the end. The checks are EXPECT, not ASSERT, so a failed one still reaches that restore.
    const TipoParametrosDefecto savedP = Parametros;
    const TipoParametrosUsuario savedU = ParametrosUsuario;
    Parametros.CalcularNIF = true;
    Parametros.CalculoBeneficioInverso = true;
    Parametros.EmailServer = "smtp.gmail.com";
    Parametros.SMTPpassword = "clave";
    ParametrosUsuario.Caja = "C3";
    utils::conectaParametros();
    EXPECT_TRUE(utils::GetCalcularNIF());
    EXPECT_EQ(utils::GetCajaUsuario().toStdString(), "C3");
    EXPECT_DOUBLE_EQ(utils::CalculaFactorBeneficio(50), 2.0);
    EXPECT_EQ(mail::EligeViaCorreo(mail::ajustesCorreo()), mail::ViaCorreo::TLS);
    EXPECT_EQ(mail::ajustesCorreo().smtpPassword.toStdString(), "clave");
    // Later changes of the records are seen: the sources read them on each call.
    Parametros.MAPIMail = true;
    // The server and password are still set, so the MAPIMail flag takes precedence over them.
    EXPECT_EQ(mail::EligeViaCorreo(mail::ajustesCorreo()), mail::ViaCorreo::Cliente);

    utils::instalaParametros({});
    mail::instalaAjustesCorreo({});
    Parametros = savedP;
    ParametrosUsuario = savedU;
}

}  // namespace
