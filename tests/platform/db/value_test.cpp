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

// Texts taken as a read keeps them, short ones in the value and longer ones
// in a shared block, around where one becomes the other: each is the text
// it was made from, equal to it either way and to the same bytes taken
// again, unequal to a text one byte off, and stays so once the block goes.
TEST(Value, TextsTakenFromARowStayTheirTextWhateverTheirLength) {
    const QString texts[] = {
        "x",
        QString(22, 'a'),
        QString(23, 'b'),
        QString(24, 'c'),
        QString(21, 'd') + QChar(u'ñ'),  // its last character ends on byte 23
        QString(22, 'e') + QChar(u'ñ'),  // ...and here on byte 24
        "42",
        QString(300, QChar(u'é')),
    };
    std::vector<db::Value> kept;
    {
        db::TextBlock block;
        for (const QString& t : texts) {
            SCOPED_TRACE(t.left(30).toStdString());
            const QByteArray bytes = t.toUtf8();
            QByteArray other = bytes;
            other[other.size() - 1] = char(other.back() ^ 1);
            db::Value a, b, c;
            block.reserve(3 * bytes.size());
            block.take(a, bytes.constData(), bytes.size());
            block.take(b, bytes.constData(), bytes.size());
            block.take(c, other.constData(), other.size());
            EXPECT_EQ(a.type(), db::Type::Text);
            EXPECT_EQ(a.asString(), t);
            EXPECT_EQ(a, db::Value(t));
            EXPECT_EQ(db::Value(t), a);
            EXPECT_EQ(a, b);
            EXPECT_NE(a, c);
            EXPECT_NE(c, db::Value(t));
            kept.push_back(a);
        }
        block.release();
    }
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].asString(), texts[i]);
    EXPECT_EQ(kept[6].asInt(), 42);
}

}  // namespace
