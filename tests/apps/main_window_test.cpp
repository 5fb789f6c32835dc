// The main window as the program starts it: its title after the user picks
// a warehouse and a series, its splash on a screen without a window manager,
// and the customer document number of a repair order.

#include "apps/full_program.h"
#include "core/registry/window_factory.h"
#include "core/startup/splash.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/statement_count.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `paso` on the modal window named `nombre` once it is up; closes
// whatever else is modal after two seconds so the test fails instead of hanging.
void alAbrir(const QString& nombre, std::function<void(QWidget*)> paso, int intentos = 200) {
    QTimer::singleShot(10, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->objectName() == nombre) QTimer::singleShot(0, w, [=] { paso(w); });
        else if (intentos > 0) alAbrir(nombre, paso, intentos - 1);
        else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
}

// A click on the grid's row whose first column shows `texto`.
bool pulsaFila(ui::DataGrid* grid, const QString& texto) {
    QAbstractItemModel* m = grid->model();
    for (int fila = 0; fila < m->rowCount(); ++fila) {
        const QModelIndex i = m->index(fila, 0);
        if (i.data().toString().trimmed() != texto) continue;
        grid->scrollTo(i);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
        return true;
    }
    return false;
}

// What a screen without a window manager gives a window once shown: no activation.
class SinActivacion : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::WindowActivate; }
};

class VentanaPrincipalTest : public test::ProgramaCompleto {
protected:
    void antesDeArrancar() override {
        sql("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('07', 'Trastienda')");
        sql("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('B2', 'Segunda')");
    }
    QAction* itemMenu(const QString& destino) const {
        for (QAction* a : sat_->menuBar()->findChildren<QAction*>())
            if (a->property("destino").toString() == destino) return a;
        return nullptr;
    }
};

TEST_F(VentanaPrincipalTest, TheTitleShowsTheWarehouseAndSeriesJustChosen) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    EXPECT_FALSE(sat_->windowTitle().contains("[AL:07]"));
    QAction* almacen = itemMenu("TFSeleccionAlmacen");
    QAction* series = itemMenu("TFSeleccionEmpresa");
    ASSERT_TRUE(almacen && series);

    bool elegido = false;
    alAbrir("FSeleccionAlmacen", [&](QWidget* d) {
        elegido = pulsaFila(d->findChild<ui::DataGrid*>("DBGrid1"), "07");
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    almacen->trigger();
    ASSERT_TRUE(elegido);
    EXPECT_TRUE(sat_->windowTitle().contains("[AL:07]")) << sat_->windowTitle().toStdString();

    elegido = false;
    alAbrir("FSeleccionEmpresa", [&](QWidget* d) {
        elegido = pulsaFila(d->findChild<ui::DataGrid*>("DBGridSeries"), "B2");
        QTest::mouseClick(d->findChild<QPushButton*>("btnSerie0"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>("btnCerrar"), Qt::LeftButton);
    });
    series->trigger();
    ASSERT_TRUE(elegido);
    EXPECT_TRUE(sat_->windowTitle().contains("[AL:07][SV:B2]")) << sat_->windowTitle().toStdString();
}

// Without a window manager nothing activates the window once it is shown:
// the splash, a window of its own over it, must go all the same.
TEST_F(VentanaPrincipalTest, TheSplashGoesOnceTheWindowIsShownEvenIfNothingActivatesIt) {
    sat_ = std::make_unique<TSAT>();
    ASSERT_EQ(int(sat_->FormCreate(entorno({}, "ADMINISTRADOR", contrasenya_))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    ASSERT_TRUE(SplashFrm);
    SinActivacion sinActivacion;
    sat_->installEventFilter(&sinActivacion);
    sat_->show();
    EXPECT_TRUE(QTest::qWaitFor([] { return !SplashFrm; }, 3000));
}

// The start-up's statements held to their figure, as a save's are: a
// user's second start (the first writes the user's and the window's rows)
// up to the window shown, each table's catalogue and each list read once.
TEST_F(VentanaPrincipalTest, TheStartUpRunsNoMoreStatementsThanItsFigure) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    sat_->close();
    sat_.reset();
    registry::FabricaVentanas::QuitaPermanentes();

    const quint64 antes = db::statementsRun();
    sat_ = std::make_unique<TSAT>();
    ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, "ADMINISTRADOR", contrasenya_))),
              int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    registry::FabricaVentanas::CreaPermanentes(sat_.get());
    sat_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
    QCoreApplication::processEvents();
    EXPECT_LE(db::statementsRun() - antes, 34u);
}

// Once the window shows its lists, the program holds no read-write
// transaction open: one left open all day keeps every record version that
// every workstation writes, and each save grows slower through the day.
TEST_F(VentanaPrincipalTest, TheShownWindowKeepsNoReadWriteTransactionOpen) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    QCoreApplication::processEvents();
    ASSERT_TRUE(DM->Reparaciones().QRep->isActive());
    const qint64 conexion =
        db::Query::scalar(DM->DatabaseMAESTROS, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").asInt();
    const auto otra = newConnection();
    EXPECT_EQ(otra->scalar("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = :A "
                           "AND MON$READ_ONLY = 0",
                           {{"A", conexion}})
                  .asInt(),
              0);
}

class DocumentoReparacionTest : public VentanaPrincipalTest {
protected:
    void antesDeArrancar() override {
        sql("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL) VALUES ('LUCIA', 'Lucía Pérez')");
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE, TIPO_FACTURACION, F_BRUTO, "
            "F_BASE_IMPONIBLE, F_LIQUIDO) VALUES (31, 6, 0, CURRENT_DATE, 'LUCIA', 'A', 45, 45, 54.45)");
    }
};

// The number is taken at once; the delivery note itself is written by
// "Grabar", and the status bar says so.
TEST_F(DocumentoReparacionTest, TheCustomerDocumentNumberSaysTheDocumentComesWithTheSave) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    db::Dataset& R = *DM->TReparaciones;
    ASSERT_TRUE(QTest::qWaitFor([&] { return R.isActive() && !R.isEmpty() && R["NUMERO"].asInt() == 31; }, 5000));
    QTabWidget* paginas = sat_->PageControl1;
    const int facturas = paginas->indexOf(sat_->findChild<QWidget*>("TabSheetFacturas"));
    ASSERT_GE(facturas, 0);
    QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(facturas).center());
    ASSERT_EQ(paginas->currentIndex(), facturas);
    auto* generar = sat_->findChild<QAbstractButton*>("sbDocumentoCliente");
    ASSERT_TRUE(generar && generar->isVisible());
    QTest::mouseClick(generar, Qt::LeftButton);
    ASSERT_GT(R["FACTURA"].asInt(), 0) << msgs_->texts().join("|").toStdString();
    const int albaran = int(R["FACTURA"].asInt());
    EXPECT_EQ(sat_->statusBar()->currentMessage(),
              QStringLiteral("Número asignado: Albarán %1. El documento se crea al pulsar \"Grabar\".").arg(albaran));
    auto notas = [&] {
        return db::Query::scalar(conn(), "SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = :A",
                                 {{"A", albaran}})
            .asInt();
    };
    EXPECT_EQ(notas(), 0);

    // Pressed again: the order keeps its number, and the bar says which.
    QTest::mouseClick(generar, Qt::LeftButton);
    EXPECT_EQ(R["FACTURA"].asInt(), albaran);
    EXPECT_EQ(sat_->statusBar()->currentMessage(),
              QStringLiteral("La reparación ya tiene su documento: Albarán %1.").arg(albaran));

    msgs_->acknowledgeNotices();
    QTest::mouseClick(sat_->findChild<QToolButton*>("sbGrabar"), Qt::LeftButton);
    ASSERT_FALSE(R.isEditing()) << msgs_->texts().join("|").toStdString();
    EXPECT_EQ(notas(), 1);
}

}  // namespace
