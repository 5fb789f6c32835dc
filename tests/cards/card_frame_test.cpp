// The card frame on a card of its own over the data module's sales
// representatives: the pages built in the table's order with their
// captions, the header after them and above them, the names list beside
// them, Tab walking the shown page and then the header, the keys asking the
// card's question, and a card with a bar of its own.

#include "cards/card_fields.h"
#include "cards/card_frame.h"

#include "datamodule/dm.h"
#include "cards/support/cards_fixture.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/top_bar.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

cards::DefinicionFicha definicion(bool barraPropia) {
    return {.nombre = "FPrueba",
            .titulo = "Ficha de Prueba",
            .origen = "TComerciales",
            .ayuda = "Comerciales.html",
            .lista = barraPropia ? nullptr : "DBGridNombres",
            .barraPropia = barraPropia,
            .preguntaTeclas = QStringLiteral("¿Borrar esta ficha?"),
            .ancho = 800,
            .alto = 500};
}

// Three pages of one edit each and a header of one edit; `hechos` keeps
// what was built, in order.
class FichaPrueba : public cards::MarcoFicha {
public:
    FichaPrueba(TDM& dm, bool barraPropia) : cards::MarcoFicha(dm, definicion(barraPropia), nullptr) {
        if (barraPropia) {
            auto* barra = new QWidget(this);
            barra->setObjectName("BarraPropia");
            auto* l = new QHBoxLayout(barra);
            l->addWidget(ui::toolButton(barra, "btnNuevo", "Nuevo", "Nuevo",
                                        [this] { navegador()->run(ui::DbNavigator::Insert); }));
            usaBarra(barra);
        }
        const auto pagina = [this](const char* columna) {
            return [this, columna] {
                hechos << columna;
                auto* p = new QWidget;
                auto* l = new QVBoxLayout(p);
                l->addWidget(cards::NuevoEdit(p, origen_, columna));
                return p;
            };
        };
        monta({{"Uno", pagina("COMERCIAL")}, {"Dos", pagina("NOMBRE")}, {QStringLiteral("Tres Ñ"), pagina("CALLE")}},
              [this] {
                  hechos << "cabecera";
                  return cards::NuevoEdit(this, origen_, "NIF");
              });
        dm_.TComerciales->open();
        muestraLista();
    }
    ~FichaPrueba() override { dm_.TComerciales->close(); }
    QWidget* edit(const char* columna) const { return findChild<QWidget*>(QString("DBEdit") + columna); }

    QStringList hechos;
};

class MarcoFicha : public test::CardsTest {
protected:
    std::unique_ptr<FichaPrueba> abre(bool barraPropia = false) {
        auto v = std::make_unique<FichaPrueba>(dm(), barraPropia);
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    static QPoint posicion(QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)); }
};

TEST_F(MarcoFicha, BuildsThePagesInTheTablesOrderBesideTheList) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('C1', 'LUIS')");
    auto v = abre();
    EXPECT_EQ(v->objectName(), "FPrueba");
    EXPECT_EQ(v->windowTitle(), "Ficha de Prueba");
    EXPECT_EQ(v->hechos, QStringList({"COMERCIAL", "NOMBRE", "CALLE", "cabecera"}));
    QTabWidget* p = v->paginas();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->objectName(), "PageControl1");
    ASSERT_EQ(p->count(), 3);
    EXPECT_EQ(p->tabText(0), "Uno");
    EXPECT_EQ(p->tabText(1), "Dos");
    EXPECT_EQ(p->tabText(2), QStringLiteral("Tres Ñ"));
    EXPECT_TRUE(p->widget(0)->isAncestorOf(v->edit("COMERCIAL")));
    EXPECT_TRUE(p->widget(2)->isAncestorOf(v->edit("CALLE")));
    EXPECT_EQ(p->currentIndex(), 0);

    // The bar on top, the list on the left, the header above the pages.
    ASSERT_TRUE(v->findChild<ui::TopBar*>());
    EXPECT_EQ(posicion(v->findChild<ui::TopBar*>()).y(), 0);
    EXPECT_TRUE(v->findChild<QToolButton*>("btnSalir"));
    ui::DataGrid* lista = v->lista();
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->objectName(), "DBGridNombres");
    EXPECT_LT(posicion(lista).x(), posicion(p).x());
    EXPECT_LT(posicion(v->edit("NIF")).y(), posicion(p).y());
    EXPECT_GE(posicion(v->edit("NIF")).x(), posicion(p).x());
    EXPECT_EQ(lista->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre/Valor Búsqueda"));
    EXPECT_EQ(lista->model()->data(lista->model()->index(0, 0)).toString(), "LUIS");
    EXPECT_EQ(v->size(), QSize(800, 500));
    v->accept();
}

// Tab walks the shown page's fields, then the header (built after the
// pages); the other pages' fields are passed by.
TEST_F(MarcoFicha, TabWalksTheShownPageThenTheHeader) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('C1', 'LUIS')");
    auto v = abre();
    v->edit("COMERCIAL")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NIF"));
    v->paginas()->setCurrentIndex(1);
    v->edit("NOMBRE")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("NIF"));
    v->accept();
}

// Ctrl+Delete asks the card's question; No keeps the row, Yes deletes it.
TEST_F(MarcoFicha, TheKeysAskTheCardsQuestion) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('C1', 'LUIS')");
    auto v = abre();
    v->edit("COMERCIAL")->setFocus(Qt::MouseFocusReason);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar esta ficha?"), ui::Result::No);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES"), 1);
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar esta ficha?"), ui::Result::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES"), 0);
    v->accept();
}

// A card with a bar of its own: no top bar, a hidden navigator on the
// card's data the bar acts through, the bar on top, no list.
TEST_F(MarcoFicha, ACardWithItsOwnBar) {
    auto v = abre(true);
    EXPECT_FALSE(v->findChild<ui::TopBar*>());
    EXPECT_FALSE(v->lista());
    ui::DbNavigator* n = v->navegador();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->objectName(), "DBNavigator1");
    EXPECT_FALSE(n->isVisible());
    QWidget* barra = v->findChild<QWidget*>("BarraPropia");
    ASSERT_TRUE(barra);
    EXPECT_EQ(posicion(barra).y(), 0);
    EXPECT_LT(posicion(barra).y(), posicion(v->edit("NIF")).y());
    QTest::mouseClick(v->findChild<QToolButton*>("btnNuevo"), Qt::LeftButton);
    EXPECT_EQ(dm().TComerciales->state(), db::DatasetState::Insert);
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    dm().TComerciales->cancel();
    v->accept();
}

}  // namespace
