/*
 * Checks the helpers that take apart SQL kept as a list of lines, those that sort result columns
 * into categories, and those that name archived documents. The SQL helpers work line by line on
 * keywords and do not parse the statement, so many cases pin down how the layout of the lines
 * changes the answer. The splitting functions cut the clauses they return out of the caller's
 * list, which is why each case starts from its own copy and checks what is left.
 */
#include "core/utils/documents.h"
#include "core/utils/sql_text.h"
#include "platform/db/query.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Mixes upper and lower case, indented lines, tables with and without an alias, and both kinds of
// join, so one listing exercises the different branches.
const QStringList kListing{
    "SELECT R.NUMERO, C.NOMBRE, A.DESCRIPCION",
    "FROM",
    "  reparaciones R",
    "LEFT JOIN CLIENTES C ON C.CODIGO = R.CLIENTE",
    "  inner join ARTICULOS on ARTICULOS.CODIGO = R.ARTICULO",
    "WHERE",
    "R.PROCESO < 8",
    "AND R.FECHA >= :DESDE",
    "  ORDER BY 1",
};

TEST(SqlText, AliasesOfTables) {
    // Each entry is TABLE=ALIAS. with the table in capitals; a table without an alias gives its
    // own name as the prefix, as ARTICULOS does. The main table is the one on the line after FROM,
    // and without such a line the prefix is empty.
    EXPECT_EQ(utils::GetAliasTablas(kListing), (QStringList{"REPARACIONES=R.", "CLIENTES=C.", "ARTICULOS."}));
    EXPECT_EQ(utils::GetAliasPrincipal(kListing), "R.");
    EXPECT_EQ(utils::GetAliasPrincipal({"SELECT *", "FROM", "ARTICULOS"}), "ARTICULOS.");
    EXPECT_EQ(utils::GetAliasPrincipal({"SELECT *", "FROM"}), "");
    EXPECT_EQ(utils::GetAliasPrincipal({"SELECT 1"}), "");
    // Any word holding FROM counts as the FROM line; a JOIN without ON gives ".".
    EXPECT_EQ(utils::GetAliasTablas({"SELECT FROMAGE", "QUESOS Q", "JOIN X"}), (QStringList{"QUESOS=Q.", "."}));
    EXPECT_EQ(utils::GetAliasTablas({"SELECT 1", "FROM"}), QStringList{});
}

TEST(SqlText, WhereAndTail) {
    QStringList sql = kListing;
    QStringList tail;
    // The list keeps its first five lines, up to the last join. The line with the bare WHERE goes
    // into neither result, and ORDER BY is found although it is indented, unlike the WHERE further
    // down.
    const QStringList where = utils::SeparaClausulas(sql, tail);
    EXPECT_EQ(tail, QStringList{"  ORDER BY 1"});
    EXPECT_EQ(where, (QStringList{"R.PROCESO < 8", "AND R.FECHA >= :DESDE"}));
    EXPECT_EQ(sql, kListing.mid(0, 5));

    // The condition written on the keyword's line is kept.
    QStringList inline_{"SELECT *", "FROM", "T", "WHERE A = 1", "AND B = 2"};
    EXPECT_EQ(utils::SeparaWhere(inline_), (QStringList{"A = 1", "AND B = 2"}));
    EXPECT_EQ(inline_, (QStringList{"SELECT *", "FROM", "T"}));

    // Only a WHERE at the start of a line other than the first.
    QStringList indented{"SELECT *", "FROM", "T", "  WHERE A = 1"};
    EXPECT_TRUE(utils::SeparaWhere(indented).isEmpty());
    EXPECT_EQ(indented.size(), 4);
    QStringList first{"WHERE X", "Y"};
    EXPECT_TRUE(utils::SeparaWhere(first).isEmpty());

    QStringList grouped{"SELECT A, COUNT(*)", "FROM", "T", "GROUP BY A", "HAVING COUNT(*) > 1"};
    EXPECT_TRUE(utils::SeparaClausulas(grouped, tail).isEmpty());
    EXPECT_EQ(tail, (QStringList{"GROUP BY A", "HAVING COUNT(*) > 1"}));
    QStringList none{"SELECT 1", "FROM RDB$DATABASE"};
    // The tail still holds the GROUP BY lines of the call before, so this shows that the output
    // list is emptied when there is nothing to put in it.
    utils::SeparaClausulas(none, tail);
    EXPECT_TRUE(tail.isEmpty());
}

TEST(SqlText, ConsoleStatements) {
    // Lines are joined with a space and cut at each ^, so the first two become one UPDATE. The
    // empty last line yields no statement, and text without a closing ^ still counts as one.
    EXPECT_EQ(utils::NormalizaSQL({"UPDATE T", "SET A = 1^", "DELETE FROM T^", ""}),
              (QStringList{"UPDATE T SET A = 1", "DELETE FROM T"}));
    EXPECT_EQ(utils::NormalizaSQL({"SELECT 1 FROM RDB$DATABASE"}), QStringList{"SELECT 1 FROM RDB$DATABASE"});
}

TEST(SqlText, FieldCategories) {
    struct Case {
        int sqlType, subType, scale, category;
    };
    // The type code alone does not decide: 580 is category 0 with scale 0 but 1 with scale 4, and
    // 520 is 2 with subtype 1 but 5 with subtype 0.
    const Case cases[] = {
        {500, 0, 0, 0},   {496, 0, 0, 0}, {580, 0, 0, 0}, {482, 0, 0, 0},  // integers, single float
        {480, 0, 0, 1},   {580, 0, 4, 1}, {496, 0, 2, 1},                  // double, numerics
        {452, 0, 0, 2},   {448, 0, 0, 2}, {520, 1, 0, 2},                  // texts, text blob
        {570, 0, 0, 3},   {560, 0, 0, 3}, {510, 0, 0, 3},                  // date, time, timestamp
        {32764, 0, 0, 5}, {520, 0, 0, 5},                                  // boolean, binary blob
    };
    for (const Case& c : cases) {
        db::Column col;
        col.sqlType = c.sqlType;
        col.subType = c.subType;
        col.scale = c.scale;
        EXPECT_EQ(utils::GetCategoriaCampo(col), c.category) << c.sqlType << "/" << c.scale;
    }
}

TEST(DocumentKinds, CodesTitlesAndArchiveNames) {
    struct Case {
        const char* folder;
        const char* serie;
        qint64 n;
        const char* title;
        const char* code;
        const char* file;
    };
    // The file name is the code, the series if there is one, and the number: OT_FAC, A and 15 give
    // OT_FAC_A_15.PDF. Folders may use either slash and may lack the last one. 5000000000 does not
    // fit in 32 bits, so the number must stay 64-bit all the way.
    const Case cases[] = {
        {"Reparaciones/Facturas/", "A", 15, "Factura A_15", "OT_FAC", "OT_FAC_A_15.PDF"},
        {"Reparaciones\\Facturas Garantía\\", "G", 3, "Factura (G) G_3", "OT_FAG", "OT_FAG_G_3.PDF"},
        {"Reparaciones/Resguardos", "", 1042, "Resguardo 1042", "OT_RES", "OT_RES_1042.PDF"},
        {"Ventas/Pedidos Ventas/", "", 9, "Pedido Ventas 9", "VEN_PED", "VEN_PED_9.PDF"},
        {"Compras/Pedidos de Compra/", "", 5000000000, "Pedido Proveedor 5000000000", "PED_PRO",
         "PED_PRO_5000000000.PDF"},
        {"Compras/Albaranes de Compra/", "", 12, "Albaran Proveedor 12", "ALB_PRO", "ALB_PRO_12.PDF"},
    };
    for (const Case& c : cases) {
        QString title, code, file;
        ASSERT_TRUE(utils::GetNombresArchivoDocumento(QString::fromUtf8(c.folder), c.serie, c.n, title, code, file))
            << c.folder;
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(file, c.file);
    }
    // The outputs start with known letters to show that a folder without a document kind returns
    // false and leaves all three as they were.
    QString title = "x", code = "y", file = "z";
    EXPECT_FALSE(utils::GetNombresArchivoDocumento("Ventas/Albaranes Agencia/", "", 1, title, code, file));
    EXPECT_EQ(title + code + file, "xyz");

    EXPECT_EQ(utils::GetNombreTipoDocumento("OT_RES_AGR"), "Resguardo de Reparación");
    EXPECT_EQ(utils::GetNombreTipoDocumento("VEN_PRE"), "Presupuesto");
    EXPECT_EQ(utils::GetNombreTipoDocumento("XX"), "");
}

}  // namespace
