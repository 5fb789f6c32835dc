// The repair list on the data module: rebuilds from the filter controls,
// the repair order following the list after its delay, sorting, the
// user's widths, refused filters and the drag of a repair number.

#include "workshop/repair_panel.h"

#include "common/parameters.h"

#include "datamodule/dm.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/ui/toggle_panel.h"
#include "support/database_fixture.h"
#include "images.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace workshop;

namespace {

// Each test gets six repairs, a data module on the same database and a shown window with the
// filter controls the panel reads. Tests change those controls or the panel's fields, call
// RefresoReparaciones, then look at QRep or the grid.
class PanelTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base class ends only its own SetUp, so without this return the inserts
        // below would still run.
        if (IsSkipped()) return;
        // Repairs 1 to 3 are in process 1, 4 to 6 in process 4, and the state runs against the
        // number: repair 1 has state 6, repair 4 state 3, repair 6 state 1. The expected lists in
        // the tests follow from this.
        for (int n = 1; n <= 6; ++n)
            conn().execute(
                "INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, F_ENTRADA) "
                "VALUES (:N, :P, :E, :NOM, CURRENT_DATE)",
                {{"N", n}, {"P", n <= 3 ? 1 : 4}, {"E", 7 - n}, {"NOM", QString("CLIENTE %1").arg(n)}});
        dm_ = std::make_unique<TDM>();
        dm_->DatabaseMAESTROS.open(params());

        auto* l = new QHBoxLayout(&ventana_);
        filtro_ = new QWidget;
        auto* lf = new QHBoxLayout(filtro_);
        // Buttons 1 and 4 start pressed, which lets all six repairs through. The button with tag 1
        // is made first, so findChildren()[0] in the tests is that one.
        for (int tag : {1, 4, 8}) {
            auto* b = new QToolButton;
            b->setCheckable(true);
            b->setChecked(tag != 8);
            b->setProperty("tag", tag);
            lf->addWidget(b);
        }
        l->addWidget(filtro_);
        estados_ = new ui::ToggleButtonPanel;
        estados_->setCheckable(true);
        estados_->setItems({{3, "", "", "", {}}, {5, "", "", "", {}}});
        operarios_ = new QComboBox;
        operarios_->addItems({"Todos los Operarios", "No Asignadas"});
        numero_ = new QLineEdit("45000");
        dias_ = new QLineEdit("365");
        bloqueado_ = new QLabel("bloqueado");
        bloqueado_->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{estados_, operarios_, numero_, dias_, bloqueado_})
            l->addWidget(w);

        ControlesLista c;
        c.PanelFiltro = filtro_;
        c.sbFiltroEstados = estados_;
        c.cbOperarios = operarios_;
        c.eNumeroReparaciones = numero_;
        c.eDiasReparaciones = dias_;
        c.ImgBloqueado = bloqueado_;
        panel_ = std::make_unique<PanelReparaciones>(*dm_, c, &ventana_);
        l->addWidget(panel_->DBGrid1());
        // The tests address cells by position in this SELECT: ESTADO 0, PROCESO 1, NUMERO 2,
        // NOMBRE 3, F_PREVISTA 4.
        panel_->sqlListado = "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, F_PREVISTA FROM REPARACIONES";
        panel_->usuario = "ANA";
        ventana_.resize(900, 400);
        ventana_.show();
    }
    void TearDown() override {
        // The panel was built on the data module, so it goes first; both go before the base class
        // tears down its part.
        panel_.reset();
        dm_.reset();
        DatabaseTest::TearDown();
    }

    // Reads the repair numbers in list order and leaves QRep on its first row, so a test loses the
    // position it had. A closed list gives an empty result, the same as a list without rows.
    QList<int> numeros() {
        QList<int> r;
        db::Dataset& q = *dm_->QRep;
        if (!q.isActive()) return r;
        for (q.first(); !q.eof(); q.next()) r << int(q["NUMERO"].asInt());
        q.first();
        return r;
    }

    // Declared before the other members and so destroyed after them. The raw pointers below need
    // no delete, since the layout makes their widgets children of this window.
    QWidget ventana_;
    QWidget* filtro_ = nullptr;
    ui::ToggleButtonPanel* estados_ = nullptr;
    QComboBox* operarios_ = nullptr;
    QLineEdit *numero_ = nullptr, *dias_ = nullptr;
    QLabel* bloqueado_ = nullptr;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<PanelReparaciones> panel_;
};

TEST_F(PanelTest, ReconstruyeDesdeLosControles) {
    // Pictures by tag: state 6 (order 1) and process 1 have one; state 5 none.
    TablasTaller t;
    t.imagenEstado = {{6, png(Qt::red)}, {5, {}}};
    t.imagenProceso = {{1, png(Qt::blue)}};
    panel_->AsignaImagenes(t);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    QAbstractItemModel* m = panel_->DBGrid1()->model();
    // The rows come by number, so row 1 is repair 2 with state 5 and row 4 is repair 5 with
    // process 4. A missing picture converts to a null QPixmap.
    auto dibujo = [&](int fila, int col) { return m->data(m->index(fila, col), Qt::DecorationRole).value<QPixmap>(); };
    EXPECT_EQ(dibujo(0, 0).toImage().pixelColor(4, 4), QColor(Qt::red));
    EXPECT_TRUE(dibujo(1, 0).isNull());
    EXPECT_EQ(dibujo(0, 1).toImage().pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_TRUE(dibujo(4, 1).isNull());  // process 4 has no picture

    EXPECT_EQ(numeros(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(panel_->BotonesPulsados(), "(1,4)");
    // No state button is pressed. None of the six repairs has state 0, yet all are listed, so
    // "(0)" does not restrict the list.
    EXPECT_EQ(panel_->BotonesEstadosPulsados(), "(0)");
    // The promised date only colours: its column is hidden.
    const QList<ui::GridColumn>& cols = panel_->DBGrid1()->datasetModel()->columns();
    ASSERT_EQ(cols.size(), 5);
    EXPECT_TRUE(panel_->DBGrid1()->isColumnHidden(4));
    // A picture column is narrow, but not so narrow that its title is cut.
    const QFontMetrics fm(panel_->DBGrid1()->horizontalHeader()->font());
    EXPECT_GE(panel_->DBGrid1()->columnWidth(0), fm.horizontalAdvance(cols[0].title) + 8);
    EXPECT_LT(panel_->DBGrid1()->columnWidth(0), fm.horizontalAdvance(cols[0].title) + 40);

    // State 3 belongs to repair 4 alone, and without process 1 only 4, 5 and 6 remain, so both
    // filters together leave 4.
    estados_->setChecked(3, true);
    filtro_->findChildren<QToolButton*>()[0]->setChecked(false);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros(), QList<int>{4});

    // The cap counts; a cap that is no number is no cap.
    estados_->setAllChecked(false);
    filtro_->findChildren<QToolButton*>()[0]->setChecked(true);
    numero_->setText("2");
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros(), (QList<int>{1, 2}));
    numero_->setText("muchos");
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros().size(), 6);

    // While a search by number holds the list, a rebuild keeps it.
    bloqueado_->show();
    // Read afresh, the controls would now leave only repairs 4 to 6; six rows show that this
    // change was not applied.
    filtro_->findChildren<QToolButton*>()[0]->setChecked(false);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros().size(), 6);
}

TEST_F(PanelTest, ElOrdenDeUnTituloYElNumeroQueSeBuscaDeNuevo) {
    ASSERT_TRUE(panel_->RefresoReparaciones());
    dm_->QRep->locate("NUMERO", {db::Value(5)});
    int pedidas = 0;
    QObject::connect(panel_.get(), &PanelReparaciones::reconstruir, [&] { ++pedidas; });
    emit panel_->DBGrid1()->titleClicked(0, "ESTADO");
    EXPECT_EQ(pedidas, 1);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros(), (QList<int>{6, 5, 4, 3, 2, 1}));  // ESTADO runs 6 down to 1
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ((*dm_->QRep)["NUMERO"].asInt(), 6);  // first() in numeros(); the rebuild found it again
}

TEST_F(PanelTest, LaReparacionSigueALaListaTrasSuRetardo) {
    dm_->TReparaciones->open();
    ASSERT_TRUE(panel_->RefresoReparaciones());
    // Waits until the order has settled on repair 1, so that the timing below starts from a known
    // position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*dm_->TReparaciones)["NUMERO"].asInt() == 1; }, 3000));
    QElapsedTimer t;
    // Started before the moves, so the time measured covers the whole delay. Two steps lead from
    // repair 1 to 3.
    t.start();
    dm_->QRep->next();
    dm_->QRep->next();
    EXPECT_EQ((*dm_->TReparaciones)["NUMERO"].asInt(), 1);  // not at once: scrolling stays light
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*dm_->TReparaciones)["NUMERO"].asInt() == 3; }, 3000));
    EXPECT_GE(t.elapsed(), 400);
}

TEST_F(PanelTest, UnFiltroRechazadoAvisaYDejaLaListaCerrada) {
    test::ScriptedMessages m;
    m.expect(
        ui::MessageKind::Error,
        QStringLiteral("El filtro de reparaciones no es válido: la columna «CLAVE» no existe en las reparaciones."),
        ui::Result::Ok);
    panel_->filtroUsuario = "CLAVE = 1";
    EXPECT_FALSE(panel_->RefresoReparaciones());
    EXPECT_FALSE(dm_->QRep->isActive());
    panel_->filtroUsuario = "NOMBRE = 'CLIENTE 2'";
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(numeros(), QList<int>{2});
    // A search keeps the user's restriction.
    ASSERT_TRUE(panel_->AbreBusqueda({"NUMERO = :N", {{"N", 3}}}));
    // The restriction asks for CLIENTE 2 and the search for number 3, and no repair meets both.
    // The search still returns true, since an empty result is no failure.
    EXPECT_TRUE(numeros().isEmpty());
}

// "Mostrar la razón social en el panel de control": the company name's
// column shows only when set, and then wide enough to read.
TEST_F(PanelTest, LaRazonSocialSoloConSuAjuste) {
    panel_->sqlListado = "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES";
    // Off, on, off: the setting has to take effect at each rebuild, in both directions. The extra
    // column moves F_PREVISTA to position 5.
    for (const bool ver : {false, true, false}) {
        SCOPED_TRACE(ver);
        Parametros.VerRazonSocial = ver;
        ASSERT_TRUE(panel_->RefresoReparaciones());
        EXPECT_EQ(panel_->DBGrid1()->isColumnHidden(4), !ver);
        if (ver) {
            EXPECT_EQ(panel_->DBGrid1()->columnWidth(4), 200);
        }
        EXPECT_TRUE(panel_->DBGrid1()->isColumnHidden(5));
        panel_->Guardar();  // a width saved while hidden does not hide it later
    }
    Parametros.VerRazonSocial = true;
    // The last round saved with the column hidden. Loading the widths again tests what was stored
    // and not just what was in memory.
    panel_->CargaConfiguracionPanel();
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_GE(panel_->DBGrid1()->columnWidth(4), 20);
    // Parametros outlives the test, so the setting must not stay on for later ones.
    Parametros.VerRazonSocial = false;
}

TEST_F(PanelTest, AnchosDelUsuario) {
    ASSERT_TRUE(panel_->RefresoReparaciones());
    panel_->DBGrid1()->setColumnWidth(3, 222);
    panel_->Guardar();
    EXPECT_EQ(conn().scalar("SELECT ANCHO FROM PARAMETROS_PANEL WHERE USUARIO = 'ANA' AND CAMPO = 'NOMBRE'").asInt(),
              222);
    // One row for each of the five columns, the hidden F_PREVISTA included.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM PARAMETROS_PANEL WHERE USUARIO = 'ANA'").asInt(), 5);
    // This width is not saved, so the rebuild puts the saved 222 back.
    panel_->DBGrid1()->setColumnWidth(3, 50);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(panel_->DBGrid1()->columnWidth(3), 222);
    // "Resetear" empties the table; the widths in memory stay until the next start.
    panel_->Resetear();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM PARAMETROS_PANEL WHERE USUARIO = 'ANA'").asInt(), 0);
    ASSERT_TRUE(panel_->RefresoReparaciones());
    EXPECT_EQ(panel_->DBGrid1()->columnWidth(3), 222);
    panel_->CargaConfiguracionPanel();
    EXPECT_TRUE(panel_->anchos().isEmpty());
}

TEST_F(PanelTest, ArrastraElNumeroComoTexto) {
    ASSERT_TRUE(panel_->RefresoReparaciones());
    dm_->QRep->locate("NUMERO", {db::Value(4)});
    QString arrastrado;
    // The handler takes over the mime data, so it has to delete it once the text is copied.
    panel_->iniciaArrastre = [&](QMimeData* d) {
        arrastrado = d->text();
        delete d;
    };
    QWidget* vp = panel_->DBGrid1()->viewport();
    // Row 3, column 2 is the NUMERO cell of repair 4, the row located above.
    const QPoint p = panel_->DBGrid1()->visualRect(panel_->DBGrid1()->model()->index(3, 2)).center();
    QTest::mousePress(vp, Qt::LeftButton, {}, p);
    // Built by hand so that the move carries the left button as still held; 30 pixels is well past
    // Qt's default drag distance of 10.
    QMouseEvent mover(QEvent::MouseMove, QPointF(p + QPoint(30, 0)), vp->mapToGlobal(QPointF(p + QPoint(30, 0))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &mover);
    EXPECT_EQ(arrastrado, "4");
}

}  // namespace
