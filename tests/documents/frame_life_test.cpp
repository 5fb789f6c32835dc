// What the document frame does as a window lives, whatever the window:
// leaving closes the datasets the window opened with the header last; a
// window freed without leaving drops what is pending and says nothing;
// "Eliminar" asks the window's question before deleting; Ctrl+O opens the
// quick entry on what the bar serves. The window is a configuration of the
// frame's own over the data module's delivery notes, shown at 1366x768 and
// driven by its buttons and keys.

#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "datamodule/dm.h"
#include "datamodule/support/documents_fixture.h"
#include "documents/frame.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/top_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

class MarcoPrueba : public documents::MarcoDocumento {
public:
    explicit MarcoPrueba(TDM& dm)
        : MarcoDocumento(dm, *dm.TAlbVentas, *dm.TLinAlbVentas, documents::Parte::Cliente, nullptr) {
        ui::TopBar* barra = creaBarra();
        // The bar serves the part the focus is in, the header outside the lines.
        navegador()->followFocus(this, origenCabecera_);
        barra->add("btnEliminar", "Eliminar", "Eliminar", [this] { Elimina(); });
        barra->addHelpAndExit([] {}, this);
        auto* capa = new QVBoxLayout(this);
        capa->addWidget(barra);
        capa->addWidget(creaLineas("DBGridLineas"), 1);
        creaTeclas()->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] { EntradaRapida(); });
        // The lines first: the header still closes last.
        abreDatasets({&lineas_, &cabecera_});
    }

protected:
    QString preguntaElimina(const db::Dataset& d, bool) const override {
        return &d == &cabecera_ ? QStringLiteral("¿Eliminar el documento?") : QStringLiteral("¿Eliminar la línea?");
    }
};

class VidaMarco : public test::DocumentosTest {
protected:
    void SetUp() override {
        DocumentosTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ModificarAlbaranes = true;
        msgs->acknowledgeNotices();
        test::ponFormasPago(conn(), {test::kContado});
        test::ponClientes(conn(), {{"C", {{"RAZON_SOCIAL", "Cliente SL"}, {"TIPO_IVA", "1"}}}});
        test::ponArticulos(conn(), {{"A", test::articulo("Tornillo", 10), 10}});
        test::ponSerie(conn(), "A", {}, {"FACTURA VENTAS"});
        numero_ = albaran("C", {{"A", 1, 10}, {"A", 2, 10}});
        // The window opens them, as it opens them when the program shows it.
        dm().TLinAlbVentas->close();
        dm().TAlbVentas->close();
    }
    void TearDown() override {
        registry::entradas().TFRMArticulosRapido.Muestra = antes_;
        ModificarAlbaranes = false;
        DocumentosTest::TearDown();
    }
    std::unique_ptr<MarcoPrueba> abre() {
        auto v = std::make_unique<MarcoPrueba>(dm());
        v->resize(1366, 768);
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    int lineas() { return int(num("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = :A", {{"A", numero_}})); }
    // The grid's first cell clicked: the bar serves the lines.
    static void enLineas(MarcoPrueba& v) {
        ui::DataGrid* g = v.gridLineas();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
        ASSERT_EQ(v.sirveA(), QStringLiteral("Líneas"));
    }

    int numero_ = 0;
    std::function<int(QWidget*, db::Dataset&)> antes_ = registry::entradas().TFRMArticulosRapido.Muestra;
};

TEST_F(VidaMarco, LeavingClosesWhatTheWindowOpenedTheHeaderLast) {
    auto v = abre();
    QStringList cerrados;
    const db::ScopedHandler l(*dm().TLinAlbVentas, db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "lineas"; });
    const db::ScopedHandler c(*dm().TAlbVentas, db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "cabecera"; });
    QTest::mouseClick(v->findChild<QToolButton*>("btnSalir"), Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(cerrados, (QStringList{"lineas", "cabecera"}));
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();
}

TEST_F(VidaMarco, AWindowFreedWithoutLeavingDropsTheLineBeingTyped) {
    auto v = abre();
    QTest::mouseClick(v->findChild<QToolButton*>("btnNuevaLinea"), Qt::LeftButton);
    ASSERT_EQ(dm().TLinAlbVentas->state(), db::DatasetState::Insert);
    v.reset();
    EXPECT_FALSE(dm().TLinAlbVentas->isActive());
    EXPECT_FALSE(dm().TAlbVentas->isActive());
    EXPECT_EQ(lineas(), 2);
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();
}

TEST_F(VidaMarco, DeletingAsksTheWindowsQuestionForWhatTheBarServes) {
    auto v = abre();
    enLineas(*v);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Eliminar la línea?"), ui::Result::No);
    QTest::mouseClick(v->findChild<QToolButton*>("btnEliminar"), Qt::LeftButton);
    EXPECT_EQ(lineas(), 2);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Eliminar la línea?"), ui::Result::Yes);
    QTest::mouseClick(v->findChild<QToolButton*>("btnEliminar"), Qt::LeftButton);
    EXPECT_EQ(lineas(), 1);
}

TEST_F(VidaMarco, CtrlOOpensTheQuickEntryOnWhatTheBarServes) {
    db::Dataset* servido = nullptr;
    registry::entradas().TFRMArticulosRapido.Muestra = [&](QWidget*, db::Dataset& d) {
        servido = &d;
        return 1;
    };
    auto v = abre();
    enLineas(*v);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(servido, dm().TLinAlbVentas);
}

}  // namespace
