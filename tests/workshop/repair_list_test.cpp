// The repair list's statement: what each filter lists on a real database,
// and which written conditions the list accepts or refuses.

#include "workshop/repair_list.h"

#include "core/utils/sql_text.h"
#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace workshop;

namespace {

// Has no WHERE, and leaves out columns that the filters use, such as ORIGEN and F_ENTRADA. NUMERO
// has to stay in it, because numeros() reads the results by that name.
const QString kSelect = QStringLiteral(
    "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
    "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES");

// The columns the parser tests accept, written out so that those tests need no database. A name
// outside the list, such as CLAVE, has to be refused.
const QStringList kColumnas = {"NUMERO",    "PROCESO",         "ESTADO", "NOMBRE", "OPERARIO",   "ORIGEN",
                               "F_ENTRADA", "TIPO_REPARACION", "MARCA",  "MODELO", "DEPOSITARIO"};

// The starting point of the cases: all nine processes pressed, no other filter and a fixed today.
// A case changes just what it is about.
FiltrosLista todosLosProcesos() {
    FiltrosLista f;
    f.selectListado = kSelect;
    f.procesos = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.hoy = QDate(2026, 3, 15);
    return f;
}

// Five repairs on a real database, chosen so that each filter separates them differently. A
// generated statement is judged by the numbers it returns, not by its text.
class ListaReparacionesTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The real table's columns are what a written condition may name, so they are read from
        // the database.
        columnas_ = utils::ColumnasTabla(conn(), "REPARACIONES");
        struct Fila {
            int numero, proceso, estado;
            const char* operario;
            const char* origen;
            QDate entrada;
            const char* tipo;
            const char* nombre;
        };
        // The rows carry the edge cases. Row 2 entered on 13 February, exactly 30 days before 15
        // March, and row 3 one day earlier, so a 30-day limit keeps 2 and drops 3. Origin is empty
        // in row 2 and NULL in row 3, and both count as none. Row 4 has a repair type that is no
        // number, and row 5 has no entry date.
        const Fila filas[] = {
            {1, 1, 0, "ANA", "WEB", QDate(2026, 3, 10), "1", "TALLER SUR"},
            {2, 2, 3, nullptr, "", QDate(2026, 2, 13), "2", "O'BRIEN"},
            {3, 4, 3, "LUIS", nullptr, QDate(2026, 2, 12), "3", "WHERE S.L."},
            {4, 8, 5, "ANA", "TIENDA", QDate(2025, 1, 1), "X", "PEREZ"},
            {5, 9, 0, nullptr, "WEB", QDate(), "1", "GOMEZ"},
        };
        for (const Fila& r : filas)
            conn().execute(
                "INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, OPERARIO, ORIGEN, "
                "F_ENTRADA, TIPO_REPARACION, NOMBRE) VALUES (:N, :P, :E, :O, :ORI, :F, :T, :NOM)",
                {{"N", r.numero},
                 {"P", r.proceso},
                 {"E", r.estado},
                 {"O", r.operario ? db::Value(r.operario) : db::Value()},
                 {"ORI", r.origen ? db::Value(r.origen) : db::Value()},
                 {"F", db::Value(r.entrada)},
                 {"T", r.tipo},
                 {"NOM", r.nombre}});
    }

    // Runs the statement with its parameters and returns the numbers as a set, so the sort order
    // plays no part in these comparisons.
    std::set<int> numeros(const ConsultaLista& c) {
        std::set<int> r;
        db::Query q(conn(), c.sql);
        q.setParams(c.params);
        q.execute();
        while (q.next()) r.insert(int(q.value("NUMERO").asInt()));
        return r;
    }

    QStringList columnas_;
};

TEST_F(ListaReparacionesTest, CadaFiltroListaSusReparaciones) {
    struct Caso {
        const char* nombre;
        std::function<void(FiltrosLista&)> ajusta;
        std::set<int> esperados;
    };
    const Caso casos[] = {
        {"todos los procesos", [](FiltrosLista&) {}, {1, 2, 3, 4, 5}},
        {"ningún proceso pulsado no lista nada",
         [](FiltrosLista& f) {
             // State 3 alone would list 2 and 3. With no process pressed the result must be empty
             // all the same, not unfiltered.
             f.procesos.clear();
             f.estados = {3};
         },
         {}},
        {"procesos pulsados",
         [](FiltrosLista& f) {
             // Processes 1, 2, 4 and 9 belong to rows 1, 2, 3 and 5; row 4 is in process 8 and
             // drops out.
             f.procesos = {1, 2, 4, 9};
         },
         {1, 2, 3, 5}},
        {"un estado", [](FiltrosLista& f) { f.estados = {3}; }, {2, 3}},
        {"no asignadas", [](FiltrosLista& f) { f.operario = Seleccion::Ninguno; }, {2, 5}},
        {"un operario",
         [](FiltrosLista& f) {
             f.operario = Seleccion::Valor;
             f.nombreOperario = "ANA";
         },
         {1, 4}},
        {"sin origen", [](FiltrosLista& f) { f.origen = Seleccion::Ninguno; }, {2, 3}},
        {"un origen",
         [](FiltrosLista& f) {
             f.origen = Seleccion::Valor;
             f.nombreOrigen = "WEB";
         },
         {1, 5}},
        {"30 días el 15 de marzo desde el 13 de febrero", [](FiltrosLista& f) { f.dias = 30; }, {1, 2}},
        {"días 0 sin límite", [](FiltrosLista& f) { f.dias = 0; }, {1, 2, 3, 4, 5}},
        {"avanzado: cliente con comilla",
         [](FiltrosLista& f) {
             // The quote in the name must reach the database as part of the value and not end the
             // text.
             f.avanzado = true;
             f.cliente = "O'BRIEN";
         },
         {2}},
        {"avanzado sin marcar no filtra",
         [](FiltrosLista& f) {
             // Customer and types are set but avanzado is not, so both are ignored and the five
             // rows stay.
             f.cliente = "O'BRIEN";
             f.tiposReparacion = {2};
         },
         {1, 2, 3, 4, 5}},
        {"un tipo de reparación",
         [](FiltrosLista& f) {
             f.avanzado = true;
             f.tiposReparacion = {1};
         },
         {1, 5}},
        {"varios tipos con un valor no numérico en la tabla",
         [](FiltrosLista& f) {
             // The 'X' of row 4 must not cause a conversion error when types are compared with
             // numbers.
             f.avanzado = true;
             f.tiposReparacion = {2, 3};
         },
         {2, 3}},
        {"filtro del usuario", [](FiltrosLista& f) { f.filtroUsuario = "OPERARIO = 'ANA'"; }, {1, 4}},
        {"un OR del usuario no escapa de los procesos",
         [](FiltrosLista& f) {
             // The user's condition has to be enclosed. Joined bare, "PROCESO IN (1) AND NUMERO =
             // 1 OR NUMERO = 4" would let row 4 through, since AND binds tighter than OR.
             f.procesos = {1};
             f.filtroUsuario = "NUMERO = 1 OR NUMERO = 4";
         },
         {1}},
        {"filtro extra de la ventana de localización",
         [](FiltrosLista& f) { f.filtroExtra = "WHERE (NOMBRE LIKE '%TALLER%')AND (PROCESO <> 8) "; },
         {1}},
        {"filtro extra con ORDER BY del doble clic",
         [](FiltrosLista& f) { f.filtroExtra = " WHERE (NUMERO=3)ORDER BY NUMERO"; },
         {3}},
        {"WHERE dentro de un valor se conserva",
         [](FiltrosLista& f) { f.filtroExtra = "(NOMBRE = 'WHERE S.L.')"; },
         {3}},
        {"filtro extra y del usuario juntos",
         [](FiltrosLista& f) {
             // ANA has rows 1 and 4, and process 8 has row 4. Both filters must hold together,
             // which leaves 4.
             f.filtroExtra = "(OPERARIO = 'ANA')";
             f.filtroUsuario = "PROCESO = 8";
         },
         {4}},
        {"STARTING WITH", [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING WITH 'TALLER'"; }, {1}},
        {"STARTING sin WITH", [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING 'PE'"; }, {4}},
        {"STARTING WITH no es CONTAINING", [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING WITH 'SUR'"; }, {}},
        // Texts longer than the column match nothing, without an error.
        {"igual a un texto más largo que la columna",
         [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE = '" + QString("TALLER SUR ").repeated(40) + "'"; },
         {}},
        {"LIKE de un texto largo",
         [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE LIKE '%" + QString("X").repeated(300) + "%'"; },
         {}},
        {"STARTING WITH un texto largo",
         [](FiltrosLista& f) {
             // Row 1 is 'TALLER SUR' without the 300 blanks. STARTING WITH counts blanks, so the
             // row does not match, and the overlong text must not raise an error either.
             f.filtroUsuario = "NOMBRE STARTING WITH 'TALLER SUR" + QString(" ").repeated(300) + "'";
         },
         {}},
        {"IN con un texto largo",
         [](FiltrosLista& f) { f.filtroUsuario = "OPERARIO IN ('ANA', '" + QString("L").repeated(100) + "')"; },
         {1, 4}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        FiltrosLista f = todosLosProcesos();
        c.ajusta(f);
        ConsultaLista q;
        // Building is checked apart from running, so a condition refused by the parser is not
        // confused with an error of the database.
        ASSERT_NO_THROW(q = ConstruyeConsultaLista(f, columnas_));
        DB_ASSERT_NO_THROW(EXPECT_EQ(numeros(q), c.esperados) << q.sql.toStdString());
    }
}

TEST_F(ListaReparacionesTest, OrdenPorLaColumnaElegida) {
    FiltrosLista f = todosLosProcesos();
    f.columnaOrden = "ESTADO";
    f.descendente = true;
    ConsultaLista c = ConstruyeConsultaLista(f, columnas_);
    EXPECT_TRUE(c.sql.endsWith(" ORDER BY ESTADO DESC"));
    db::Query q(conn(), c.sql);
    q.setParams(c.params);
    q.execute();
    ASSERT_TRUE(q.next());
    // The highest state among the five rows is the 5 of row 4, which must come first when sorting
    // downwards.
    EXPECT_EQ(q.value("ESTADO").asInt(), 5);
    // A name that is no column orders by number.
    f.columnaOrden = "ESTADO; DELETE";
    // The given text is not copied into the statement: the order falls back to NUMERO, while the
    // descending direction is kept.
    EXPECT_TRUE(ConstruyeConsultaLista(f, columnas_).sql.endsWith(" ORDER BY NUMERO DESC"));
}

TEST_F(ListaReparacionesTest, LaBusquedaConservaLaRestriccionDelUsuario) {
    const db::Condition porNumero{"NUMERO = :NUMERO", {{"NUMERO", 4}}};
    EXPECT_EQ(numeros(ConsultaBusqueda(kSelect, porNumero, "", columnas_)), std::set<int>{4});
    // Row 4 belongs to ANA, so a search by its number finds nothing for a user restricted to LUIS.
    EXPECT_EQ(numeros(ConsultaBusqueda(kSelect, porNumero, "OPERARIO = 'LUIS'", columnas_)), std::set<int>{});
    // The search text is built from a column and a value, then parsed like any other condition, so
    // the quote in the value has to survive both steps.
    const db::Condition campo = ParseaCondicion(CondicionValorCampo("NOMBRE", "O'BRIEN"), columnas_, "B");
    EXPECT_EQ(numeros(ConsultaBusqueda(kSelect, campo, "PROCESO < 8", columnas_)), std::set<int>{2});
}

// Checks the rewritten text and its parameters without a database. Values leave the text and
// become parameters, numbered in reading order after the given prefix: "P" gives :P1, :P2.
TEST(ParseaCondicion, AceptaCondicionesComoParametros) {
    struct Caso {
        const char* entrada;
        const char* texto;
        db::Params params;
    };
    // Text values are cast to their own length after unescaping: 'A''B' is A'B, three characters,
    // hence VARCHAR(3). Numbers are bound without a cast. Column names come out quoted and
    // keywords in capitals, and a lone STARTING gains its WITH.
    const Caso casos[] = {
        {"", "", {}},
        {"  WHERE  ", "", {}},
        {"nombre = 'A''B'", "\"NOMBRE\" = CAST(:P1 AS VARCHAR(3))", {{"P1", "A'B"}}},
        {"(PROCESO<>8) and not (ESTADO in (1, -2))",
         "(\"PROCESO\" <> :P1) AND NOT (\"ESTADO\" IN (:P2, :P3))",
         {{"P1", 8}, {"P2", 1}, {"P3", -2}}},
        {"OPERARIO IS NOT NULL OR ORIGEN is null", "\"OPERARIO\" IS NOT NULL OR \"ORIGEN\" IS NULL", {}},
        {"upper(NOMBRE) like '%SUR%'", "UPPER(\"NOMBRE\") LIKE CAST(:P1 AS VARCHAR(5))", {{"P1", "%SUR%"}}},
        {"F_ENTRADA between '01.01.2026' and CURRENT_DATE",
         "\"F_ENTRADA\" BETWEEN CAST(:P1 AS VARCHAR(10)) AND CURRENT_DATE",
         {{"P1", "01.01.2026"}}},
        {"NOMBRE starting 'TA' AND MARCA containing 'son'",
         "\"NOMBRE\" STARTING WITH CAST(:P1 AS VARCHAR(2)) AND \"MARCA\" CONTAINING CAST(:P2 AS VARCHAR(3))",
         {{"P1", "TA"}, {"P2", "son"}}},
        {"DEPOSITARIO = NOMBRE", "\"DEPOSITARIO\" = \"NOMBRE\"", {}},
        {"NOMBRE = '--; DROP TABLE X'", "\"NOMBRE\" = CAST(:P1 AS VARCHAR(16))", {{"P1", "--; DROP TABLE X"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        db::Condition f;
        ASSERT_NO_THROW(f = ParseaCondicion(c.entrada, kColumnas, "P"));
        EXPECT_EQ(f.sql.toStdString(), c.texto);
        // Fatal, because the loop below uses the same index on both lists and would read past the
        // end of the shorter one.
        ASSERT_EQ(f.params.size(), c.params.size());
        for (size_t i = 0; i < f.params.size(); ++i) {
            EXPECT_EQ(f.params[i].first, c.params[i].first);
            EXPECT_EQ(f.params[i].second.asString(), c.params[i].second.asString());
        }
    }
}

// The refused texts include statements after a semicolon, comments, subqueries, unknown columns
// and unfinished conditions. Each comparison needs a column of its own: in "NOMBRE = 'x' OR 1=1"
// the first part is valid, yet the whole is refused.
TEST(ParseaCondicion, RechazaLoQueNoEsUnaCondicionDeReparaciones) {
    struct Caso {
        const char* entrada;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"NOMBRE = 'x'; DELETE FROM REPARACIONES", "«;»"},
        {"NOMBRE = 'x' -- comentario", "«-»"},
        {"CLAVE = 1", "la columna «CLAVE» no existe"},
        {"1 = 1", "no usa ninguna columna"},
        {"NOMBRE = 'x' OR 1=1", "no usa ninguna columna"},
        {"NUMERO IN (SELECT NUMERO FROM REPARACIONES)", "se esperaba una columna en lugar de «SELECT»"},
        {"NOMBRE = 'sin cerrar", "falta cerrar"},
        {"(NOMBRE = 'a'", "falta cerrar un paréntesis"},
        {"NOMBRE", "incompleta"},
        {"NOMBRE = 'a' NUMERO = 1", "sobra «NUMERO»"},
        {"/* x */ NUMERO = 1", "«/»"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        try {
            ParseaCondicion(c.entrada, kColumnas, "P");
            // Reached just when the parser accepted the text. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "aceptada";
        } catch (const db::ConditionError& e) {
            // The message has a fixed beginning for the user and then the reason; the cases check
            // the reason, so a text refused on other grounds is noticed.
            EXPECT_TRUE(e.message().startsWith("El filtro de reparaciones no es válido"));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensaje))) << e.message().toStdString();
        }
    }
}

TEST(FilaVencida, FechaPrometidaPasadaEnElTaller) {
    const QDate hoy(2026, 3, 15);
    struct Caso {
        QDate prevista;
        int proceso;
        bool vencida;
    };
    // A date of today already counts as overdue, and tomorrow's does not. Yesterday's is overdue
    // in process 4 but not in 7 or 8. Without a date the row is overdue in process 9 and not in 6.
    const Caso casos[] = {
        {hoy.addDays(-1), 4, true},  {hoy, 1, true},     {hoy.addDays(1), 4, false}, {hoy.addDays(-1), 7, false},
        {hoy.addDays(-1), 8, false}, {QDate(), 9, true}, {QDate(), 6, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FilaVencida(c.prevista, c.proceso, hoy), c.vencida)
            << c.prevista.toString().toStdString() << " " << c.proceso;
}

TEST(ListaTags, EntreParentesisOCero) {
    // An empty list becomes "(0)", because SQL does not accept IN with empty parentheses.
    EXPECT_EQ(ListaTags({}), "(0)");
    EXPECT_EQ(ListaTags({1, 2, 9}), "(1,2,9)");
}

}  // namespace
