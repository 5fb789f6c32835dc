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
