// Quote, customer order and delivery note through their windows' buttons:
// a quote typed and printed becomes an order, the order printed (issued
// only when it went out) is served into a note, the order's notes are
// listed, and the note is printed; the import of orders into a note.

#include "sales_windows_fixture.h"

#include "common/parameters.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "sales/customer_orders.h"
#include "sales/delivery_notes.h"
#include "sales/order_delivery_notes.h"
#include "sales/order_import.h"
#include "sales/quotes.h"
#include "sales/registration.h"
#include "core/output/support/template_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the chain from quote to order to note. SetUp fills the opener registry with the
// sales windows, so a key or button in one window can open another, and TearDown empties it again.
// The helpers drive the windows through focus, keys and clicks, so the tests cover the same route
// as a user; results are then read from the window, the tables or the last PDF.
class CadenaVentas : public test::SalesWindowTest {
protected:
    void SetUp() override {
        SalesWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Starts from an empty registry, so that only the sales registrations below are in it.
        registry::entradas() = registry::Entradas{};
        sales::RegistraVentanas();
    }
    void TearDown() override {
        // Emptied before the base teardown, so no opener registered here stays for the next test.
        registry::entradas() = registry::Entradas{};
        SalesWindowTest::TearDown();
    }
    // Uses EXPECT for each part, so one run reports every missing text along with the whole
    // document.
    static void contiene(const QString& texto, std::initializer_list<const char*> partes) {
        for (const char* p : partes)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(p))) << p << "\n" << texto.toStdString();
    }
    // A new header for customer C from the name field, then its lines.
    static void documento(sales::VentanaDocumento& v, const std::vector<std::pair<const char*, const char*>>& lineas) {
        // The focus decides what the keys act on: Ctrl+Insert from the name field starts a header,
        // and from the grid, further down, a line.
        v.edit("NOMBRE")->setFocus();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        teclea(v.edit("NOMBRE"), "C");
        QTest::mouseClick(v.findChild<QToolButton*>("btnBuscarCliente"), Qt::LeftButton);
        v.grid()->setFocus();
        for (const auto& [codigo, unidades] : lineas) {
            pulsa(Qt::Key_Insert, Qt::ControlModifier);
            test::celda(v.grid(), "CODIGO_RECAMBIO", codigo);
            test::celda(v.grid(), "UNIDADES", unidades);
            // F9 posts the line before the next one starts. With an empty list no F9 is sent at
            // all, and the header is left for the caller to post.
            pulsa(Qt::Key_F9);
        }
    }
};

TEST_F(CadenaVentas, AQuoteBecomesAnOrderServedIntoANoteEachPrinted) {
    // Set before the quote is created, since its VALIDEZ is worked out from this: today plus 15
    // days.
    Parametros.PlazoPresupuestosVenta = 15;
    sales::TFPresupuestos p(dm());
    muestra(&p);
    documento(p, {{"A", "4"}, {"F", "2"}});
    db::Dataset& Q = p.cabecera();
    EXPECT_EQ(Q["VALIDEZ"].asDate(), QDate::currentDate().addDays(15));
    EXPECT_EQ(p.etiquetaEmail()->text(), "c@ejemplo.es");
    EXPECT_DOUBLE_EQ(reservadas("A"), 4);
    EXPECT_DOUBLE_EQ(reservadas("F"), 2);

    // Not accepted yet: refused.
    QTest::mouseClick(p.boton("btnGenerarPedido"), Qt::LeftButton);
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("El presupuesto no está aprobado")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS"), 0);
    EXPECT_EQ(p.avisoEstado(), QStringLiteral("No se ha generado ningún pedido"));

    auto* aceptado = p.findChild<QCheckBox*>("DBCheckACEPTADO");
    ASSERT_TRUE(aceptado);
    // Clicks near the left edge, on the box itself; the default is the centre of the widget, which
    // may lie outside the area a check box reacts to.
    QTest::mouseClick(aceptado, Qt::LeftButton, {}, QPoint(6, aceptado->height() / 2));
    p.edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_F9);
    // Fatal, because the steps after it need the acceptance stored.
    ASSERT_FALSE(Q.isEditing()) << msgs->texts().join("|").toStdString();
    // 4 A at 10, 2 F at 20 and a charge of 0.5 on each F make 81; with 21 % added that is 98.01.
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 1"), 98.01);

    // The choice is prepared before the click, because the print is already read on the line after
    // it.
    test::eligePdf();
    QTest::mouseClick(p.boton("btnImprimir"), Qt::LeftButton);
    contiene(ultimoPdf(), {"PRESUPUESTO", "Cliente SL", "Tornillo", "Válido hasta", "98,01"});

    // Into an order: the reservations move to it.
    QTest::mouseClick(p.boton("btnGenerarPedido"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS WHERE PEDIDO = 1 AND SUPEDIDO = 'N/Ppto. 1'"), 1);
    EXPECT_EQ(p.avisoEstado(), QStringLiteral("Generado el pedido 1 del presupuesto 1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS WHERE PEDIDO = 1 AND OT = 'PR:1'"), 2);
    // Still 4 and not 8: the order takes over the quote's reservation instead of adding its own.
    EXPECT_DOUBLE_EQ(reservadas("A"), 4);
    EXPECT_TRUE(Q["FACTURADO"].asBool());

    // Ctrl+P shows that order; there it is printed and served.
    int pedido = 0, filasNotas = 0;
    // Each starts at the opposite of what is expected, so the checks fail if the order window
    // never opens.
    bool emitidoAntes = true, emitidoTrasCancelar = false, emitidoTrasImprimir = false;
    QString textoPedido, avisoPedido;
    // Prepared before the Ctrl+P that opens the window. The handler works inside the open window,
    // copies what it sees into the locals and closes it with accept; the checks come afterwards.
    test::AlAbrir<sales::TFPedidosClientes>([&](sales::TFPedidosClientes* o) {
        pedido = int(o->cabecera()["PEDIDO"].asInt());
        emitidoAntes = o->cabecera()["EMITIDO"].asBool();
        test::eligePdf("Standard", nullptr, true);
        QTest::mouseClick(o->boton("btnImprimir"), Qt::LeftButton);
        // Read from the table rather than the window, to see what was stored. The flag is expected
        // to be set already, although this first printing is given up.
        emitidoTrasCancelar =
            scalar("SELECT EMITIDO FROM CABECERAS_PEDIDOS WHERE PEDIDO = :P", {{"P", pedido}}).asBool();
        test::eligePdf();
        QTest::mouseClick(o->boton("btnImprimir"), Qt::LeftButton);
        emitidoTrasImprimir = o->cabecera()["EMITIDO"].asBool();
        textoPedido = ultimoPdf();
        QTest::mouseClick(o->boton("btnGenerarAlbaran"), Qt::LeftButton);
        avisoPedido = o->avisoEstado();
        // Nested in the same way: it must be in place before Ctrl+B opens the list.
        test::AlAbrir<TFListadoAlbaranesPedido>([&](TFListadoAlbaranesPedido* l) {
            filasNotas = l->DBGrid1->rowCount();
            l->accept();
        });
        QTest::keyClick(o->grid(), Qt::Key_B, Qt::ControlModifier);
        o->accept();
    });
    QTest::keyClick(p.edit("NOMBRE"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(pedido, 1);
    EXPECT_FALSE(emitidoAntes);
    EXPECT_TRUE(emitidoTrasCancelar) << "given to print, the order is issued though the printing was given up";
    EXPECT_TRUE(emitidoTrasImprimir);
    contiene(textoPedido, {"PEDIDO", "N/Ppto. 1", "PR:1", "Tornillo"});
    // The units served, 4 and 2, differ, so the single note gives two rows.
    EXPECT_EQ(filasNotas, 2) << "one row per note and units";
    EXPECT_EQ(avisoPedido, QStringLiteral("Generado el albarán 1 del pedido 1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS WHERE PEDIDO = 1 AND COMPLETO AND EMITIDO"), 1);
    EXPECT_DOUBLE_EQ(reservadas("A"), 0);
    // Serving the order is what takes the 4 units out of stock; the reservation drops to 0 with
    // it.
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    p.accept();

    // The note window opens on the note made, printed.
    sales::TFAlbaranesVentas a(dm());
    muestra(&a);
    EXPECT_EQ(a.cabecera()["ALBARAN"].asInt(), 1);
    // The two parts and the "Canon Reciclaje" line.
    EXPECT_EQ(a.lineas().recordCount(), 3);
    test::eligePdf();
    QTest::mouseClick(a.boton("btnImprimir"), Qt::LeftButton);
    contiene(ultimoPdf(), {"ALBARÁN", "Tornillo", "Canon Reciclaje", "98,01"});
    a.accept();
}

// "Importar Pedido" lists the customer's open orders; each chosen one is
// served into the note on screen by the stock there is.
TEST_F(CadenaVentas, TwoOrdersImportedIntoOneNote) {
    exec("UPDATE ALMACENES SET STOCK = 5 WHERE CODIGO_ARTICULO = 'A'");
    {
        sales::TFPedidosClientes o(dm());
        muestra(&o);
        documento(o, {{"A", "8"}});
        documento(o, {{"F", "3"}});
        o.accept();
    }
    // Two of its eight served before.
    exec("UPDATE LINEAS_PEDIDOS SET UNIDADES_SERVIDAS = 2 WHERE PEDIDO = 1");
    // The line was changed by SQL, so the article's reservation is brought into step by hand: 8
    // ordered less 2 served leaves 6.
    exec("UPDATE ARTICULOS SET UNIDADES_RESERVADAS = 6 WHERE CODIGO_ARTICULO = 'A'");
    sales::TFAlbaranesVentas a(dm());
    muestra(&a);
    // Only a header; the F9 below posts it, so the import has note 1 to write into.
    documento(a, {});
    a.edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_F9);
    ASSERT_EQ(a.cabecera()["ALBARAN"].asInt(), 1);

    QStringList ofrecidos;
    // Opens the selection, records the orders offered, selects the row whose first column is the
    // wanted number and accepts. The list is cleared on each opening, so it holds the latest offer
    // only.
    auto elige = [&](int pedido) {
        test::AlAbrir<sales::TFSeleccionPedidosVenta>([&, pedido](sales::TFSeleccionPedidosVenta* s) {
            ofrecidos.clear();
            for (int f = 0; f < s->Grid->rowCount(); ++f) ofrecidos << s->Grid->item(f, 0)->text();
            for (int f = 0; f < s->Grid->rowCount(); ++f)
                if (s->Grid->item(f, 0)->text().toInt() == pedido) s->Grid->selectRow(f);
            QTest::mouseClick(s->Aceptar, Qt::LeftButton);
        });
        QTest::mouseClick(a.boton("btnImportarPedido"), Qt::LeftButton);
    };
    // Order 2 goes first: its 3 F are served in full, which is why the next list has order 1
    // alone.
    elige(2);
    EXPECT_EQ(ofrecidos, (QStringList{"1", "2"}));
    elige(1);
    EXPECT_EQ(ofrecidos, QStringList{"1"}) << "a complete order is not offered again";
    // Both imports went into the note on screen; neither made another.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 1 AND CODIGO_RECAMBIO = 'F' "
                    "AND UNIDADES = 3 AND PEDIDO = 2"),
              1);
    // Stock 5 of 6 pending: 5 written, 7 of 8 served, 1 still reserved.
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 1 AND CODIGO_RECAMBIO = 'A' "
                    "AND UNIDADES = 5 AND PEDIDO = 1"),
              1);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = 1"), 7);
    EXPECT_DOUBLE_EQ(reservadas("A"), 1);
    EXPECT_DOUBLE_EQ(stock("A"), 0);
    // 5 A at 10, 3 F at 20, and 0.5 on each of the 3 F.
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES WHERE ALBARAN = 1"), 50 + 60 + 1.5);
    EXPECT_EQ(a.lineas().recordCount(), 3) << "the window shows the lines imported";

    // With no stock left the order's line is skipped and nothing changes.
    elige(1);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = 1"), 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES"), 3);
    a.accept();
}

}  // namespace
