// Prices of many articles at once, through the two windows: a margin set
// selecting the articles of its families and code range and writing its
// margins into them (the database then derives their prices); the bulk
// change multiplying cost and prices by percentages in one confirmed
// transaction, with each article's own VAT, never without a condition.

#include "suppliers/margins.h"
#include "suppliers_fixture.h"

#include "platform/db/transaction.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/db_navigator.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

using suppliers::TFCambiaPrecios;
using suppliers::TFMargenes;

class PreciosArticulos : public test::SuppliersTest {
protected:
    void SetUp() override {
        SuppliersTest::SetUp();
        calculoBeneficio(false);
        exec("UPDATE OR INSERT INTO TIPOS_DE_IVA (TIPO, IVA) VALUES ('1', 21) MATCHING (TIPO)");
        exec("UPDATE OR INSERT INTO TIPOS_DE_IVA (TIPO, IVA) VALUES ('2', 10) MATCHING (TIPO)");
        const struct {
            const char* codigo;
            const char* familia;
            const char* iva;
        } articulos[] = {{"A1", "TV", "1"}, {"A2", "TV", "2"}, {"B1", "AUDIO", "1"}, {"C1", "OTRA", "1"}};
        for (const auto& a : articulos) {
            exec(
                "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, FAMILIA, COSTE, PRECIO, "
                "PRECIO_DISTRIBUIDOR, PRECIO_GARANTIA, PRECIO_CAMBIO) VALUES (:C, :C, :F, 10, 20, 15, 12, 11)",
                {{"C", a.codigo}, {"F", a.familia}});
            // The VAT type is the default on insert: set afterwards.
            exec("UPDATE ARTICULOS SET TIPO_IVA = :I WHERE CODIGO_ARTICULO = :C", {{"C", a.codigo}, {"I", a.iva}});
        }
    }
    // Whether the database derives prices from cost and margins.
    void calculoBeneficio(bool si) {
        exec(
            "UPDATE OR INSERT INTO PARAMETROS (ID, CALCULOBENEFICIO, CALCULOBENEFICIOINVERSO) VALUES (0, :S, FALSE) "
            "MATCHING (ID)",
            {{"S", si}});
    }
    // code=cost/price/PVD/warranty/exchange/price with VAT of each article.
    QStringList precios() {
        QStringList l;
        db::Query q(conn(),
                    "SELECT CODIGO_ARTICULO, COSTE, PRECIO, PRECIO_DISTRIBUIDOR, PRECIO_GARANTIA, PRECIO_CAMBIO, "
                    "PRECIO_CON_IVA FROM ARTICULOS ORDER BY 1");
        q.execute();
        while (q.next()) {
            QStringList c;
            for (int i = 1; i < 7; ++i) c << QString::number(q.value(i).asDouble(), 'f', 2);
            l << q.value(0).asString() + "=" + c.join("/");
        }
        return l;
    }
    static QStringList codigosDe(QTableView* v) {
        QStringList l;
        for (int r = 0; r < v->model()->rowCount(); ++r) l << v->model()->index(r, 0).data().toString();
        return l;
    }
};

// A set typed in with its families: "Seleccionar" saves it and lists the
// articles of its families inside its codes; "Actualizar Productos" writes
// the margins, and the database gives the prices from cost and margins.
TEST_F(PreciosArticulos, MarginSetSelectsAndUpdatesItsArticles) {
    calculoBeneficio(true);
    auto v = abre<TFMargenes>();
    v->grid("DBGridMargenes")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(v->margenes().state(), db::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NOMBRE"));
    QTest::keyClicks(v->edit("NOMBRE"), "televisores");
    teclea(v->edit("MARGEN_PVP"), "50");
    teclea(v->edit("MARGEN_PVD"), "20");
    teclea(v->edit("MARGEN_GARANTIA"), "30");
    teclea(v->edit("MARGEN_CAMBIO"), "15");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(v->margenes().isEditing()) << mensajes().toStdString();
    // No families yet: nothing.
    v->boton("btnSeleccionar")->click();
    EXPECT_EQ(codigosDe(v->resultado()), QStringList());
    for (const char* f : {"TV", "AUDIO"})
        exec("INSERT INTO MARGENES_FAMILIAS (NOMBRE, FAMILIA) VALUES ('TELEVISORES', :F)", {{"F", f}});
    dm().TMargenesFamilias->refresh();
    v->boton("btnSeleccionar")->click();
    EXPECT_EQ(v->paginas()->currentWidget(), v->resultado());
    EXPECT_EQ(codigosDe(v->resultado()), QStringList({"A1", "A2", "B1"})) << "an empty range: the whole families";
    v->paginas()->setCurrentIndex(0);
    teclea(v->edit("CODIGO1"), "A2");
    v->boton("btnSeleccionar")->click();
    EXPECT_EQ(codigosDe(v->resultado()), QStringList({"A2", "B1"})) << mensajes().toStdString();
    captura(v.get(), "margenes");
    v->boton("btnActualizar")->click();
    EXPECT_TRUE(msgs.texts().contains("Margenes Actualizados")) << mensajes().toStdString();
    EXPECT_EQ(precios(),
              QStringList({"A1=10.00/20.00/15.00/12.00/11.00/24.20", "A2=10.00/15.00/12.00/13.00/11.50/16.50",
                           "B1=10.00/15.00/12.00/13.00/11.50/18.15", "C1=10.00/20.00/15.00/12.00/11.00/24.20"}))
        << "warranty 30 % and exchange 15 % each into its own column";
    EXPECT_FALSE(QApplication::clipboard()->text().contains("TELEVISORES")) << "the statement carries no values";
    v->accept();
}

// The bulk change: the confirmation names the articles changed; Cancel
// keeps every price; +10 % on PVP multiplies only the price (its price
// with VAT from each article's own type); -100 % leaves its column out.
TEST_F(PreciosArticulos, BulkChange) {
    calculoBeneficio(false);
    const QStringList antes = precios();
    auto v = abre<TFCambiaPrecios>();
    v->familia()->setEditText("TV");
    v->boton("btnVer")->click();
    EXPECT_EQ(codigosDe(v->vista()), QStringList({"A1", "A2"})) << mensajes().toStdString();
    captura(v.get(), "cambiar-precios");
    teclea(v->porcentaje(1), "10");
    v->porcentaje(3)->setValue(-100);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea actualizar los 2 artículos seleccionados?"),
                ui::Result::Cancel);
    v->boton("btnActualizar")->click();
    EXPECT_EQ(precios(), antes);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea actualizar los 2 artículos seleccionados?"),
                ui::Result::Ok);
    v->boton("btnActualizar")->click();
    EXPECT_EQ(precios(),
              QStringList({"A1=10.00/22.00/15.00/12.00/11.00/26.62", "A2=10.00/22.00/15.00/12.00/11.00/24.20",
                           "B1=10.00/20.00/15.00/12.00/11.00/24.20", "C1=10.00/20.00/15.00/12.00/11.00/24.20"}))
        << mensajes().toStdString();
    v->accept();
}

// A code range alone is a condition; no condition at all, or every
// percentage at -100, is refused with its message and changes nothing;
// without a preview the update changes nothing and says why. Typed with a decimal comma,
// the factor still reaches the database exactly.
TEST_F(PreciosArticulos, BulkChangeGuardsAndTheDecimalComma) {
    calculoBeneficio(false);
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QStringList inicial = precios();
    {
        auto v = abre<TFCambiaPrecios>();
        msgs.expect(ui::MessageKind::Information,
                    QStringLiteral("No hay artículos seleccionados: pulse «Ver» para ver los que se cambiarán."),
                    ui::Result::Ok);
        v->boton("btnActualizar")->click();
        EXPECT_EQ(msgs.count(), 1) << "no preview: nothing changes, and it says why";
        EXPECT_EQ(precios(), inicial);
        v->boton("btnVer")->click();
        EXPECT_TRUE(mensajes().contains(QStringLiteral("Indique la familia o los códigos")))
            << mensajes().toStdString();
        teclea(v->desde(), "B");
        v->boton("btnVer")->click();
        EXPECT_EQ(codigosDe(v->vista()), QStringList({"B1", "C1"}));
        for (int i = 0; i < 5; ++i) v->porcentaje(i)->setValue(-100);
        msgs.clear();
        v->boton("btnActualizar")->click();
        EXPECT_TRUE(mensajes().contains("todos los porcentajes son -100")) << mensajes().toStdString();
        EXPECT_EQ(precios(), inicial);
        for (int i = 0; i < 5; ++i) v->porcentaje(i)->setValue(0);
        teclea(v->porcentaje(0), "12,5");
        EXPECT_DOUBLE_EQ(v->porcentaje(0)->value(), 12.5);
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea actualizar los 2 artículos seleccionados?"),
                    ui::Result::Ok);
        v->boton("btnActualizar")->click();
        v->accept();
    }
    QLocale::setDefault(antes);
    EXPECT_EQ(scalar("SELECT COSTE FROM ARTICULOS WHERE CODIGO_ARTICULO = 'C1'").asString(), "11.2500");
    EXPECT_EQ(scalar("SELECT COSTE FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A1'").asString(), "10.0000");
}

}  // namespace
