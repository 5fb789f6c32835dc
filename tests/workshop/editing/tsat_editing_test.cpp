// A new user's walk through the real main window after its whole start-up:
// a device taken in for a new customer, a spare-part line, the save, the
// order found again by its number and copied. With BRENVO_CAPTURA set to a
// file name the window's picture at the end of the walk is written there.

#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/editing/order_pages.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"
#include "workshop/support/typing.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using workshop::GridOrden;
using workshop::TPaginasOrden;

const QString kFicha = QStringLiteral("¿Desea crear una ficha para este cliente?");

class TSATEdicionTest : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The shop takes devices in: a new order enters the workshop today, in process 1.
        sql("UPDATE OR INSERT INTO PARAMETROS (ID, FECHAENTRADAAUTO, PROCESOPORDEFECTO) VALUES (0, 1, 1) "
            "MATCHING (ID)");
        sql("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('RESGUARDO', 500) MATCHING (DOCUMENTO)");
        sql("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('28001', 'MADRID', 'MADRID')");
        sql("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TELEVISOR', 'OLED55')");
        sql("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, COSTE, SERIES, CONTROL_STOCK) "
            "VALUES ('FUENTE-55', 'FUENTE ALIMENTACION OLED55', 45, 20, FALSE, FALSE)");
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, F_ENTRADA) "
            "VALUES (12, 1, 0, 'ELECTRO SUR S.L.', CURRENT_DATE)");
        sat_ = std::make_unique<TSAT>();
        ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
            << msgs_->texts().join("|").toStdString();
        sat_->resize(1366, 768);
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        // Field exits follow the focus, which only an active window has.
        sat_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sat_.get()));
        for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        sat_->SBFiltrosClick();
        paginas = sat_->paginas();
        ASSERT_NE(paginas, nullptr);
    }
    void TearDown() override {
        sat_.reset();
        ArranqueTest::TearDown();
    }

    void pulsa(const char* nombre) {
        auto* b = sat_->findChild<QToolButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre;
        ASSERT_TRUE(b->isVisible()) << nombre;
        b->click();
    }
    void teclea(const QString& campo, const QString& texto) { test::Teclea(*paginas, campo, texto); }
    QList<int> lista() {
        QList<int> r;
        db::Dataset& q = *DM->QRep;
        for (q.first(); !q.eof(); q.next()) r << int(q["NUMERO"].asInt());
        return r;
    }
    // The order follows the list after its delay.
    bool ordenEs(int numero) {
        return QTest::qWaitFor(
            [&] {
                db::Dataset& r = *DM->TReparaciones;
                return r.isActive() && !r.isEmpty() && r["NUMERO"].asInt() == numero;
            },
            5000);
    }
    db::Value valor(const QString& sqlTexto) { return conn().scalar(sqlTexto); }

    std::unique_ptr<TSAT> sat_;
    TPaginasOrden* paginas = nullptr;
};

TEST_F(TSATEdicionTest, DeviceTakenInSavedFoundByNumberAndCopied) {
    db::Dataset& orden = *DM->TReparaciones;
    // "Aviso": a new order on the receipt page, numbered from the receipt counter.
    pulsa("bbAviso");
    ASSERT_EQ(orden.state(), db::DatasetState::Insert);
    EXPECT_EQ(orden["NUMERO"].asInt(), 500);
    EXPECT_EQ(paginas->currentIndex(), int(TPaginasOrden::Resguardo));
    EXPECT_FALSE(sat_->lista()->DBGrid1()->isEnabled());
    teclea("NOMBRE", "LUCIA MARTIN");
    teclea("TELEFONO1", "612345678");
    teclea("DISTRITO", "28001");
    EXPECT_EQ(orden["CIUDAD"].asString(), "MADRID");
    teclea("MODELO", "OLED55");
    EXPECT_EQ(orden["MARCA"].asString(), "LG");
    teclea("SERIE", "SN-7788");
    teclea("AVERIA", "NO ENCIENDE");
    msgs_->expect(ui::MessageKind::Confirmation, kFicha, ui::Result::Ok);
    pulsa("sbGrabar");
    ASSERT_EQ(orden.state(), db::DatasetState::Browse) << msgs_->texts().join("|").toStdString();
    EXPECT_TRUE(sat_->lista()->DBGrid1()->isEnabled());
    EXPECT_EQ(valor("SELECT MODELO FROM REPARACIONES WHERE NUMERO = 500").asString(), "OLED55");
    EXPECT_EQ(valor("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = 500").asString(), "NO ENCIENDE");
    EXPECT_EQ(valor("SELECT CIUDAD FROM CLIENTES WHERE NOMBRE = 'LUCIA MARTIN'").asString(), "MADRID");

    // A spare part by its code on the repair page; leaving the grid saves the line.
    paginas->setCurrentIndex(TPaginasOrden::Reparacion);
    ui::DataGrid* g = paginas->grid(GridOrden::LineasReparacion);
    ui::DatasetModel* m = g->datasetModel();
    db::Dataset& lineas = *m->dataset();
    g->setFocus();
    lineas.append();
    const int fila = m->rowCount() - 1;
    {
        const QSignalBlocker clic(g);
        g->setCurrentIndex(m->index(fila, m->columnOf("CODIGO_RECAMBIO")));
    }
    m->setData(m->index(fila, m->columnOf("CODIGO_RECAMBIO")), "FUENTE-55", Qt::EditRole);
    g->setCurrentIndex(m->index(fila, m->columnOf("UNIDADES")));
    EXPECT_EQ(lineas["DESCRIPCION"].asString(), "FUENTE ALIMENTACION OLED55");
    m->setData(m->index(fila, m->columnOf("UNIDADES")), 1, Qt::EditRole);
    paginas->control("F_REPARACION")->setFocus();
    ASSERT_EQ(lineas.state(), db::DatasetState::Browse) << msgs_->texts().join("|").toStdString();
    if (orden.isEditing()) pulsa("sbGrabar");
    EXPECT_EQ(valor("SELECT CODIGO_RECAMBIO FROM LINEAS_REPARACION WHERE NUMERO = 500").asString(), "FUENTE-55");
    EXPECT_DOUBLE_EQ(valor("SELECT PRECIO FROM LINEAS_REPARACION WHERE NUMERO = 500").asDouble(), 45);

    // Found again by its number: the list holds it alone, with the lock image.
    msgs_->type("500");
    pulsa("sbBuscarNumero");
    EXPECT_EQ(lista(), QList<int>{500});
    EXPECT_TRUE(sat_->ImgBloqueado->isVisible());
    ASSERT_TRUE(ordenEs(500));
    EXPECT_EQ(orden["NOMBRE"].asString(), "LUCIA MARTIN");

    // Copied into a new order, saved with the next receipt number.
    pulsa("bbCopiar");
    ASSERT_EQ(orden.state(), db::DatasetState::Insert);
    EXPECT_EQ(orden["NUMERO"].asInt(), 501);
    EXPECT_EQ(orden["MODELO"].asString(), "OLED55");
    pulsa("sbGrabar");
    ASSERT_EQ(orden.state(), db::DatasetState::Browse) << msgs_->texts().join("|").toStdString();
    EXPECT_EQ(valor("SELECT NOMBRE FROM REPARACIONES WHERE NUMERO = 501").asString(), "LUCIA MARTIN");

    // The lock image gives the established filters back.
    QTest::mouseClick(sat_->ImgBloqueado, Qt::LeftButton);
    EXPECT_FALSE(sat_->ImgBloqueado->isVisible());
    EXPECT_EQ(lista(), (QList<int>{501, 500, 12}));  // newest first

    const QByteArray captura = qgetenv("BRENVO_CAPTURA");
    if (!captura.isEmpty()) {
        DM->QRep->locate("NUMERO", {db::Value(501)});
        ASSERT_TRUE(ordenEs(501));
        paginas->setCurrentIndex(TPaginasOrden::Resguardo);
        QTest::qWait(200);
        EXPECT_TRUE(sat_->grab().save(QString::fromLocal8Bit(captura)));
    }
}

TEST_F(TSATEdicionTest, ReceiptCountersAndBarcodeSearch) {
    sql("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('Resguardo Tienda', 9000) "
        "MATCHING (DOCUMENTO)");
    auto* aviso = sat_->findChild<QToolButton*>("bbAviso");
    ASSERT_NE(aviso, nullptr);
    QMenu* numeros = aviso->menu();
    ASSERT_NE(numeros, nullptr);
    emit numeros->aboutToShow();
    QAction* tienda = nullptr;
    for (QAction* a : numeros->actions())
        if (a->text() == "Resguardo Tienda") tienda = a;
    ASSERT_NE(tienda, nullptr);
    tienda->trigger();
    db::Dataset& orden = *DM->TReparaciones;
    ASSERT_EQ(orden.state(), db::DatasetState::Insert);
    EXPECT_EQ(orden["NUMERO"].asInt(), 9000);
    msgs_->expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    pulsa("sbCancelar");
    EXPECT_EQ(orden.state(), db::DatasetState::Browse);
    EXPECT_TRUE(sat_->lista()->DBGrid1()->isEnabled());

    // The barcode search presses every process and positions the full list.
    for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(false);
    sat_->SBFiltrosClick();
    EXPECT_TRUE(lista().isEmpty());
    msgs_->type("12");
    pulsa("sbBuscarCodigoBarras");
    EXPECT_EQ((*DM->QRep)["NUMERO"].asInt(), 12);
    EXPECT_TRUE(ordenEs(12));
}

}  // namespace
