#include "platform/db/value.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimal, RoundsHalfAwayFromZeroAndParses) {
    struct Case {
        double in;
        int scale;
        const char* out;
    };
    const Case cases[] = {
        {1.125, 2, "1.13"},
        {-1.125, 2, "-1.13"},
        {2.675, 2, "2.68"},
        {0.1 + 0.2, 4, "0.3000"},
        {123456789.12345, 4, "123456789.1235"},
        {-0.00005, 4, "-0.0001"},
        {0, 4, "0.0000"},
        {1e15, 0, "1000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(db::Decimal::fromDouble(c.in, c.scale).toString(), c.out) << c.in;

    bool ok = false;
    EXPECT_EQ(db::Decimal::fromString("12,5", &ok).rescaled(4).toString(), "12.5000");
    EXPECT_TRUE(ok);
    db::Decimal::fromString("12a", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(db::Decimal::fromString("-0.0001").rescaled(2).toString(), "0.00");
    EXPECT_TRUE((db::Decimal{1500, 3} == db::Decimal{15, 1}));
}

// A double whole in its scale is taken without its text: it must come out as
// its shortest text would, up to the last digit the text keeps, and a value
// that is not whole there still goes by its text.
TEST(Decimal, FromDoubleWholeInItsScaleAsItsText) {
    auto byText = [](double v, int scale) {
        return db::Decimal::fromString(QString::number(v, 'g', 15)).rescaled(scale).toString();
    };
    struct Case {
        double in;
        int scale;
    };
    const Case cases[] = {
        {10, 4},
        {21.5, 4},
        {0.1, 1},
        {0.1, 4},
        {-0.3, 4},
        {-0.0, 4},
        {2.1, 4},
        {10 * 0.21, 4},
        {1.005, 2},
        {2.675, 2},
        {1e14, 0},
        {999999999999999, 0},
        {1e15, 0},
        {99999999999.9999, 4},
        {123456789012.345, 3},
        {1234567890123.45, 4},
        {0.00005, 4},
        {-12.3456, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::Decimal::fromDouble(c.in, c.scale).toString(), byText(c.in, c.scale)) << c.in << " " << c.scale;
    // Every amount of cents a till or an invoice line can hold, at the money scale.
    for (qint64 cents = -200000; cents <= 200000; cents += 7) {
        const double v = double(cents) / 100;
        ASSERT_EQ(db::Decimal::fromDouble(v, 4).units, cents * 100) << v;
    }
}

TEST(Value, ConvertsLikeTheDatabase) {
    EXPECT_EQ(db::Value("42").asInt(), 42);
    EXPECT_EQ(db::Value(db::Decimal{12345, 4}).asString(), "1.2345");
    EXPECT_DOUBLE_EQ(db::Value("3,5").asDouble(), 3.5);
    EXPECT_TRUE(db::Value().isNull());
    EXPECT_EQ(db::Value().asString(), "");
    EXPECT_FALSE(db::Value(QDate()).type() != db::Type::Null);
    EXPECT_EQ(db::Value(5), db::Value(db::Decimal{50000, 4}));
    EXPECT_NE(db::Value(5), db::Value());
    EXPECT_TRUE(db::Value("TRUE").asBool());
    EXPECT_EQ(db::Value("2026-12-15").asDate(), QDate(2026, 12, 15));
}

}  // namespace
