// The model catalogue from the orders, the model choice window and the
// deletion of delivered orders.

#include "windows_fixture.h"

#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/windows/history_deletion.h"
#include "workshop/windows/models.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace workshop;
using test::EnVentanaModal;

namespace {
// Orders are written straight into REPARACIONES with SQL, and MODELOS is read back as sorted text,
// so the filling is checked without going through any order window.
class ModelosTest : public test::VentanasTest {
protected:
    // A null marca is bound as SQL NULL, not as an empty string, which is how a test stores an
    // order without a brand. PROCESO is fixed at 4.
    void aparato(int numero, const char* marca, const char* modelo, const char* tipo) {
        exec("INSERT INTO REPARACIONES (NUMERO, MARCA, MODELO, TIPO_APARATO, PROCESO) VALUES (:N, :A, :M, :T, 4)",
             {{"N", numero},
              {"A", marca ? db::Value(QString(marca)) : db::Value()},
              {"M", db::Value(QString(modelo))},
              {"T", db::Value(QString(tipo))}});
    }
    QStringList catalogo() {
        QStringList r;
        // The three parts become one string such as SONY/TV/KDL40. ORDER BY 1 sorts on that joined
        // text, so an expected list must be written in that order.
        db::Query q(dmConn(), "SELECT MARCA || '/' || TIPO || '/' || MODELO FROM MODELOS ORDER BY 1");
        q.execute();
        while (q.next()) r << q.value(0).asString();
        return r;
    }
};
}  // namespace

// Orders 1 and 2 share one combination, order 5 differs from them by type, and the combination of
// order 3 is already in MODELOS. Five orders therefore give two new rows, the number Genera
// returns.
TEST_F(ModelosTest, CatalogueIsFilledOnce) {
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'X1')");
    aparato(1, "SONY", "KDL40", "TV");
    aparato(2, "SONY", "KDL40", "TV");
    aparato(3, "LG", "X1", "TV");
    aparato(4, nullptr, "SINMARCA", "TV");  // no brand: no catalogue row
    aparato(5, "SONY", "KDL40", "MONITOR");
    // Orders stored before the catalogue kept itself (converted, imported).
    exec("DELETE FROM MODELOS WHERE MARCA <> 'LG'");
    TFGeneraModelos w(dm());
    EXPECT_EQ(w.Genera(), 2);
    EXPECT_EQ(catalogo(), (QStringList{"LG/TV/X1", "SONY/MONITOR/KDL40", "SONY/TV/KDL40"}));
    EXPECT_EQ(w.Progreso->value(), w.Progreso->maximum());
    // A second run finds both combinations in place and adds nothing, so filling the catalogue can
    // be repeated without duplicates.
    EXPECT_EQ(w.Genera(), 0);
    EXPECT_EQ(catalogo().size(), 3);
}

// The result is the index into filas, or -1 when the window is closed without choosing. The rows
// share models, brands and types between them, so no single column would identify the choice.
TEST(EscogeModelo, ChosenRowOrNone) {
    const QList<ModeloCatalogo> filas{{"X1", "LG", "TV"}, {"X1", "LG", "MONITOR"}, {"X1", "SONY", "TV"}};
    // The callback is handed over before EscogeModelo is called, because that call does not return
    // until the window it opens is closed. The callback acts on the window while it is the active
    // modal one.
    EnVentanaModal([] {
        auto* w = qobject_cast<TFEscogeModelo*>(QApplication::activeModalWidget());
        // A fatal assertion inside the lambda leaves the lambda, not the test. It keeps the lines
        // below from using a null pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Selección Modelo"));
        w->Grid->setCurrentIndex(w->Grid->model()->index(2, 0));
        // The button is found by its exact caption, so a changed caption means no click. The
        // closing button further down is matched with its mnemonic ampersand included.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    EXPECT_EQ(EscogeModelo(filas, nullptr), 2);
    EnVentanaModal([] {
        for (QPushButton* b : QApplication::activeModalWidget()->findChildren<QPushButton*>())
            if (b->text() == "&Cerrar") b->click();
    });
    EXPECT_EQ(EscogeModelo(filas, nullptr), -1);
}

namespace {
class HistoricoTest : public test::VentanasTest {
protected:
    void SetUp() override {
        VentanasTest::SetUp();
        // Numbers 99 and 201 lie just outside the range 100 to 200 used below, and 150 lies inside
        // it but with process 4. That leaves 100 and 200 as the orders to delete.
        for (auto [n, p] : {std::pair{99, 8}, {100, 8}, {150, 4}, {200, 8}, {201, 8}}) {
            orden(n, "CLIENTE", p);
            exec("INSERT INTO LINEAS_REPARACION (NUMERO) VALUES (:N)", {{"N", n}});
            exec("INSERT INTO REPARACIONES_EST (NUMERO) VALUES (:N)", {{"N", n}});
        }
    }
    QList<int> quedan() { return numeros("SELECT NUMERO FROM REPARACIONES ORDER BY NUMERO"); }
    QList<int> lineas() { return numeros("SELECT NUMERO FROM LINEAS_REPARACION ORDER BY NUMERO"); }
    // DISTINCT lists an order once however many state rows it has, so the result can be compared
    // with the same list as the orders.
    QList<int> estados() { return numeros("SELECT DISTINCT NUMERO FROM REPARACIONES_EST ORDER BY NUMERO"); }
};
}  // namespace

// Both ends of the range are included: 100 and 200 go, while 150 stays because its process is not
// 8. The three tables must end with the same numbers, so no detail row outlives its order.
TEST_F(HistoricoTest, DeletesTheDeliveredOrdersOfTheRangeWithTheirRows) {
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar las Reparaciones Seleccionadas ?", ui::Result::Yes);
    TFBorraHistorico w(dm());
    EXPECT_EQ(w.ePrimero->text(), "0");
    w.ePrimero->setText("100");
    // The blanks around the number are deliberate: the field must still be read as 200.
    w.eUltimo->setText(" 200 ");
    EXPECT_EQ(w.Elimina(), 2);
    const QList<int> esperado{99, 150, 201};
    EXPECT_EQ(quedan(), esperado);
    EXPECT_EQ(lineas(), esperado);
    EXPECT_EQ(estados(), esperado);
}

// Elimina returns -1 when the deletion does not go ahead, whether the user answers No or a number
// cannot be read.
TEST_F(HistoricoTest, NoOrBadNumbersDeleteNothing) {
    const QList<int> todas{99, 100, 150, 200, 201};
    {
        test::ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar las Reparaciones Seleccionadas ?", ui::Result::No);
        TFBorraHistorico w(dm());
        w.ePrimero->setText("1");
        // The range 1 to 1000 covers all five orders, so the answer No is what keeps them.
        w.eUltimo->setText("1000");
        EXPECT_EQ(w.Elimina(), -1);
    }
    {
        test::ScriptedMessages msgs;  // refused before the question
        msgs.expect(ui::MessageKind::Error, QStringLiteral("Los números de reparación deben ser números enteros."),
                    ui::Result::Ok);
        TFBorraHistorico w(dm());
        w.ePrimero->setText("100");
        w.eUltimo->setText("2x0");
        EXPECT_EQ(w.Elimina(), -1);
    }
    EXPECT_EQ(quedan(), todas);
    EXPECT_EQ(lineas(), todas);
}
