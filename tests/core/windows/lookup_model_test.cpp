// Keyed paging of the lookup grid over several pages, with a non-unique
// order that takes nulls and a table without a primary key; and the filter
// expressions turned into parameterized conditions.

#include "lookup_fixture.h"

#include "core/utils/error.h"
#include "core/windows/lookup_filter.h"
#include "core/windows/lookup_model.h"

#include <set>

namespace {

using windows::ModeloPaginado;

// Checks that the paging model delivers each row once and in order, and that filter text becomes
// SQL with parameters. The fixture fills two tables; the paging tests open a ModeloPaginado on one
// of them, load a first page with primero, ultimo or cercano, and then fetch until an end is
// reached. The loaded rows are compared with a plain ORDER BY query, or counted where the table
// has no key. The filter test needs no database, because it hands TraduceFiltro a table
// description built by hand.
class PagingTest : public test::WindowsTest {
protected:
    static constexpr int kFilas = 450;  // more than two pages

    void SetUp() override {
        WindowsTest::SetUp();
        conn().execute("CREATE TABLE LOC_PAGINAS (ID INTEGER NOT NULL PRIMARY KEY, GRUPO VARCHAR(10))");
        conn().execute("CREATE INDEX IDX_LOC_PAGINAS_GRUPO ON LOC_PAGINAS (GRUPO)");
        conn().execute("CREATE TABLE LOC_SINCLAVE (NOMBRE VARCHAR(10), N INTEGER)");
        // One server-side block fills both tables. GRUPO is null for multiples of 7 and otherwise
        // repeats over G0 to G12: row 14 gets null, row 20 gets G7. NOMBRE has just three values,
        // 150 rows each, so a run of equal names can straddle a page boundary.
        conn().execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                               "WHILE (I <= %1) DO BEGIN "
                               "INSERT INTO LOC_PAGINAS VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, 'G' || MOD(:I, 13))); "
                               "INSERT INTO LOC_SINCLAVE VALUES ('N' || MOD(:I, 3), :I); "
                               "I = I + 1; END END")
                           .arg(kFilas));
    }

    QList<qint64> esperado(const QString& sql) {
        QList<qint64> out;
        db::Query q(conn(), sql);
        q.execute();
        while (q.next()) out << q.value(0).asInt();
        return out;
    }
    // Reads only the rows loaded so far, so the paging loops must have reached both ends before
    // the result can equal the whole table.
    static QList<qint64> columna(const ModeloPaginado& m, int c) {
        QList<qint64> out;
        for (int i = 0; i < m.rowCount(); ++i) out << m.fila(i)[size_t(c)].asInt();
        return out;
    }
    static void hastaElFinal(ModeloPaginado& m) {
        while (m.canFetchMore({})) m.fetchMore({});
    }
    static void hastaElPrincipio(ModeloPaginado& m) {
        while (m.hayAnteriores()) m.cargaAnteriores();
    }
};

TEST_F(PagingTest, EveryRowComesOnceInOrderWhicheverWayTheGridScrolls) {
    const auto tabla = windows::LeeTabla(conn(), "LOC_PAGINAS");
    // GRUPO repeats, so ID settles the order within a group; without a tie-breaker the expected
    // list would not be unique.
    const auto orden = esperado("SELECT ID FROM LOC_PAGINAS ORDER BY GRUPO, ID");  // nulls first
    ModeloPaginado m;
    m.abre(conn(), tabla, {"GRUPO"});

    m.primero();
    EXPECT_EQ(m.rowCount(), ModeloPaginado::kPagina);  // one page, not the table
    hastaElFinal(m);
    EXPECT_EQ(columna(m, 0), orden);

    m.ultimo();
    EXPECT_EQ(m.rowCount(), ModeloPaginado::kPagina);
    hastaElPrincipio(m);
    EXPECT_EQ(columna(m, 0), orden);

    // From a key in the middle, both ways.
    const int fila = m.cercano(QString("G5"));
    EXPECT_EQ(fila, 0);
    EXPECT_EQ(m.fila(0)[1].asString(), "G5");
    // cercano starts in the middle of the order, so rows are missing on both sides until both
    // loops have run.
    hastaElPrincipio(m);
    hastaElFinal(m);
    EXPECT_EQ(columna(m, 0), orden);

    // Reloading around a row keeps it current.
    const qint64 id = m.fila(300)[0].asInt();
    // The row may get another number when the rows are reloaded, so the check follows the returned
    // number and compares the ID.
    const int nueva = m.refresca(300);
    EXPECT_EQ(m.fila(nueva)[0].asInt(), id);
}

TEST_F(PagingTest, ATableWithoutKeyPagesOnTheRecordKey) {
    const auto tabla = windows::LeeTabla(conn(), "LOC_SINCLAVE");
    ASSERT_TRUE(tabla.clavePrimaria.isEmpty());
    ModeloPaginado m;
    m.abre(conn(), tabla, {"NOMBRE"});
    m.primero();
    hastaElFinal(m);
    ASSERT_EQ(m.rowCount(), kFilas);
    // N is unique, so 450 distinct values in 450 rows mean that none was repeated or skipped.
    std::set<qint64> vistos;
    QString anterior;
    for (int i = 0; i < m.rowCount(); ++i) {
        vistos.insert(m.fila(i)[1].asInt());
        EXPECT_LE(anterior, m.fila(i)[0].asString());
        anterior = m.fila(i)[0].asString();
    }
    EXPECT_EQ(vistos.size(), size_t(kFilas));
    m.ultimo();
    hastaElPrincipio(m);
    EXPECT_EQ(m.rowCount(), kFilas);
}

TEST_F(PagingTest, AConditionLimitsEveryPage) {
    const auto tabla = windows::LeeTabla(conn(), "LOC_PAGINAS");
    ModeloPaginado m;
    m.abre(conn(), tabla, {"ID"}, windows::TraduceFiltro(tabla, "GRUPO = 'G3' OR GRUPO IS NULL"));
    // Row 100 belongs to G9 and fails the filter, so the search starts from a key that is absent;
    // its nearest matches are 98 and 105, both with a null group. The OR matters too: AND binds
    // tighter, so a paging condition joined to it without parentheses would let wrong rows in.
    m.cercano(qint64(100));
    hastaElPrincipio(m);
    hastaElFinal(m);
    EXPECT_EQ(columna(m, 0), esperado("SELECT ID FROM LOC_PAGINAS WHERE GRUPO = 'G3' OR GRUPO IS NULL ORDER BY ID"));
}

TEST(LookupFilter, TurnsExpressionsIntoParameterizedConditions) {
    windows::InfoTabla t;
    t.nombre = "T";
    for (const char* n : {"GRUPO", "CANTIDAD", "NOMBRE"}) {
        db::Column c;
        c.name = n;
        t.columnas.push_back(c);
    }
    // The values are listed in the order of the markers :F1, :F2 and so on. The VARCHAR length is
    // that of the unquoted text: 'it''s' becomes it's, four characters.
    struct Caso {
        QString filtro, sql;
        QList<QVariant> valores;
    } casos[] = {
        {"CANTIDAD <= -2.5", "\"CANTIDAD\" <= :F1", {-2.5}},
        {"GRUPO = 'TV'", "\"GRUPO\" = CAST(:F1 AS VARCHAR(2))", {"TV"}},
        {"grupo = 'X' and not (CANTIDAD >= 10 or NOMBRE is null)",
         "\"GRUPO\" = CAST(:F1 AS VARCHAR(1)) AND NOT (\"CANTIDAD\" >= :F2 OR \"NOMBRE\" IS NULL)",
         {"X", 10}},
        {"[nombre] LIKE 'A%'", "\"NOMBRE\" LIKE CAST(:F1 AS VARCHAR(2))", {"A%"}},
        {"5 < \"CANTIDAD\"", ":F1 < \"CANTIDAD\"", {5}},
        {"GRUPO != 'it''s'", "\"GRUPO\" <> CAST(:F1 AS VARCHAR(4))", {"it's"}},
        {"NOMBRE NOT LIKE '%x' AND CANTIDAD IS NOT NULL",
         "\"NOMBRE\" NOT LIKE CAST(:F1 AS VARCHAR(2)) AND \"CANTIDAD\" IS NOT NULL",
         {"%x"}},
        {"  ", "", {}},
    };
    for (const auto& c : casos) {
        const auto r = windows::TraduceFiltro(t, c.filtro);
        EXPECT_EQ(r.sql, c.sql) << c.filtro.toStdString();
        // Stops the test on a different count, because the loop below indexes the expected values
        // by parameter number.
        ASSERT_EQ(r.params.size(), size_t(c.valores.size())) << c.filtro.toStdString();
        for (size_t i = 0; i < r.params.size(); ++i)
            EXPECT_EQ(r.params[i].second.toVariant().toString(), c.valores[qsizetype(i)].toString());
    }

    // Only the reason is listed; the check wraps it in the full message, which quotes the filter
    // without its outer blanks.
    struct Error {
        QString filtro, motivo;
    } errores[] = {
        {"GRUPO = ", "la condición está incompleta"},
        {"GRUPO = 'X", "falta cerrar una comilla"},
        {"(GRUPO = 'X'", "falta cerrar un paréntesis"},
        {"GRUPO = NULL", "compare con NULL mediante IS NULL"},
        {"GRUPO = 'X' GRUPO", "sobra «GRUPO»"},
        {"1 = 1", "la condición que empieza en «1» no usa ninguna columna"},
        {"GRUPO = 'X' OR SELECT = 1", "se esperaba una columna en lugar de «SELECT»"},
        {"GRUPO = 'X' OR CLAVE = 1", "la tabla no tiene ninguna columna «CLAVE»"},
        {"GRUPO = 'X'; DROP TABLE T", "no se esperaba «;»"},
        {"GRUPO = 'X' -- y más", "no se esperaba «-»"},
    };
    for (const auto& e : errores) {
        try {
            windows::TraduceFiltro(t, e.filtro);
            // Reached only when nothing was thrown; without it a wrongly accepted filter would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << e.filtro.toStdString();
        } catch (const db::ConditionError& x) {
            EXPECT_EQ(x.message(), QString("El filtro «%1» no es válido: %2.").arg(e.filtro.trimmed(), e.motivo));
        }
    }
}

}  // namespace
