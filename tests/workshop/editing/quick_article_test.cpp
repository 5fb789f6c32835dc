// Quick article entry: the line's article is created through the module's
// article dataset when the user agrees, never with an empty code.

#include "editing_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/quick_article.h"

#include <gtest/gtest.h>

namespace {

class ArticuloRapidoTest : public test::EditingTest {
protected:
    db::TableDataset& linea(const QString& codigo) {
        db::TableDataset& l = tabla("LINEAS_REPARACION");
        l.append();
        l["CODIGO_RECAMBIO"].setAsString(codigo);
        l["DESCRIPCION"].setAsString("FUENTE 12V");
        l["PRECIO"].setAsString("18.5");
        return l;
    }
    int articulos(const QString& codigo) {
        return int(scalar("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}}).asInt());
    }
};

TEST_F(ArticuloRapidoTest, CreatesTheMissingArticleWhenTheUserAgrees) {
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaAltaArticulo, ui::Result::No);
    EXPECT_FALSE(workshop::PreparaArticuloRapido(dm(), linea("F-12")));
    EXPECT_EQ(articulos("F-12"), 0);

    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaAltaArticulo, ui::Result::Yes);
    EXPECT_TRUE(workshop::PreparaArticuloRapido(dm(), linea("F-12")));
    EXPECT_EQ(scalar("SELECT DESCRIPCION_ARTICULO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'F-12'").asString(),
              "FUENTE 12V");
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'F-12'").asDouble(), 18.5);
    EXPECT_EQ((*dm().TArticulos)["CODIGO_ARTICULO"].asString(), "F-12");

    // An existing article is only shown; an empty code shows nothing.
    EXPECT_TRUE(workshop::PreparaArticuloRapido(dm(), linea("F-12")));
    EXPECT_FALSE(workshop::PreparaArticuloRapido(dm(), linea("")));
    EXPECT_EQ(msgs.count(), 2);
}

}  // namespace
