// The purchasing area registers its article lookup window, kept for the run;
// the program makes it once its main window has started.

#include "core/registry/window_factory.h"
#include "purchasing/article_lookup.h"
#include "purchasing/registration.h"

#include "platform/db/query.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <QComboBox>

namespace {

class VentanasComprasTest : public test::DatabaseTest {
protected:
    void TearDown() override {
        registry::FabricaVentanas::QuitaPermanentes();
        DatabaseTest::TearDown();
    }
};

TEST_F(VentanasComprasTest, LaVentanaDeArticulosSeHaceAlArrancarElPrograma) {
    db::Query::exec(conn(), "INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    purchasing::RegistraVentanas();
    auto principal = std::make_unique<QWidget>();

    // Without the main connection it cannot be made: said, and nothing kept.
    {
        test::ScriptedMessages m;
        m.expect(ui::MessageKind::Error, QString::fromUtf8("No hay conexión con la base de datos"), ui::Result::Ok);
        registry::FabricaVentanas::CreaPermanentes(principal.get());
        EXPECT_EQ(m.count(), 1);
        EXPECT_FALSE(VLocArt);
    }

    conn().setDefinitionName("MAESTROS");
    registry::FabricaVentanas::CreaPermanentes(principal.get());
    ASSERT_TRUE(VLocArt);
    EXPECT_EQ(VLocArt->parentWidget(), principal.get());
    QStringList modelos;
    for (int i = 0; i < VLocArt->cbModelos->count(); ++i) modelos << VLocArt->cbModelos->itemText(i);
    ASSERT_FALSE(modelos.isEmpty());
    EXPECT_EQ(modelos.first(), "Todos");
    EXPECT_TRUE(modelos.contains("KD55"));
    principal.reset();
    EXPECT_FALSE(VLocArt);
}

}  // namespace
