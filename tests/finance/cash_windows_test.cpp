// The cash windows through their real widgets, opened by their entry points
// as the invoice window and the menu open them: paying an invoice in cash
// (Enter keeps, Escape drops, the box becomes the user's), the movements of
// an invoice with their balance, collection and payment on account, the
// cash-box query (opening balance with F8, emptying the boxes) and the
// drawer log that refuses deletions.

#include "finance_fixture.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/areas/cash.h"
#include "finance/cash_windows.h"
#include "finance/movements_window.h"
#include "finance/registration.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using test::FinanceTest;

class VentanasCaja : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        finance::RegistraVentanas();
        DM = &dm();
        msgs->acknowledgeNotices();
    }
    void TearDown() override {
        DM = nullptr;
        FinanceTest::TearDown();
    }
    static ui::DbEdit* campo(QWidget* v, const QString& columna) {
        return v->findChild<ui::DbEdit*>("DBEdit" + columna);
    }
    static QAbstractButton* boton(QWidget* v, const char* nombre) { return v->findChild<QAbstractButton*>(nombre); }
    registry::Entradas& e() { return registry::entradas(); }
};

// An invoice of 121 paid with 150: the change shows 29 and is stored; the
// second payment of the same invoice, abandoned with Escape, leaves the
// movement as it was; typing another box makes it the user's.
TEST_F(VentanasCaja, PayingAnInvoiceInCash) {
    const double liquido = factura(57);
    ASSERT_DOUBLE_EQ(liquido, 121);
    QString cambio;
    enModal([&](QWidget* v) {
        ASSERT_TRUE(qobject_cast<finance::TFCaja*>(v));
        EXPECT_EQ(campo(v, "IMPORTE")->text(), "121,00");
        EXPECT_EQ(campo(v, "CONCEPTO")->text(), "N/Fra. Ventas A/57");
        teclea(campo(v, "ENTREGADO"), "150");
        teclea(campo(v, "CAJA"), "02");
        cambio = campo(v, "calCambio")->text();
        pulsa(Qt::Key_Return);
    });
    EXPECT_EQ(e().TFCaja.Entrada(nullptr, "A", 57, liquido, "N/Fra. Ventas A/57", "RECIBO"), 1);
    EXPECT_EQ(cambio, "29,00");
    EXPECT_EQ(text("SELECT CAJA || '|' || IMPORTE || '|' || ENTREGADO || '|' || CAMBIO || '|' || FORMA_PAGO "
                   "FROM MOVIMIENTOS_CAJAS"),
              "02|121.0000|150.0000|29.0000|RECIBO");
    EXPECT_EQ(ParametrosUsuario.Caja, "02");
    EXPECT_FALSE(dm().TCaja->isActive());

    enModal([&](QWidget* v) {
        EXPECT_EQ(campo(v, "CAJA")->text(), "02");
        teclea(campo(v, "ENTREGADO"), "500");
        pulsa(Qt::Key_Escape);
    });
    EXPECT_EQ(e().TFCaja.Entrada(nullptr, "A", 57, 99, "N/Fra. Ventas A/57", "RECIBO"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS WHERE IMPORTE = 121 AND ENTREGADO = 150"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS"), 1);
}

// The invoice's movement booked from the invoice: its balance in red; a
// collection brings it to 0,00 in black; an amount on account that is no
// number is refused and books nothing.
TEST_F(VentanasCaja, TheMovementsOfAnInvoiceAndTheirBalance) {
    const double liquido = factura(3);
    registry::MovimientoDocumento m;
    m.cliente = "Cliente SL";
    m.serie = "A";
    m.documento = "3";
    m.descripcion = "N/Fra Ventas3";
    m.orden = 1;
    m.fecha = QDate::currentDate().addDays(-5);
    m.tipo = "V";
    m.importe = -liquido;
    enModal([&](QWidget* w) {
        auto* v = qobject_cast<finance::TFMantenimientoMovimientos*>(w);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->vista(1)->isChecked());
        EXPECT_EQ(v->saldo()->text(), "Saldo: -121,00");
        EXPECT_EQ(v->saldo()->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(v->grid()->model()->rowCount(), 1);

        msgs->expect(ui::MessageKind::Input, "Importe", ui::Result::Ok, "doce");
        QTest::mouseClick(boton(v, "btnACuenta"), Qt::LeftButton);
        EXPECT_EQ(msgs->messages().last().text, QStringLiteral("'doce' no es un importe válido"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS"), 1);

        QTest::mouseClick(boton(v, "btnCobro"), Qt::LeftButton);
        EXPECT_EQ(v->saldo()->text(), "Saldo: 0,00");
        EXPECT_EQ(v->saldo()->palette().color(QPalette::WindowText), QColor(Qt::black));

        msgs->expect(ui::MessageKind::Input, "Importe", ui::Result::Ok, "1.000,5");
        QTest::mouseClick(boton(v, "btnACuenta"), Qt::LeftButton);
        EXPECT_EQ(v->saldo()->text(), "Saldo: 1.000,50");
        QTest::mouseClick(boton(v, "btnSalir"), Qt::LeftButton);
    });
    e().TFMantenimientoMovimientos.Muestra(nullptr, m);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS WHERE SERIE_FACTURA = 'A' AND DOCUMENTO = '3'"), 3);
    EXPECT_FALSE(dm().TMovimientos->isActive());
    EXPECT_TRUE(static_cast<db::TableDataset*>(dm().TMovimientos)->filter().isEmpty()) << "left as declared";

    // The customer card's view: every movement of the customer, nothing booked.
    exec(
        "INSERT INTO MOVIMIENTOS (FECHA, TIPO, DOCUMENTO, IMPORTE, EMPRESA) VALUES (CURRENT_DATE, 'V', '9', -4, "
        "'Cliente SL')");
    enModal([&](QWidget* w) {
        auto* v = qobject_cast<finance::TFMantenimientoMovimientos*>(w);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->vista(0)->isChecked());
        EXPECT_EQ(v->grid()->model()->rowCount(), 4);
        EXPECT_EQ(v->saldo()->text(), "Saldo: 996,50");
        // Showing by document: the one the selection names (none).
        QTest::mouseClick(v->vista(1), Qt::LeftButton);
        EXPECT_EQ(v->grid()->model()->rowCount(), 0);
        v->reject();
    });
    e().TFMantenimientoMovimientos.MuestraSinAlta(nullptr, "Cliente SL");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS"), 4);
}

// F8 books an opening balance through the cash entry; "Borrar Movimientos
// Cajas" says how many movements go and deletes them on Yes.
TEST_F(VentanasCaja, TheCashBoxQuery) {
    finance::TFConsultaCajas v(dm());
    v.show();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    EXPECT_EQ(v.saldos()->model()->rowCount(), 0);
    enModal([&](QWidget* w) {
        EXPECT_EQ(campo(w, "CONCEPTO")->text(), "Saldo inicial");
        teclea(campo(w, "IMPORTE"), "50");
        pulsa(Qt::Key_Return);
    });
    v.saldos()->setFocus();
    pulsa(Qt::Key_F8);
    EXPECT_EQ(v.saldos()->model()->rowCount(), 1);
    EXPECT_EQ(v.saldos()->datasetModel()->displayText(0, 1), "50,00");
    EXPECT_EQ(v.movimientos()->model()->rowCount(), 1);

    msgs->expect(ui::MessageKind::Confirmation,
                 QStringLiteral("¿Desea eliminar todos los movimientos de cajas?\nSe eliminarán 1 movimientos."),
                 ui::Result::No);
    QTest::mouseClick(boton(&v, "btnBorrar"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS"), 1);
    msgs->expect(ui::MessageKind::Confirmation,
                 QStringLiteral("¿Desea eliminar todos los movimientos de cajas?\nSe eliminarán 1 movimientos."),
                 ui::Result::Yes);
    QTest::mouseClick(boton(&v, "btnBorrar"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'MC'"), 1);
    EXPECT_EQ(v.saldos()->model()->rowCount(), 0);
    v.accept();
    EXPECT_FALSE(dm().QCaja->isActive());
}

// While the drawer log is shown nothing deletes its rows; afterwards the
// data module deletes them again.
TEST_F(VentanasCaja, TheDrawerLogRefusesDeletions) {
    exec(
        "INSERT INTO APERTURAS_CAJON (ID, FECHA_HORA, USUARIO, MOTIVO) VALUES (1, CURRENT_TIMESTAMP, 'ANA', "
        "'Cambio')");
    {
        finance::TFAperturasCajon v(dm());
        v.show();
        v.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
        EXPECT_EQ(v.grid()->model()->rowCount(), 1);
        EXPECT_FALSE(v.navegador()->button(ui::DbNavigator::Delete));
        msgs->clear();
        v.grid()->setFocus();
        pulsa(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(msgs->texts(), QStringList{"Borrado de registro no permitido"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM APERTURAS_CAJON"), 1);
        QTest::mouseClick(boton(&v, "btnSalir"), Qt::LeftButton);
        EXPECT_FALSE(dm().TAperturasCajon->isActive());
    }
    dm().TAperturasCajon->open();
    DB_ASSERT_NO_THROW(dm().TAperturasCajon->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM APERTURAS_CAJON"), 0);
}

// The menu opens the windows by their class names.
TEST_F(VentanasCaja, TheMenuOpensThem) {
    for (const char* clase : {"TFConsultaCajas", "TFAperturasCajon", "TFMantenimientoMovimientos", "TFCartera",
                              "TFGenerarCuentas", "TFActualizarSubcuentasFacturas"}) {
        SCOPED_TRACE(clase);
        bool abierta = false;
        enModal([&](QWidget* w) {
            abierta = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        EXPECT_TRUE(registry::FabricaVentanas::Abre(clase, nullptr));
        EXPECT_TRUE(abierta);
    }
}

}  // namespace
