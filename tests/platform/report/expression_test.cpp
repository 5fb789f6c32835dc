/*
 * Checks how report values turn into text, in two layers. The first test passes single values and
 * format strings to displayText. The second parses whole text items with TextTemplate and
 * evaluates them against FixedContext, which answers with constants, so no database or report
 * takes part. Its last loop shows that malformed items are refused while parsing, before a context
 * is needed.
 */
#include "platform/report/expression.h"
#include "platform/report/template.h"
#include "platform/report/support/read_back.h"

#include <gtest/gtest.h>

namespace {

TEST(ExpressionTest, ValuesShowAsASpanishUserReadsThem) {
    struct Case {
        db::Value value;
        const char* format;
        const char* expected;
    };
    // An empty format lets the value's own type decide. A Decimal is units plus scale: 12345678 at
    // scale 4 is 1234.5678 and rounds to 1.234,57, while 1500 at scale 3 loses its trailing zeros.
    // Null gives empty text, and a string ignores a number format.
    const Case cases[] = {
        {db::Decimal{12345678, 4}, "", "1.234,57"},  // money: two decimals, thousands
        {db::Decimal{-50000, 4}, "", "-5,00"},
        {db::Decimal{2100, 2}, "", "21"},   // a percentage
        {db::Decimal{1500, 3}, "", "1,5"},  // units
        {qint64(1523), "", "1523"},         // document numbers never grouped
        {qint64(1234567), "#,##0", "1.234.567"},
        {2.5, "", "2,5"},
        {2.5, "0.00 €", "2,50 €"},
        {db::Decimal{4, 4}, "#,##0.00", "0,00"},
        {0.0, "#.##", "0"},
        {QDate(2026, 3, 7), "", "07/03/2026"},
        {QDateTime(QDate(2026, 3, 7), QTime(9, 5)), "", "07/03/2026 09:05"},
        {QDateTime(QDate(2026, 3, 7), QTime(9, 5)), "dd/mm/yy hh:nn", "07/03/26 09:05"},
        {QDate(2026, 3, 7), "d 'de' mmmm 'de' yyyy", "7 de marzo de 2026"},
        {true, "", "Sí"},
        {db::Value(), "#,##0.00", ""},
        {QString("texto"), "#,##0.00", "texto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report::displayText(c.value, c.format), QString::fromUtf8(c.expected))
            << c.format << " -> " << c.expected;
}

class FixedContext : public report::EvalContext {
public:
    // The dataset goes no further than the error text, so a field reads the same with or without a
    // prefix. IMPORTE is 10.5 held at scale 4.
    db::Value field(const QString& dataset, const QString& name) const override {
        if (name == "IMPORTE") return db::Decimal{105000, 4};
        if (name == "UNIDADES") return qint64(3);
        if (name == "NOMBRE") return QString("Ana");
        if (name == "VACIO") return QString();
        if (name == "BLANCO") return QString("  ");
        throw report::Error("el campo \"" + dataset + "." + name + "\" no existe");
    }
    db::Value variable(const QString& name) const override { return name == "PAGE" ? qint64(2) : db::Value(); }
    db::Value aggregate(report::Aggregate, const report::Expr*) const override { return qint64(7); }
};

TEST(ExpressionTest, TextItemsEvaluateFieldsOperatorsAndFunctions) {
    const FixedContext ctx;
    struct Case {
        const char* text;
        const char* expected;
    };
    // 10.5 times 3 prints as 31,5 and not 31,50: a product leaves the money format, a sum keeps
    // it. [Page#] has to reach the context as PAGE, because another name would give a null and
    // print nothing.
    const Case cases[] = {
        {"Página [PAGE] de [COUNT()]", "Página 2 de 7"},
        {"[qMain.IMPORTE * qMain.UNIDADES]", "31,5"},
        {"[qMain.IMPORTE + 1]", "11,50"},  // exact money stays money
        {"[FORMAT(qMain.IMPORTE, '0.0')]", "10,5"},
        {"[UPPER(NOMBRE) + ' (' + qMain.UNIDADES + ')']", "ANA (3)"},
        {"[-(qMain.UNIDADES - 5)]", "2"},
        {"[[literal]", "[literal]"},
        {"[qMain.UNIDADES / 0]", ""},
        {"[Page#]", "2"},
        // A footer's company and dash, with and without a company.
        {"[SUFFIX(NOMBRE, ' - ')]Factura 01/1", "Ana - Factura 01/1"},
        {"[SUFFIX(qEmpresa.VACIO, ' - ')]Factura 01/1", "Factura 01/1"},
        {"[SUFFIX(qEmpresa.BLANCO, ' - ')]Factura 01/1", "Factura 01/1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report::TextTemplate::parse(QString::fromUtf8(c.text)).evaluate(ctx, {}),
                  QString::fromUtf8(c.expected))
            << c.text;

    for (const char* bad :
         {"[qMain.]", "[FORMAT(1)]", "[SUFFIX(NOMBRE)]", "[NADA(1)]", "[1 +]", "[sin cerrar", "['abierta]"})
        EXPECT_THROW(report::TextTemplate::parse(bad), report::Error) << bad;
}

}  // namespace
