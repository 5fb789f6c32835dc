/*
 * Runs psqlWrites over a table of PSQL bodies and compares the columns of T it reports as writable
 * with the expected ones. Writes come from two sources: assignments or INTO targets on NEW in a
 * BEFORE trigger, and UPDATE statements on T in any code. When the analysis cannot name the
 * columns it sets the all flag instead.
 */
#include "platform/db/psql_writes.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A QSet has no fixed order, so the names are sorted before comparing; the expected lists must be
// written in that same order, capitals before lower case.
QStringList ordenadas(const QSet<QString>& s) {
    QStringList l(s.begin(), s.end());
    std::sort(l.begin(), l.end());
    return l;
}

// What a trigger or procedure of table T can write in T's rows; a column
// it only reads stays out, and whatever cannot be followed is all of them.
TEST(PsqlWrites, TheColumnsACodeOfTheTableCanWrite) {
    // In the second case B, C, D, E, H and J are only read and NEW.I stands inside a string
    // literal, which leaves A, F and G. In the UPDATE with TOTAL, the commas within COALESCE, IIF
    // and the subquery must not be taken as the start of another assignment, so the result is F, N
    // and TOTAL. Unquoted names are folded to capitals (NEW.a gives A), while quoted ones keep
    // their case (Mixta).
    const struct {
        const char* nombre;
        const char* fuente;
        // When false, the expected columns come from UPDATE statements on T alone.
        bool antes;  // a BEFORE trigger of T
        // Expected for statements built as text, UPDATE OR INSERT or MERGE into T, and a SET with
        // a parenthesised column list.
        bool todas;
        QStringList columnas;
    } casos[] = {
        {"asignación", "AS BEGIN NEW.A = 1; END", true, false, {"A"}},
        {"comparaciones y lecturas",
         "AS BEGIN IF (NEW.B = 1 AND NEW.C <> OLD.C) THEN NEW.A = NEW.D; "
         "IF (NEW.E >= 2) THEN NEW.F = 'x'; ELSE NEW.G = NEW.H || ':NEW.I = 1'; "
         "INSERT INTO OTRA (X) VALUES (NEW.J); END",
         true,
         false,
         {"A", "F", "G"}},
        {"tras un bloque, en bucles y manejadores",
         "AS BEGIN IF (NEW.B IS NULL) THEN BEGIN NEW.A = 1; END NEW.C = 2; "
         "WHILE (NEW.D < 3) DO NEW.D = NEW.D + 1; WHEN ANY DO NEW.E = 0; END",
         true,
         false,
         {"A", "C", "D", "E"}},
        {"leída en variables",
         "AS DECLARE N INTEGER; BEGIN SELECT X FROM OTRA WHERE Y = NEW.B INTO :NEW.A; "
         "EXECUTE PROCEDURE P(NEW.C) RETURNING_VALUES NEW.D, :N; "
         "FOR SELECT X FROM OTRA INTO :N DO NEW.E = :N; SELECT 1 FROM RDB$DATABASE WHERE NEW.F = 1 INTO :N; END",
         true,
         false,
         {"A", "D", "E"}},
        {"nombres entre comillas y comentarios",
         "AS BEGIN NEW.\"Mixta\" = 1; -- NEW.X = 2;\n /* NEW.Y = 3; */ NEW.a = 4; END",
         true,
         false,
         {"A", "Mixta"}},
        {"disparador AFTER: NEW no se escribe",
         "AS BEGIN POST_EVENT 'x'; IF (NEW.A = 1) THEN EXIT; END",
         false,
         false,
         {}},
        {"UPDATE de la tabla en otro código",
         "AS BEGIN UPDATE T SET TOTAL = COALESCE(TOTAL, 0) + NEW.X, N = (SELECT COUNT(*) FROM L WHERE L.C = NEW.C), "
         "F = IIF(NEW.X > 0, 1, 2) WHERE ID = NEW.ID; UPDATE OTRA SET Z = 1; END",
         false,
         false,
         {"F", "N", "TOTAL"}},
        {"UPDATE con alias y RETURNING",
         "AS DECLARE V INTEGER; BEGIN UPDATE T AS C SET C.A = 1 WHERE C.ID = 1 RETURNING C.B INTO :V; "
         "UPDATE \"T\" X SET B = 2; END",
         false,
         false,
         {"A", "B"}},
        {"SELECT ... FOR UPDATE no escribe",
         "AS BEGIN FOR SELECT 1 FROM T FOR UPDATE INTO :V DO EXIT; END",
         false,
         false,
         {}},
        {"sentencias hechas como texto", "AS BEGIN EXECUTE STATEMENT 'UPDATE T SET A = 1'; END", false, true, {}},
        {"UPDATE OR INSERT en la tabla",
         "AS BEGIN UPDATE OR INSERT INTO T (ID, A) VALUES (1, 2) MATCHING (ID); END",
         false,
         true,
         {}},
        {"MERGE en la tabla",
         "AS BEGIN MERGE INTO T USING OTRA O ON T.ID = O.ID WHEN MATCHED THEN UPDATE SET A = O.A; END",
         false,
         true,
         {}},
        {"UPDATE de la tabla que no se sigue", "AS BEGIN UPDATE T SET (A, B) = (1, 2); END", false, true, {}},
        {"otras tablas",
         "AS BEGIN UPDATE OTRA SET A = 1; MERGE INTO OTRA USING T ON 1 = 1 WHEN MATCHED THEN DELETE; END",
         true,
         false,
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const db::PsqlWrites w = db::psqlWrites(QString::fromUtf8(c.fuente), "T", c.antes);
        EXPECT_EQ(w.all, c.todas);
        // With the all flag set the column list carries no expectation, so those cases leave it
        // empty and it is not compared.
        if (!c.todas) {
            EXPECT_EQ(ordenadas(w.columns), c.columnas);
        }
    }
}

}  // namespace
