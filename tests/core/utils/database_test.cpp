#include "core/utils/error.h"
#include "core/utils/sql_text.h"
#include "platform/os/qt_print.h"

#include "support/database_fixture.h"

namespace {

class ColumnsTest : public test::DatabaseTest {
protected:
    ColumnsTest() : DatabaseTest("empty") {}
};

TEST_F(ColumnsTest, ColumnNamesAreCheckedAgainstTheTable)
{
    DB_ASSERT_NO_THROW(conn().execute("CREATE TABLE CLIENTES (CODIGO INTEGER, NOMBRE VARCHAR(40))"));
    EXPECT_EQ(utils::ColumnasTabla(conn(), "clientes"), (QStringList{"CODIGO", "NOMBRE"}));
    EXPECT_EQ(utils::CompruebaColumna(conn(), "CLIENTES", "nombre"), "NOMBRE");
    EXPECT_THROW(utils::CompruebaColumna(conn(), "CLIENTES", "NOMBRE; DROP TABLE CLIENTES"), utils::Error);
    EXPECT_THROW(utils::CompruebaColumna(conn(), "NO_EXISTE", "CODIGO"), utils::Error);
}

}  // namespace
