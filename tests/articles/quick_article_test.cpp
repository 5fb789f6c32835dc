// The quick article entry from a document line, through its widgets: a
// line's article shown at once, a missing one offered for creation with
// the line's values and saved through the article rules, the repair
// orders' own dataset, the rights, and the entry the documents call.

#include "articles_fixture.h"

#include "articles/quick_article.h"
#include "articles/registration.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/db/memory_dataset.h"
#include "platform/ui/bound_editors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

using articles::TFRMArticulosRapido;

class EntradaRapida : public test::ArticulosTest {
protected:
    void SetUp() override {
        ArticulosTest::SetUp();
        lineas_.addField("CODIGO_RECAMBIO", db::FieldType::String, 18);
        lineas_.addField("DESCRIPCION", db::FieldType::String, 50);
        lineas_.addField("PRECIO", db::FieldType::Money);
    }
    db::Dataset& linea(const QString& codigo, const QString& descripcion = {}, double precio = 0) {
        lineas_.emptyDataset();
        lineas_.appendRecord({db::Value(codigo), db::Value(descripcion), db::Value::money(precio)});
        lineas_.first();
        return lineas_;
    }
    // Muestra on the line; `paso` runs in the window once it shows.
    int muestra(db::Dataset& lineas, const std::function<void(TFRMArticulosRapido*)>& paso) {
        test::AlAbrir<TFRMArticulosRapido>(
            [paso](TFRMArticulosRapido* w) {
                w->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                paso(w);
                if (w->isVisible()) w->done(2);
            },
            test::kIntentosVentana);
        TFRMArticulosRapido v(dm());
        return v.Muestra(lineas);
    }
    db::Dataset& art() { return *dm().TArticulos; }
    db::MemoryDataset lineas_;
};

TEST_F(EntradaRapida, ALineWhoseArticleExistsOpensOnItWithoutAQuestion) {
    articulo("R-1", "Primero");
    articulo("R-2", "Segundo", 3);
    QString visto;
    muestra(linea("R-2"), [&](TFRMArticulosRapido* w) { visto = w->edit("DESCRIPCION_ARTICULO")->text(); });
    EXPECT_EQ(visto, "Segundo");
    EXPECT_EQ(msgs.count(), 0);
}

// Yes: an article not saved yet with the line's code, description and
// price; the user completes it (cost and margin give the price) and leaves
// with a save. No: the window on the article where the list stood.
TEST_F(EntradaRapida, AMissingArticleIsCreatedFromTheLineWhenTheUserAgrees) {
    articulo("A-0", "Ya estaba");
    Parametros.CalculoBeneficio = true;
    Parametros.CalculoBeneficioInverso = false;
    msgs.expect(ui::MessageKind::Confirmation, QString::fromUtf8(articles::kPreguntaAltaArticulo), ui::Result::Yes);
    QString codigo, descripcion;
    double precio = 0;
    muestra(linea("NUEVO-1", "Fusible 2A", 1.5), [&](TFRMArticulosRapido* w) {
        EXPECT_EQ(art().state(), db::DatasetState::Insert);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'NUEVO-1'"), 0) << "not saved yet";
        codigo = w->edit("CODIGO_ARTICULO")->text();
        descripcion = w->edit("DESCRIPCION_ARTICULO")->text();
        precio = art()["PRECIO"].asDouble();
        QTest::mouseDClick(w->etiqueta("Label_Coste"), Qt::LeftButton);
        teclea(w->edit("BENEFICIO_PVP"), "50");
        teclea(w->edit("COSTE"), "2");
        sal();
        w->boton("btnSalir")->click();
    });
    EXPECT_EQ(codigo, "NUEVO-1");
    EXPECT_EQ(descripcion, "Fusible 2A");
    EXPECT_DOUBLE_EQ(precio, 1.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'NUEVO-1'").asDouble(), 3);

    msgs.expect(ui::MessageKind::Confirmation, QString::fromUtf8(articles::kPreguntaAltaArticulo), ui::Result::No);
    muestra(linea("OTRO"), [&](TFRMArticulosRapido* w) {
        EXPECT_EQ(art().state(), db::DatasetState::Browse);
        codigo = w->edit("CODIGO_ARTICULO")->text();
    });
    EXPECT_EQ(codigo, "A-0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'OTRO'"), 0);
}

// The repair orders carry no article: the code looked up is empty, so the
// question follows, and the new article starts without a code.
TEST_F(EntradaRapida, TheRepairOrdersThemselvesLookUpNoCode) {
    articulo("Z-1", "Cualquiera");
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO) VALUES (1, 1)");
    dm().TReparaciones->open();
    msgs.expect(ui::MessageKind::Confirmation, QString::fromUtf8(articles::kPreguntaAltaArticulo), ui::Result::Yes);
    QString codigo = "?";
    muestra(*dm().TReparaciones, [&](TFRMArticulosRapido*) {
        codigo = art()["CODIGO_ARTICULO"].asString();
        art().cancel();
    });
    EXPECT_EQ(codigo, "");
}

TEST_F(EntradaRapida, WithoutTheRightTheCreationIsRefused) {
    ModificarArticulos = false;
    msgs.expect(ui::MessageKind::Confirmation, QString::fromUtf8(articles::kPreguntaAltaArticulo), ui::Result::Yes);
    TFRMArticulosRapido v(dm());
    EXPECT_NE(v.Muestra(linea("NO-PUEDE")), 1);
    EXPECT_GE(msgs.count(), 2) << "the refusal is told";
    EXPECT_FALSE(art().isEditing());
}

TEST_F(EntradaRapida, TheDocumentsReachItThroughTheEntry) {
    articulo("E-1", "Por la entrada");
    articles::RegistraVentanas();
    const auto& entrada = registry::entradas().TFRMArticulosRapido.Muestra;
    ASSERT_TRUE(entrada);
    QString visto;
    test::AlAbrir<TFRMArticulosRapido>(
        [&](TFRMArticulosRapido* w) {
            visto = w->edit("CODIGO_ARTICULO")->text();
            w->done(1);
        },
        test::kIntentosVentana);
    EXPECT_EQ(entrada(nullptr, linea("E-1")), 1);
    EXPECT_EQ(visto, "E-1");
    registry::FabricaVentanas::QuitaPermanentes();
}

// "Informes Cliente": the article listing on the entry's article.
TEST_F(EntradaRapida, InformesClienteOpensTheArticleListingOnTheArticle) {
    articulo("R-1", "Primero");
    auto& informe = registry::entradas().TFSelArticulos.SeleccionaInforme;
    const auto antes = informe;
    QStringList pedidos;
    informe = [&](QWidget*, const QString& codigo) {
        pedidos << codigo;
        return 1;
    };
    muestra(linea("R-1"), [](TFRMArticulosRapido* w) {
        ASSERT_TRUE(w->boton("btnInformes")->isEnabled());
        w->boton("btnInformes")->click();
    });
    EXPECT_EQ(pedidos, QStringList{"R-1"});
    informe = antes;
}

}  // namespace
