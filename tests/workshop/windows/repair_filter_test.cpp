// The repair filter window (its fragment, its own results, and the list
// rebuilt with the fragment) and the repair locator on the order table.

#include "windows_fixture.h"

#include "core/utils/sql_text.h"
#include "platform/db/query_dataset.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_searches.h"
#include "workshop/repair_list.h"
#include "workshop/windows/repair_filter.h"
#include "workshop/windows/repair_lookup.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace workshop;
using test::EnVentanaModal;

// In text columns (category 2) a star at either end turns the test into LIKE with % on both sides.
// In the number and date cases the star is dropped and equality stays, so 15* finds just 15. Text
// is upper-cased, quotes are doubled, and without delivered orders PROCESO <> 8 is added. Spacing
// counts, as whole strings are compared.
TEST(FiltroReparaciones, FragmentsOfAValueAndOfANumber) {
    struct Caso {
        const char* columna;
        int categoria;
        const char* valor;
        bool entregadas;
        const char* fragmento;
    } casos[] = {
        {"NOMBRE", 2, "taller*", false, "WHERE (NOMBRE LIKE '%TALLER%')AND (PROCESO <> 8) "},
        {"NOMBRE", 2, "*o'brien", true, "WHERE (NOMBRE LIKE '%O''BRIEN%')"},
        {"NOMBRE", 2, "peña", true, "WHERE (NOMBRE = 'PEÑA')"},
        {"NUMERO", 0, "15*", false, "WHERE (NUMERO = '15')AND (PROCESO <> 8) "},
        {"F_ENTRADA", 3, "2026-01-05*", true, "WHERE (F_ENTRADA = '2026-01-05')"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FiltroPorValor(c.columna, c.categoria, QString::fromUtf8(c.valor), c.entregadas),
                  QString::fromUtf8(c.fragmento))
            << c.valor;
    // The fragment for a number carries its own ORDER BY, unlike the ones built from a value.
    EXPECT_EQ(FiltroPorNumero(7, true), " WHERE (NUMERO=7)ORDER BY NUMERO");
    EXPECT_EQ(FiltroPorNumero(7, false), " WHERE (NUMERO=7)AND (PROCESO <> 8) ORDER BY NUMERO");
}

namespace {

// The same fragment is tried in two places: resultados reads what the window found, and lista
// builds the repair list's query with it. Both are compared as order numbers.
class FiltroTest : public test::VentanasTest {
protected:
    void SetUp() override {
        VentanasTest::SetUp();
        orden(1, "TALLER PEREZ", 4);
        // Process 8 is the one the fragments leave out unless delivered orders are asked for, so
        // this order tells the two settings apart.
        orden(2, "TALLERES SUR", 8);
        orden(3, "OTRO", 4);
        orden(4, "MI TALLER", 2);
        orden(5, "TALLER OCULTO", 4);  // outside the user's restriction
        dm().TReparaciones->open();
    }
    // The list rebuilt with every process pressed, the fragment as its extra
    // filter and the user's restriction.
    QList<int> lista(const QString& fragmento) {
        FiltrosLista f;
        f.selectListado = "SELECT NUMERO FROM REPARACIONES";
        f.procesos = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        // The fragment passes through BusquedasOrden instead of going straight into the filter, so
        // its conversion into the extra filter is tested too.
        BusquedasOrden b;
        b.CondicionElegida(fragmento);
        f.filtroExtra = b.filtroExtra();
        f.filtroUsuario = kRestriccion;
        // The builder is given the table's real column names. It returns SQL and parameters as a
        // pair, and they have to be run together.
        const ConsultaLista c = ConstruyeConsultaLista(f, utils::ColumnasTabla(dmConn(), "REPARACIONES"));
        return numeros(c.sql, c.params);
    }
    QList<int> resultados(TVLocFiltro& v) {
        QList<int> r;
        db::QueryDataset& q = *v.consulta();
        // A search that never ran leaves the query inactive, which counts as no results.
        if (!q.isActive()) return r;
        for (q.first(); !q.eof(); q.next()) r << int(q["NUMERO"].asInt());
        return r;
    }
    static constexpr const char* kRestriccion = "NUMERO <> 5";
};

}  // namespace

TEST_F(FiltroTest, SearchByAColumnAndTheListItGives) {
    // The two expected lists differ in order, not in content. By name, MI TALLER (4) comes before
    // TALLER PEREZ (1) and TALLERES SUR (2); by number the same orders are 1, 2, 4.
    struct Caso {
        const char* campo;
        const char* valor;
        bool entregadas;
        QList<int> ventana;  // ordered by the column searched
        QList<int> lista;    // ordered by number
    } casos[] = {
        {"NOMBRE", "taller*", false, {4, 1}, {1, 4}},
        {"NOMBRE", "taller*", true, {4, 1, 2}, {1, 2, 4}},
        {"NOMBRE", "otro", false, {3}, {3}},
        {"NUMERO", "2*", true, {2}, {2}},
        {"NUMERO", "2", false, {}, {}},
    };
    for (const Caso& c : casos) {
        TVLocFiltro v(dm());
        // The restriction is set before the window opens, so that order 5, which also matches
        // taller*, stays out of its results.
        v.filtroUsuario = kRestriccion;
        QList<int> vistos;
        // The callback runs inside SeleccionaFiltro further down. It captures by reference, so
        // vistos is filled by the time that call returns.
        EnVentanaModal([&] {
            // Shown by its caption, searched by its column.
            EXPECT_EQ(v.cbCampos()->currentText(), db::caption(dm().TReparaciones->fieldByName(c.campo)));
            EXPECT_EQ(v.ColumnaElegida(), c.campo);
            v.eValor()->setText(c.valor);
            EXPECT_TRUE(v.Filtrar());
            // The results are copied out while the window is still open, before the click on OK
            // ends it.
            vistos = resultados(v);
            EXPECT_TRUE(v.bOk()->isDefault());
            v.bOk()->click();
        });
        ASSERT_EQ(v.SeleccionaFiltro(dm().dsTReparaciones, c.campo, c.entregadas, {}), 1);
        EXPECT_EQ(vistos, c.ventana) << c.campo << " " << c.valor;
        // The chosen fragment has to give the same orders in the rebuilt list, where the window's
        // own query plays no part.
        EXPECT_EQ(lista(v.FiltroSeleccionado), c.lista) << v.FiltroSeleccionado.toStdString();
    }
    // The window's grid layout was made from the table's columns on first show.
    EXPECT_TRUE(QFileInfo::exists(TVLocFiltro::ficheroDiseno()));
}

// Rows count from 0, so row 2 is TALLER PEREZ, order 1. No user restriction is set here, which is
// why TALLER OCULTO takes up a row.
TEST_F(FiltroTest, DoubleClickPicksOneOrderAndCancelLeavesNothing) {
    TVLocFiltro v(dm());
    EnVentanaModal([&] {
        v.eValor()->setText("taller*");
        ASSERT_TRUE(v.Filtrar());
        v.EligeFila(2);  // MI TALLER, TALLER OCULTO, TALLER PEREZ, TALLERES SUR
    });
    // The column name is given in lower case and must still be recognised.
    ASSERT_EQ(v.SeleccionaFiltro(dm().dsTReparaciones, "nombre", true, {}), 1);
    // Picking a row replaces the condition on the name with one on the order's number.
    EXPECT_EQ(v.FiltroSeleccionado, " WHERE (NUMERO=1)ORDER BY NUMERO");
    EXPECT_EQ(lista(v.FiltroSeleccionado), QList<int>{1});

    // The same window object is used again, so cancelling must also clear the fragment left by the
    // previous choice.
    EnVentanaModal([&] { v.reject(); });
    EXPECT_EQ(v.SeleccionaFiltro(dm().dsTReparaciones, "NOMBRE", true, "x"), 0);
    EXPECT_TRUE(v.FiltroSeleccionado.isEmpty());
}

TEST_F(FiltroTest, ColumnThatIsNoFieldSearchesNothing) {
    test::ScriptedMessages msgs;
    msgs.acknowledgeNotices();
    TVLocFiltro v(dm());
    EnVentanaModal([&] {
        v.cbCampos()->setEditText("NO_EXISTE");
        v.eValor()->setText("1");
        EXPECT_FALSE(v.Filtrar());
        EXPECT_FALSE(v.consulta()->isActive());
        // OK can still be pressed after the failed search, but the window then hands back an empty
        // fragment.
        v.bOk()->click();
    });
    v.SeleccionaFiltro(dm().dsTReparaciones, "NOMBRE", false, {});
    EXPECT_TRUE(v.FiltroSeleccionado.isEmpty());
    // One message for the whole run: pressing OK afterwards must not report the same error again.
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.messages()[0].text.contains("NO_EXISTE"));
}

// The condition holds a named parameter and the value travels apart from it, so nothing typed ends
// up in the SQL text.
TEST(LocalizadorReparaciones, ConditionByTheColumnsCategory) {
    // An approximate search means LIKE with % on both sides for text, but >= for a number. The
    // blanks around 3 are ignored, and 2,5 with a decimal comma is read as 2.5.
    struct Caso {
        int categoria;
        const char* valor;
        bool aproximado;
        const char* texto;
        db::Value valor_;
    } casos[] = {
        {2, "taller", true, "UPPER(C) LIKE :P", db::Value("%TALLER%")},
        {2, "otro", false, "UPPER(C) = :P", db::Value("OTRO")},
        {0, " 3 ", true, "C >= :P", db::Value(qint64(3))},
        {1, "2,5", false, "C = :P", db::Value(2.5)},
    };
    for (const Caso& c : casos) {
        const CondicionLocalizador r = CondicionLocaliza("C", c.categoria, c.valor, c.aproximado, "P");
        EXPECT_EQ(r.texto, c.texto) << c.valor;
        // Values are compared through their text form, so 3 and 2.5 are checked as written, not by
        // stored type.
        EXPECT_EQ(r.valor.asString(), c.valor_.asString()) << c.valor;
        EXPECT_TRUE(r.error.isEmpty());
    }
    // A word in a number column gives no condition at all, just an error naming the word, so a
    // caller has to look at error before using texto.
    const CondicionLocalizador mal = CondicionLocaliza("NUMERO", 0, "dos", false, "P");
    EXPECT_TRUE(mal.texto.isEmpty());
    EXPECT_TRUE(mal.error.contains("dos"));
}
