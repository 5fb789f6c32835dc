/*
 * Checks column names and tax percentages against real database copies, which the shared fixture
 * makes from a named template. The column test starts from an empty database and creates its own
 * table; the tax test relies on rows the template carries and adds one. Both go through the
 * fixture's connection, which the tax test also publishes under a name for the lookups that take
 * no connection.
 */
#include "core/utils/error.h"
#include "core/utils/sql_text.h"
#include "support/qt_print.h"

#include "support/database_fixture.h"

namespace {

class ColumnsTest : public test::DatabaseTest {
protected:
    ColumnsTest() : DatabaseTest("empty") {}
};

TEST_F(ColumnsTest, ColumnNamesAreCheckedAgainstTheTable) {
    DB_ASSERT_NO_THROW(conn().execute("CREATE TABLE CLIENTES (CODIGO INTEGER, NOMBRE VARCHAR(40))"));
    EXPECT_EQ(utils::ColumnasTabla(conn(), "clientes"), (QStringList{"CODIGO", "NOMBRE"}));
    // The answer is the table's own spelling, so callers can put it into SQL; text that is not
    // exactly a column name throws instead of reaching a statement.
    EXPECT_EQ(utils::CompruebaColumna(conn(), "CLIENTES", "nombre"), "NOMBRE");
    EXPECT_THROW(utils::CompruebaColumna(conn(), "CLIENTES", "NOMBRE; DROP TABLE CLIENTES"), utils::Error);
    EXPECT_THROW(utils::CompruebaColumna(conn(), "NO_EXISTE", "CODIGO"), utils::Error);
}

}  // namespace

#include "core/utils/tax.h"

namespace {

class TaxTest : public test::DatabaseTest {
protected:
    TaxTest() : DatabaseTest("v1") {}
};

TEST_F(TaxTest, PercentagesByTypeCode) {
    DB_ASSERT_NO_THROW(
        conn().execute("INSERT INTO TIPOS_DE_IVA (TIPO, DESCRIPCION, IVA) VALUES ('7', 'Canarias', 7.5)"));
    // The pointer type selects the overload that takes a connection.
    struct Case {
        double (*lookup)(db::Connection&, const QString&);
        const char* code;
        double percent;
    };
    // An unknown code yields 0, not an error. The quoted code must also give 0: pasted into the
    // SQL it would match other rows.
    const Case cases[] = {
        {utils::GetPorcentajeIVA, "1", 21}, {utils::GetPorcentajeIVA, "7", 7.5},
        {utils::GetPorcentajeIVA, "9", 0},  {utils::GetPorcentajeIVA, "", 0},
        {utils::GetPorcentajeRE, "1", 5.2}, {utils::GetPorcentajeRE, "3", 0.5},
        {utils::GetPorcentajeRE, "X", 0},   {utils::GetPorcentajeIRPF, "1", 15},
        {utils::GetPorcentajeIRPF, "2", 0}, {utils::GetPorcentajeIVA, "1' OR '1'='1", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.lookup(conn(), c.code), c.percent) << c.code;

    // Without a connection of that name the lookup says so.
    EXPECT_THROW(utils::GetPorcentajeIVA("1"), utils::Error);
    // The short overloads find their connection by this name, so the same call that threw above
    // now succeeds.
    conn().setDefinitionName("MAESTROS");
    EXPECT_DOUBLE_EQ(utils::GetPorcentajeIVA("1"), 21);
    EXPECT_DOUBLE_EQ(utils::GetPorcentajeRE("2"), 1.4);
    EXPECT_DOUBLE_EQ(utils::GetPorcentajeIRPF("0"), 0);
    conn().setDefinitionName("");
}

}  // namespace
