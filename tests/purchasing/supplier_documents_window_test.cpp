// The purchase road through the windows a user meets: an order typed in the
// order window is received on a supplier delivery note (the order chosen
// in the order chooser), which moves the stock in, sets the costs and makes
// the due dates; the note printed; the note invoiced in the supplier invoice
// window (number from the series' counter, note chosen in its chooser),
// taken out again, and an instalment paid.

#include "purchase_window_fixture.h"

#include "core/registry/openers.h"
#include "core/output/document_output.h"
#include "core/startup/support/startup_fixture.h"
#include "core/windows/date_picker.h"
#include "platform/report/support/read_back.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/top_bar.h"
#include "purchasing/purchase_orders.h"
#include "purchasing/supplier_documents.h"
#include "core/output/support/template_chooser.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

using purchasing::TFAlbProv;
using purchasing::TFFactProv;

class VentanasProveedor : public test::PurchaseWindowTest {
protected:
    void SetUp() override {
        PurchaseWindowTest::SetUp();
        exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA COMPRAS', 'A', 30)");
    }
    // An order of PROV UNO for 4 of A (at 2.50) and 2 of B (at 4), typed in its window.
    int pedido() {
        auto v = abre<purchasing::TFPedidos>();
        const int numero = tecleaPedido(*v);
        tecleaLinea(*v, "CODIGO_RECAMBIO", "A", "4");
        tecleaLinea(*v, "CODIGO_RECAMBIO", "B", "2");
        v->accept();
        return numero;
    }
    // A new header of PROV UNO typed in the window and the supplier's card loaded.
    void nuevaCabecera(purchasing::VentanaProveedor& v, const char* primera) {
        v.edit(primera)->setFocus();
        v.navegador()->run(ui::DbNavigator::Insert);
        teclea(v.edit("NOMBRE"), "prov uno");
        v.boton("sbProveedor")->click();
    }
    // The number of the order or note the next chooser shows first, taken.
    template <class Selector>
    static void eligePrimero(QStringList* vistos = nullptr) {
        test::AlAbrir<Selector>([vistos](Selector* s) {
            if (vistos)
                for (int f = 0; f < s->lista()->rowCount(); ++f) *vistos << s->lista()->item(f, 0)->text();
            s->lista()->setCurrentCell(0, 0);
            s->accept();
        });
    }
    double de(const QString& sql, int numero) { return num(sql, {{"N", numero}}); }
};

TEST_F(VentanasProveedor, DelPedidoAlAlbaranYALaFactura) {
    const int numeroPedido = pedido();
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 4);

    // The delivery note receives the order.
    auto albaran = abre<TFAlbProv>();
    nuevaCabecera(*albaran, "NUMERO");
    db::Dataset& A = *dm().TAlbProv;
    EXPECT_EQ(A["RAZON_SOCIAL"].asString(), "Proveedor Uno SL") << "the supplier's card";
    EXPECT_EQ(A["FORMA_PAGO"].asString(), "GIRO");
    QStringList pedidos;
    eligePrimero<purchasing::TFSeleccionPedidosProveedores>(&pedidos);
    albaran->boton("btnImportar")->click();
    EXPECT_EQ(pedidos, QStringList{QString::number(numeroPedido)});
    const int numeroAlbaran = int(A["NUMERO"].asInt());
    ASSERT_GT(numeroAlbaran, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :N AND PEDIDO = :P",
                    {{"N", numeroAlbaran}, {"P", numeroPedido}}),
              2);
    // Stock in, nothing left on order, the order's lines received, the costs the order's.
    EXPECT_EQ(stock("A"), 14);
    EXPECT_EQ(stock("B"), 12);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 0);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "B"), 0);
    EXPECT_EQ(num("SELECT SUM(RECIBIDAS) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N", {{"N", numeroPedido}}), 6);
    EXPECT_EQ(deArticulo("COSTE", "A"), 2.5);
    EXPECT_EQ(deArticulo("COSTE", "B"), 4);
    // 18 gross, the supplier's 5 %, VAT type 1 (21 %); one instalment at 30 days on the 5th.
    const char* totalAlbaran = "SELECT TOTAL FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N";
    EXPECT_EQ(de("SELECT BRUTO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", numeroAlbaran), 18);
    EXPECT_EQ(de(totalAlbaran, numeroAlbaran), 20.69);
    {
        db::Query v(conn(), "SELECT NVEN, VENCIMIENTO, IMPORTE FROM ALB_PROV_VENTOS WHERE NUMERO = :N ORDER BY NVEN");
        v.setParam("N", numeroAlbaran);
        v.execute();
        ASSERT_TRUE(v.next());
        EXPECT_EQ(v.value(0).asInt(), 1);
        const QDate vence = v.value(1).asDate();
        EXPECT_EQ(vence.day(), 5);
        EXPECT_GE(QDate::currentDate().daysTo(vence), 30);
        EXPECT_LT(QDate::currentDate().daysTo(vence), 30 + 31);
        EXPECT_EQ(v.value(2).asDouble(), 20.69);
        EXPECT_FALSE(v.next());
    }
    // A second term typed in the header splits the total in two on leaving it.
    albaran->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    teclea(albaran->edit("PLAZO2"), "60");
    pulsa(Qt::Key_Tab);
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(A.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALB_PROV_VENTOS WHERE NUMERO = :N", {{"N", numeroAlbaran}}), 2);
    EXPECT_NEAR(de("SELECT SUM(IMPORTE) FROM ALB_PROV_VENTOS WHERE NUMERO = :N", numeroAlbaran), 20.69, 1e-9);

    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) albaran->grab().save("/tmp/albaran_proveedor.png");
    // Printed with the shipped template.
    test::eligePdf();
    albaran->boton("btnImprimir")->click();
    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QString("ALB_PRO_%1.PDF").arg(numeroAlbaran));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << msgs->texts().join("|").toStdString();
    const QString texto = test::pdfText(pdf);
    for (const QString& e : {QStringLiteral("ALBARÁN PROVEEDOR"), QString::number(numeroAlbaran),
                             QString("Proveedor Uno SL"), QStringLiteral("Artículo B"), QString("20,69")})
        EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();
    albaran->accept();

    // The invoice: its number from the series' counter when the series is left.
    auto factura = abre<TFFactProv>();
    factura->edit("SERIE")->setFocus();
    factura->navegador()->run(ui::DbNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget(), factura->edit("SERIE"));
    db::Dataset& F = *dm().TFacProv;
    EXPECT_EQ(F["SERIE"].asString(), "A");
    pulsa(Qt::Key_Tab);
    EXPECT_EQ(F["NUMERO"].asInt(), 30);
    teclea(factura->edit("NOMBRE"), "prov uno");
    factura->boton("sbProveedor")->click();
    teclea(factura->edit("SU_REF"), "F-100");
    QStringList albaranes;
    eligePrimero<purchasing::TFSeleccionAlbaranesProveedor>(&albaranes);
    factura->boton("btnImportar")->click();
    EXPECT_EQ(albaranes, QStringList{QString::number(numeroAlbaran)});
    const char* totalFactura = "SELECT TOTAL FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = :N";
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE SERIE = 'A' AND FACTURA = 30 AND ALBARAN = :N",
                    {{"N", numeroAlbaran}}),
              2);
    EXPECT_EQ(de(totalFactura, 30), 20.69);
    EXPECT_EQ(scalar("SELECT SU_REF FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = 30").asString(), "F-100");
    EXPECT_TRUE(
        scalar("SELECT FACTURADO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", numeroAlbaran}}).asBool());
    // The invoice's terms are the supplier's: one instalment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES_VTOS WHERE SERIE = 'A' AND NUMERO = 30 "
                    "AND IMPORTE = 20.69"),
              1);
    EXPECT_EQ(stock("A"), 14) << "invoicing moves no stock";

    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) factura->grab().save("/tmp/factura_proveedor.png");
    // An instalment paid: a double click and the date picker.
    factura->vencimientos()->setFocus();
    test::AlAbrir<TFSelFecha>([](TFSelFecha* s) {
        s->Calendario->setSelectedDate(QDate::currentDate().addDays(-1));
        s->accept();
    });
    const QModelIndex celda = factura->vencimientos()->model()->index(0, 0);
    factura->vencimientos()->setCurrentIndex(celda);
    emit factura->vencimientos()->doubleClicked(celda);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES_VTOS WHERE SERIE = 'A' AND NUMERO = 30 "
                    "AND FECHA_PAGO = :F",
                    {{"F", QDate::currentDate().addDays(-1)}}),
              1);

    // The note taken out again: its lines go, it can be invoiced anew.
    factura->edit("SU_REF")->setFocus();
    msgs->expect(ui::MessageKind::Input, QStringLiteral("Nº de Albarán"), ui::Result::Ok,
                 QString::number(numeroAlbaran));
    factura->boton("btnSacar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE SERIE = 'A' AND FACTURA = 30"), 0);
    EXPECT_FALSE(
        scalar("SELECT FACTURADO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", numeroAlbaran}}).asBool());
    EXPECT_TRUE(
        scalar("SELECT FACTURA FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", numeroAlbaran}}).isNull());
    EXPECT_EQ(de("SELECT BRUTO FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = :N", 30), 0);
    factura->accept();
    EXPECT_FALSE(dm().TFacProv->isActive());
}

// "Sacar Albarán" with 0, with a note the invoice does not hold, or with a
// text that is no number changes nothing.
TEST_F(VentanasProveedor, SacarAlbaranSinLineasNoCambiaNada) {
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE) VALUES ('A', 5, 'PROV UNO')");
    exec(
        "INSERT INTO LINEAS_FACTURAS_PRO (ID, SERIE, FACTURA, CODIGO_RECAMBIO, UNIDADES, PRECIO, IMPORTE, ALBARAN) "
        "VALUES (GEN_ID(LINEAS_FACTURAS_PRO_ID_GEN, 1), 'A', 5, 'A', 1, 3, 3, 8)");
    exec(
        "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FACTURADO, SERIE, FACTURA) "
        "VALUES (9, 'PROV UNO', TRUE, 'A', 5)");
    auto factura = abre<TFFactProv>();
    ASSERT_EQ(dm().TFacProv->fieldByName("NUMERO").asInt(), 5);
    struct Caso {
        const char* respuesta;
        const char* error;
    };
    const Caso casos[] = {{"0", nullptr}, {"9", nullptr}, {"nueve", "«nueve» no es un número de albarán."}};
    for (const Caso& c : casos) {
        msgs->clear();
        msgs->expect(ui::MessageKind::Input, QStringLiteral("Nº de Albarán"), ui::Result::Ok, c.respuesta);
        factura->boton("btnSacar")->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE SERIE = 'A' AND FACTURA = 5"), 1)
            << c.respuesta;
        EXPECT_TRUE(scalar("SELECT FACTURADO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = 9").asBool())
            << c.respuesta;
        EXPECT_EQ(msgs->texts().contains(QString::fromUtf8(c.error ? c.error : "")), c.error != nullptr)
            << msgs->texts().join("|").toStdString();
    }
}

// A new invoice whose supplier reference another invoice of the supplier
// already has is told so, and can still be saved; a series without a
// counter leaves the new invoice without a number.
TEST_F(VentanasProveedor, ReferenciaRepetidaYSerieSinContador) {
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE, SU_REF) VALUES ('A', 7, 'PROV UNO', 'F-7')");
    auto factura = abre<TFFactProv>();
    factura->edit("SERIE")->setFocus();
    factura->navegador()->run(ui::DbNavigator::Insert);
    pulsa(Qt::Key_Tab);
    teclea(factura->edit("NOMBRE"), "prov uno");
    teclea(factura->edit("SU_REF"), "F-7");
    pulsa(Qt::Key_Tab);
    EXPECT_TRUE(msgs->texts().contains(
        QStringLiteral("\"Su referencia\" has sido utilizada en el pedido de este proveeedorA/7")))
        << msgs->texts().join("|").toStdString();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES WHERE SU_REF = 'F-7'"), 2);

    msgs->clear();
    factura->edit("SERIE")->setFocus();
    factura->navegador()->run(ui::DbNavigator::Insert);
    teclea(factura->edit("SERIE"), "ZZ");
    pulsa(Qt::Key_Tab);
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("No puedo obtener Número de Factura")))
        << msgs->texts().join("|").toStdString();
    EXPECT_TRUE(dm().TFacProv->fieldByName("NUMERO").isNull());
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Anular los cambios efectuados?"), ui::Result::Yes);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(dm().TFacProv->isEditing());
}

// The note chooser lists only the supplier's notes not invoiced.
TEST_F(VentanasProveedor, ElSelectorDeAlbaranesListaLosNoFacturados) {
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FACTURADO) VALUES (1, 'PROV UNO', FALSE)");
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FACTURADO) VALUES (2, 'PROV UNO', TRUE)");
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE) VALUES (3, 'PROV UNO')");
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FACTURADO) VALUES (4, 'PROV DOS', FALSE)");
    purchasing::TFSeleccionAlbaranesProveedor sel(dm());
    QStringList vistos;
    eligePrimero<purchasing::TFSeleccionAlbaranesProveedor>(&vistos);
    EXPECT_EQ(sel.Selecciona("PROV UNO"), QDialog::Accepted);
    EXPECT_EQ(vistos, QStringList({"1", "3"}));
    EXPECT_EQ(sel.NumeroAlbaran, 1);
}

// The labels of a note: one per unit received, times what the user asks,
// printed with the shipped label template into a PDF of their own (the
// note's archived PDF printed before stays the note's).
TEST_F(VentanasProveedor, EtiquetasDeLoRecibido) {
    exec("INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FECHA) VALUES (4, 'PROV UNO', CURRENT_DATE)");
    exec(
        "INSERT INTO LINEAS_ALBARANES_ENTRADA (ID, ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
        "VALUES (GEN_ID(LINEAS_ALBARANES_ENTRADA_ID_GEN, 1), 4, 'A', 'A', 2, 1)");
    exec(
        "INSERT INTO LINEAS_ALBARANES_ENTRADA (ID, ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
        "VALUES (GEN_ID(LINEAS_ALBARANES_ENTRADA_ID_GEN, 1), 4, 'B', 'B', 1, 1)");
    auto albaran = abre<TFAlbProv>();
    ASSERT_EQ((*dm().TAlbProv)["NUMERO"].asInt(), 4);
    test::eligePdf();
    albaran->boton("btnImprimir")->click();
    const QString pdfAlbaran = output::SalidaDocumentos::instancia().rutaPdf();
    ASSERT_TRUE(QFileInfo::exists(pdfAlbaran));

    const QString etiquetas = home_.filePath("etiquetas.pdf");
    output::SalidaDocumentos::instancia().servicios.pideNombrePdf = [etiquetas](const QString&) { return etiquetas; };
    msgs->expect(ui::MessageKind::Input, QStringLiteral("Nº de Etiquetas"), ui::Result::Ok, "2");
    test::eligePdf();
    albaran->boton("btnEtiquetas")->click();
    output::SalidaDocumentos::instancia().servicios.pideNombrePdf = nullptr;
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIART WHERE OPERADOR = 'PRUEBAS' AND CODIGO_ARTICULO = 'A'"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIART WHERE OPERADOR = 'PRUEBAS' AND CODIGO_ARTICULO = 'B'"), 2);
    ASSERT_TRUE(QFileInfo::exists(etiquetas)) << msgs->texts().join("|").toStdString();
    const QString texto = test::pdfText(etiquetas);
    EXPECT_EQ(texto.count(QStringLiteral("Artículo A")), 4) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Artículo B")), 2);
    EXPECT_TRUE(test::pdfText(pdfAlbaran).contains(QStringLiteral("ALBARÁN PROVEEDOR")))
        << "the note's PDF is still the note";
}

// "Imprimir" of a delivery note: the print by range on this note when the
// program has it (otherwise the note prints at once, as above).
TEST_F(VentanasProveedor, PrintOpensTheNotePrintOnThisNote) {
    auto& imprime = registry::entradas().TFImpAlbaranesCompras.SeleccionaDocumento;
    const auto antes = imprime;
    QList<int> numeros;
    imprime = [&](QWidget*, int numero) {
        numeros << numero;
        return 1;
    };
    auto albaran = abre<TFAlbProv>();
    nuevaCabecera(*albaran, "NUMERO");
    albaran->boton("btnImprimir")->click();
    const int numero = int((*dm().TAlbProv)["NUMERO"].asInt());
    ASSERT_GT(numero, 0);
    EXPECT_EQ(numeros, QList<int>{numero});
    imprime = antes;
}

// The note's lines come with their article: a line with units and no
// article is refused with how lines come in, one left empty goes unsaid;
// Ctrl+O puts in the line the article the quick entry was taken to (not
// the one its list merely stood on), at its cost, and negative units of it
// take the stock out.
TEST_F(VentanasProveedor, ALineGetsItsArticleThroughTheQuickEntry) {
    auto& muestra = registry::entradas().TFRMArticulosRapido.Muestra;
    const auto antes = muestra;
    QString busca;
    muestra = [&](QWidget*, db::Dataset&) {
        if (!busca.isEmpty()) dm().TArticulos->findKey({db::Value(busca)});
        return 1;
    };
    exec("UPDATE ARTICULOS SET COSTE = 3.25 WHERE CODIGO_ARTICULO = 'B'");
    auto albaran = abre<TFAlbProv>();
    nuevaCabecera(*albaran, "NUMERO");
    db::Dataset& L = *dm().TLineasAlbProv;
    ui::DataGrid* g = albaran->lineas();
    albaran->findChild<QToolButton*>("btnNuevaLinea")->click();
    ASSERT_EQ(L.state(), db::DatasetState::Insert);
    EXPECT_TRUE(g->model()->data(g->model()->index(0, 0), Qt::BackgroundRole).isValid())
        << "the code's column is drawn read-only";
    // Left untouched: not stored, no word.
    albaran->edit("SU_REFERENCIA")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(L.isEditing());
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();

    albaran->findChild<QToolButton*>("btnNuevaLinea")->click();
    test::celda(g, "UNIDADES", "-2");
    msgs->expect(ui::MessageKind::Warning,
                 QStringLiteral("La línea no tiene artículo.\nLas líneas entran con «Importar pedido» o con «+» y "
                                "Ctrl+O (Entrada Rápida de Artículo), que pone en la línea el artículo buscado o dado "
                                "de alta; unas unidades negativas devuelven al proveedor."),
                 ui::Result::Ok);
    albaran->edit("SU_REFERENCIA")->setFocus();
    EXPECT_TRUE(L.isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA"), 0);

    g->setFocus();
    pulsa(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(L["CODIGO_RECAMBIO"].asString().isEmpty()) << "the list only stood on an article";
    busca = "B";
    pulsa(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "B");
    EXPECT_EQ(L["DESCRIPCION"].asString(), QStringLiteral("Artículo B"));
    EXPECT_EQ(L["PRECIO"].asDouble(), 3.25);
    EXPECT_EQ(L["UNIDADES"].asDouble(), -2) << "the units typed stay";
    albaran->edit("SU_REFERENCIA")->setFocus();
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(stock("B"), 8);
    EXPECT_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N",
                  {{"N", (*dm().TAlbProv)["NUMERO"].value()}}),
              -6.5);
    muestra = antes;
}

}  // namespace
