/*
 * Checks how a value read from a Paradox table is turned into one for a database column.
 * ConvierteValor takes the source type, the value, the target type and a flag for columns filled
 * by a generator, and answers with an action (assign, omit or generate) and the value to go with
 * it. A table of cases runs through the source types and their nulls with the flag off. The other
 * two tests cover auto-increment identifiers and the text that is refused with ErrorConversion.
 */
#include "tools/converter/coercion.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace converter;

namespace {

using files::ParadoxType;
using A = ValorDestino::Accion;

// One row of the table. The field que only labels a failure, and esperado is a null value in the
// rows whose action is Omite.
struct Caso {
    const char* que;
    ParadoxType origen;
    QVariant valor;
    db::Type destino;
    A accion;
    db::Value esperado;
};

TEST(Coercion, EverySourceType) {
    const QDate fecha(2004, 3, 15);
    const QDateTime momento(fecha, QTime(10, 20, 30));
    // The rows fix what replaces a missing value: text becomes empty, numbers become 0 and
    // logicals false, while dates, times and graphics are left out. In text, "1.234,50" reads as
    // 1234.5, with the point for thousands and the comma for decimals, yet "0.25" is still a
    // quarter. "12,5" into an integer gives 0, neither 12 nor an error. The year "04" becomes
    // 2004.
    const Caso casos[] = {
        {"text into text", ParadoxType::Alpha, QString("Peña"), db::Type::Text, A::Asigna, db::Value("Peña")},
        {"null text into text is empty", ParadoxType::Alpha, QVariant(), db::Type::Text, A::Asigna, db::Value("")},
        {"text into integer", ParadoxType::Alpha, QString(" 42 "), db::Type::Integer, A::Asigna, db::Value(42)},
        {"empty text into integer", ParadoxType::Alpha, QString(""), db::Type::Integer, A::Asigna, db::Value(0)},
        {"null text into integer", ParadoxType::Alpha, QVariant(), db::Type::Integer, A::Asigna, db::Value(0)},
        {"text not whole into integer", ParadoxType::Alpha, QString("12,5"), db::Type::Integer, A::Asigna,
         db::Value(0)},
        {"text into money", ParadoxType::Alpha, QString("1.234,50"), db::Type::Decimal, A::Asigna, db::Value(1234.5)},
        {"decimal comma into money", ParadoxType::Alpha, QString("12,50"), db::Type::Decimal, A::Asigna,
         db::Value(12.5)},
        {"negative decimal comma", ParadoxType::Alpha, QString("-0,75"), db::Type::Decimal, A::Asigna,
         db::Value(-0.75)},
        {"text with point into float", ParadoxType::Alpha, QString("0.25"), db::Type::Float, A::Asigna,
         db::Value(0.25)},
        {"empty text into date", ParadoxType::Alpha, QString(""), db::Type::Date, A::Omite, db::Value()},
        {"text into date", ParadoxType::Alpha, QString("15/03/2004"), db::Type::Date, A::Asigna, db::Value(fecha)},
        {"two-digit year", ParadoxType::Alpha, QString("15/03/04"), db::Type::Date, A::Asigna, db::Value(fecha)},
        {"text into timestamp", ParadoxType::Alpha, QString("15.03.2004 10:20:30"), db::Type::Timestamp, A::Asigna,
         db::Value(momento)},
        {"text into boolean", ParadoxType::Alpha, QString("S"), db::Type::Boolean, A::Asigna, db::Value(true)},
        {"text into blob", ParadoxType::Alpha, QString("abc"), db::Type::Blob, A::Asigna, db::Value("abc")},
        {"memo as text", ParadoxType::Memo, QString("notas\nlargas"), db::Type::Text, A::Asigna,
         db::Value("notas\nlargas")},
        {"null memo", ParadoxType::Memo, QVariant(), db::Type::Text, A::Asigna, db::Value("")},
        {"short", ParadoxType::Short, QVariant(qint64(-7)), db::Type::Integer, A::Asigna, db::Value(-7)},
        {"null short is 0", ParadoxType::Short, QVariant(), db::Type::Integer, A::Asigna, db::Value(0)},
        {"long into text", ParadoxType::Long, QVariant(qint64(123456)), db::Type::Text, A::Asigna, db::Value(123456)},
        {"null long is 0", ParadoxType::Long, QVariant(), db::Type::Integer, A::Asigna, db::Value(0)},
        {"logical", ParadoxType::Logical, QVariant(true), db::Type::Boolean, A::Asigna, db::Value(true)},
        {"null logical is false", ParadoxType::Logical, QVariant(), db::Type::Boolean, A::Asigna, db::Value(false)},
        {"number", ParadoxType::Number, QVariant(2.5), db::Type::Float, A::Asigna, db::Value(2.5)},
        {"null number is 0", ParadoxType::Number, QVariant(), db::Type::Decimal, A::Asigna, db::Value(0.0)},
        {"currency as money", ParadoxType::Currency, QVariant(12.3456), db::Type::Decimal, A::Asigna,
         db::Value::money(12.3456)},
        {"null currency is 0", ParadoxType::Currency, QVariant(), db::Type::Decimal, A::Asigna, db::Value::money(0)},
        {"date", ParadoxType::Date, QVariant(fecha), db::Type::Date, A::Asigna, db::Value(fecha)},
        {"null date stays null", ParadoxType::Date, QVariant(), db::Type::Date, A::Omite, db::Value()},
        {"null time stays null", ParadoxType::Time, QVariant(), db::Type::Time, A::Omite, db::Value()},
        {"timestamp", ParadoxType::Timestamp, QVariant(momento), db::Type::Timestamp, A::Asigna, db::Value(momento)},
        {"null timestamp stays null", ParadoxType::Timestamp, QVariant(), db::Type::Timestamp, A::Omite, db::Value()},
        {"graphic", ParadoxType::Graphic, QVariant(QByteArray("\x89PNG", 4)), db::Type::Blob, A::Asigna,
         db::Value(QByteArray("\x89PNG", 4))},
        {"null graphic stays null", ParadoxType::Graphic, QVariant(), db::Type::Blob, A::Omite, db::Value()},
        {"binary blob", ParadoxType::Blob, QVariant(QByteArray("\0\1", 2)), db::Type::Blob, A::Asigna,
         db::Value(QByteArray("\0\1", 2))},
    };
    for (const Caso& c : casos) {
        // Adds the row's label to any failure below, which would otherwise show only the same line
        // of the loop for every case.
        SCOPED_TRACE(c.que);
        ValorDestino v = ConvierteValor(c.origen, c.valor, c.destino, false);
        EXPECT_EQ(v.accion, c.accion);
        EXPECT_EQ(v.valor.isNull(), c.esperado.isNull());
        // The type is compared as well as the text because two values can print alike. It also
        // fixes that a number bound for a text column stays a number: the "long into text" row
        // expects the integer 123456, not a string.
        EXPECT_EQ(v.valor.type(), c.esperado.type());
        EXPECT_EQ(v.valor.asString(), c.esperado.asString());
    }
}

TEST(Coercion, AutoIncrementGoesToTheGeneratorOrStaysAnInteger) {
    // Only the action is checked here: with the flag on, the old number 9 is not assigned and the
    // new one is left to the generator.
    EXPECT_EQ(ConvierteValor(ParadoxType::AutoIncrement, qint64(9), db::Type::Integer, true).accion, A::Genera);
    ValorDestino v = ConvierteValor(ParadoxType::AutoIncrement, qint64(9), db::Type::Integer, false);
    EXPECT_EQ(v.accion, A::Asigna);
    EXPECT_EQ(v.valor.asInt(), 9);
    // A null identifier follows the rule for other integers and becomes 0 when no generator is
    // used.
    EXPECT_EQ(ConvierteValor(ParadoxType::AutoIncrement, QVariant(), db::Type::Integer, false).valor.asInt(), 0);
    // A plain integer source keeps its old identifier even in a generated column.
    EXPECT_EQ(ConvierteValor(ParadoxType::Long, qint64(77), db::Type::Integer, true).valor.asInt(), 77);
}

// Unlike integers, where text that does not fit becomes 0, these targets throw. "31/02/2004" has
// the right form but is no day of the calendar, so the form alone is not enough.
TEST(Coercion, TextTheTargetCannotHoldIsAnError) {
    EXPECT_THROW(ConvierteValor(ParadoxType::Alpha, QString("mañana"), db::Type::Date, false), ErrorConversion);
    EXPECT_THROW(ConvierteValor(ParadoxType::Alpha, QString("31/02/2004"), db::Type::Date, false), ErrorConversion);
    EXPECT_THROW(ConvierteValor(ParadoxType::Alpha, QString("doce"), db::Type::Decimal, false), ErrorConversion);
    EXPECT_THROW(ConvierteValor(ParadoxType::Alpha, QString("quizá"), db::Type::Boolean, false), ErrorConversion);
    // Written out instead of using EXPECT_THROW because the message is checked too: it must quote
    // the rejected text. FAIL marks the case where nothing is thrown.
    try {
        ConvierteValor(ParadoxType::Alpha, QString("25:99"), db::Type::Time, false);
        FAIL();
    } catch (const ErrorConversion& e) {
        EXPECT_EQ(e.message(), "\"25:99\" no es una hora");
    }
}

}  // namespace
