// The compatible devices of a model: the open repair orders of that brand
// and model and the stock rows of the article coded brand-model, the
// values bound (a quote in a brand is just a letter).

#include "articles_fixture.h"

#include "articles/compatible_devices.h"
#include "articles/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/query_dataset.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using articles::TFAparatosCompatibles;

// Adds repair orders and reads back their numbers in the order the window's query gives them, so
// the lists compared in the tests check the order as well as the contents.
class AparatosCompatibles : public test::ArticulosTest {
protected:
    void reparacion(int numero, const QString& marca, const QString& modelo, int proceso) {
        exec(
            "INSERT INTO REPARACIONES (NUMERO, MARCA, MODELO, PROCESO, SITUACION_ALMACEN) VALUES (:N, :M, :O, :P, 'E1')",
            {{"N", numero}, {"M", marca}, {"O", modelo}, {"P", proceso}});
    }
    static QList<qint64> numeros(db::Dataset& q) {
        QList<qint64> l;
        for (q.first(); !q.eof(); q.next()) l << q.fieldByName("NUMERO").asInt();
        return l;
    }
};

TEST_F(AparatosCompatibles, OpenRepairsOfTheModelAndTheStockOfItsArticle) {
    reparacion(1, "SONY", "KD55", 2);
    reparacion(2, "SONY", "KD55", 8);
    // Order 3 differs in the model alone, and 2 and 4 in the process alone: 8 takes an order out
    // of the list while the higher 9 stays in, so the rule is not a simple upper limit.
    reparacion(3, "SONY", "KD65", 2);
    reparacion(4, "SONY", "KD55", 9);
    reparacion(5, "O'NEIL", "X-1", 1);
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'CENTRAL')");
    articulo("SONY-KD55", "Televisor de muestra");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, SITUACION, STOCK) VALUES ('01', 'SONY-KD55', 'E-4', 2)");
    // Warehouse 02 has no row in NOMBRES_ALMACENES. Its stock must still be listed, with a null
    // name, where an inner join would drop it.
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('02', 'SONY-KD55', 1)");

    TFAparatosCompatibles v(dmConn());
    v.Carga("SONY", "KD55");
    EXPECT_EQ(v.lblModelo->text(), "SONY-KD55");
    EXPECT_EQ(numeros(*v.Q), (QList<qint64>{1, 4})) << "the delivered one (8) is left out";
    ASSERT_EQ(v.Q1->recordCount(), 2);
    v.Q1->first();
    EXPECT_EQ(v.Q1->fieldByName("NOMBRE").asString(), "CENTRAL");
    EXPECT_EQ(v.Q1->fieldByName("SITUACION").asString(), "E-4");
    EXPECT_EQ(v.Q1->fieldByName("DESCRIPCION_ARTICULO").asString(), "Televisor de muestra");
    v.Q1->next();
    EXPECT_TRUE(v.Q1->fieldByName("NOMBRE").isNull()) << "a warehouse without a name still shows";

    // The same window is loaded again, so rows left from the previous model would show up here.
    v.Carga("SONY", "KD65");
    EXPECT_EQ(numeros(*v.Q), QList<qint64>{3});
    EXPECT_EQ(v.Q1->recordCount(), 0) << "no article coded SONY-KD65";
    // The quote in the brand would end the literal early if the value were written into the SQL
    // text.
    v.Carga("O'NEIL", "X-1");
    EXPECT_EQ(numeros(*v.Q), QList<qint64>{5});
}

TEST_F(AparatosCompatibles, TheMainWindowOpensItThroughTheEntry) {
    reparacion(7, "LG", "40A", 3);
    articles::RegistraVentanas();
    const auto& entrada = registry::entradas().TFAparatosCompatibles.Muestra;
    ASSERT_TRUE(entrada);
    QString rotulo;
    int filas = 0;
    // Scheduled before the entry is called, because the entry returns once the window is closed.
    // The label and the row count are copied out while it is still open and checked afterwards.
    test::AlAbrir<TFAparatosCompatibles>(
        [&](TFAparatosCompatibles* w) {
            rotulo = w->lblModelo->text();
            filas = w->Q->recordCount();
            w->findChild<QWidget*>("btnCerrar")->setFocus();
            w->done(1);
        },
        test::kIntentosVentana);
    // The 1 is the value passed to done, handed back through the entry.
    EXPECT_EQ(entrada(nullptr, "LG", "40A"), 1);
    EXPECT_EQ(rotulo, "LG-40A");
    EXPECT_EQ(filas, 1);
    // This fixture has no TearDown of its own to drop the permanent windows, so the test does it.
    registry::FabricaVentanas::QuitaPermanentes();
}

}  // namespace
