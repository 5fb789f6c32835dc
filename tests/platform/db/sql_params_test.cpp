/*
 * Table-driven checks of how SQL text is prepared: parseSql swaps each :name for ? and lists the
 * names, while hasPsqlBody tells statements that carry a procedural body from plain ones.
 */
#include "platform/db/sql_params.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* sql;
    const char* rewritten;
    // One upper-cased entry per ?, in order and with repeats kept: "A = :A OR B = :A" gives {A,
    // A}.
    QStringList names;
};

TEST(SqlParams, RewritesNamesOutsideLiteralsIdentifiersAndComments) {
    // A doubled quote doesn't end a literal, an unclosed one runs to the end of the text, and
    // 10:30 yields no name.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A", "SELECT * FROM T WHERE A = ?", {"A"}},
        {"UPDATE T SET X = :x, Y = :Y_2 WHERE ID = :id", "UPDATE T SET X = ?, Y = ? WHERE ID = ?", {"X", "Y_2", "ID"}},
        {"SELECT ':NO' FROM T WHERE A = :A", "SELECT ':NO' FROM T WHERE A = ?", {"A"}},
        {"SELECT 'it''s :NO' , :B FROM T", "SELECT 'it''s :NO' , ? FROM T", {"B"}},
        {"SELECT \"A:B\" FROM T WHERE C = :C", "SELECT \"A:B\" FROM T WHERE C = ?", {"C"}},
        {"SELECT 1 -- :NO\nFROM T WHERE A=:A", "SELECT 1 -- :NO\nFROM T WHERE A=?", {"A"}},
        {"SELECT /* :NO */ 1 FROM T WHERE A=:A", "SELECT /* :NO */ 1 FROM T WHERE A=?", {"A"}},
        {"SELECT * FROM T WHERE A = :A OR B = :A", "SELECT * FROM T WHERE A = ? OR B = ?", {"A", "A"}},
        {"SELECT * FROM T WHERE A=:Ñu", "SELECT * FROM T WHERE A=?", {"ÑU"}},
        {"SELECT 10:30 FROM T", "SELECT 10:30 FROM T", {}},
        {"SELECT 'unterminated :A", "SELECT 'unterminated :A", {}},
    };
    for (const Case& c : cases) {
        db::ParsedSql p = db::parseSql(QString::fromUtf8(c.sql));
        // EXPECT lets later cases run, so the statement is printed to tell which one failed.
        EXPECT_EQ(p.sql, std::string(c.rewritten)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(SqlParams, PsqlBodiesAreKept) {
    // Leading blanks, a leading comment or lower case must not hide the keywords.
    const char* psql[] = {
        "CREATE PROCEDURE P AS BEGIN X = :Y; END",
        "create or alter trigger T for X before insert as begin new.id = :v; end",
        "  RECREATE PROCEDURE P AS BEGIN END",
        "EXECUTE BLOCK AS DECLARE X INT; BEGIN X = :X; END",
        "/* c */ ALTER PROCEDURE P AS BEGIN END",
    };
    for (const char* s : psql) EXPECT_TRUE(db::hasPsqlBody(s)) << s;
    // Near misses: PROCEDURE within a table name, ALTER TABLE, and EXECUTE PROCEDURE, which calls
    // a body without containing one.
    const char* plain[] = {"CREATE TABLE T (A INT)", "SELECT * FROM PROCEDURE_LOG WHERE A = :A",
                           "ALTER TABLE T ADD B INT", "EXECUTE PROCEDURE P(:A)"};
    for (const char* s : plain) EXPECT_FALSE(db::hasPsqlBody(s)) << s;
}

}  // namespace
