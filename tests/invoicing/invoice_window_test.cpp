// The sales invoice window through its real widgets: an invoice typed from
// an empty window and printed to PDF (read back with its totals), the
// number taken at the first save only, the cash invoice of F11 and the
// customer's new invoice, the payment question and closing, the tickets
// inside an invoice, and the customer's invoices dialog.

#include "invoicing_fixture.h"

#include "invoicing/customer_invoices.h"
#include "invoicing/import_notes.h"
#include "invoicing/invoice_window.h"
#include "platform/ui/top_bar.h"
#include "invoicing/registration.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/report/support/read_back.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/marked_rows.h"

#include "platform/ui/message_captions.h"

#include "support/file_size_limit.h"
#include "core/output/support/template_chooser.h"
#include "platform/ui/support/grid_typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using invoicing::TFFacturas;

class FacturasTest : public test::InvoicingTest {
protected:
    void SetUp() override {
        InvoicingTest::SetUp();
        msgs->acknowledgeNotices();
        exec("DELETE FROM DATOS_EMPRESA");
        exec(
            "INSERT INTO DATOS_EMPRESA (EMPRESA, DIRECCION, POBLACION, NIF) VALUES "
            "('Servicio Técnico Brenvo', 'Calle Mayor 12', 'Madrid', 'B12345678')");
        exec("DELETE FROM TEXTO_LEGAL");
        exec("INSERT INTO TEXTO_LEGAL (CONF_FACTURA) VALUES ('Inscrita en el Registro Mercantil de Madrid.')");
        output::SalidaDocumentos::instancia().servicios.abreFichero = [](const QString&) {};
    }
    void TearDown() override {
        output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
        InvoicingTest::TearDown();
    }
    std::unique_ptr<TFFacturas> abre() {
        auto v = std::make_unique<TFFacturas>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // Into the edit as a user: click, select what is there, type, leave.
    static void teclea(QWidget* w, const QString& texto) {
        ASSERT_TRUE(w);
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
        pulsa(Qt::Key_Tab);
    }
    qint64 siguiente() {
        return count("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'A'");
    }
    // Under a file-size limit: invoices of another series and their lines
    // fill the database file's free pages, in ever smaller runs, until not
    // one more header or line fits.
    void llenaDisco() {
        int hechas = 0;
        for (const char* fila : {"INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE) "
                                 "VALUES ('Z', %1 + :I, 'BERTA')",
                                 "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, DESCRIPCION) "
                                 "VALUES ('Z', 1, 'Relleno ' || (%1 + :I))"})
            for (int tanda : {2000, 200, 20, 1}) {
                for (;;) {
                    try {
                        exec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN ")
                                 .arg(tanda) +
                             QString(fila).arg(hechas + 1) + "; I = I + 1; END END");
                        hechas += tanda;
                    } catch (const db::Error& e) {
                        ASSERT_TRUE(e.isWriteFailure()) << e.message().toStdString();
                        break;
                    }
                }
            }
        ASSERT_GT(hechas, 0);
    }
};

// An invoice typed into the empty window: the series left twice and the
// customer loaded take no number; entering the lines saves the header with
// the series' next number; two lines typed by code give the totals; printing
// asks the payment state and closes the invoice before the template is
// chosen, then writes the PDF.
TEST_F(FacturasTest, AnInvoiceTypedFromEmptyIsNumberedOnceAndPrintedToPdf) {
    Parametros.EstadoPago = true;
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    ASSERT_TRUE(F.isEmpty());
    v->edit("SERIE_FACTURA")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(F.state(), db::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("SERIE_FACTURA"));
    EXPECT_EQ(v->edit("SERIE_FACTURA")->text(), "A");
    teclea(v->edit("SERIE_FACTURA"), "A");
    teclea(v->edit("SERIE_FACTURA"), "A");
    EXPECT_EQ(siguiente(), 1) << "leaving the series takes no number";
    teclea(v->edit("NOMBRE"), "ANA");
    QTest::mouseClick(v->boton("sbBuscarCliente"), Qt::LeftButton);
    EXPECT_EQ(F["RAZON_SOCIAL"].asString(), "Ana Ruiz SL");
    EXPECT_EQ(F["FORMA_PAGO"].asString(), "RECIBO");
    EXPECT_EQ(v->etiquetaEmail()->text(), "ana@example.com");

    ui::DataGrid* g = v->lineas();
    g->setFocus();
    ASSERT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(F["FACTURA"].asInt(), 1);
    EXPECT_EQ(siguiente(), 2);
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    db::Dataset& L = *dm().TLineasFactura;
    ASSERT_EQ(L.state(), db::DatasetState::Insert);
    test::celda(g, "CODIGO_RECAMBIO", "A");
    EXPECT_EQ(L["DESCRIPCION"].asString(), QStringLiteral("Artículo A")) << "the article's lookup filled the line";
    test::celda(g, "UNIDADES", "3");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(g, "CODIGO_RECAMBIO", "B");
    test::celda(g, "UNIDADES", "2");
    test::celda(g, "DESCUENTO", "10");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    // 3 x 10.00 + 2 x 25.50 less 10 % = 75.90; VAT 21 % 15.94; 91.84.
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS WHERE FACTURA = 1"), 75.9);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE FACTURA = 1"), 91.84);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND NUMERO = 1"), 2);

    // The chooser cancelled: the payment state answered is kept and the
    // invoice, closed before the chooser opened, stays closed; nothing is written.
    bool cerradaAlElegir = false;
    msgs->expect(ui::MessageKind::Confirmation, "Por favor, establezca el estado de pago de la factura",
                 ui::Result::No);
    test::AlAbrir<TFSelInformeFormato>([&](TFSelInformeFormato* sel) {
        cerradaAlElegir = scalar("SELECT CERRADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool();
        sel->reject();
    });
    QTest::mouseClick(v->boton("sbImprimirGrafico"), Qt::LeftButton);
    EXPECT_TRUE(cerradaAlElegir);
    EXPECT_TRUE(scalar("SELECT CERRADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool());
    EXPECT_FALSE(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool());
    EXPECT_TRUE(output::SalidaDocumentos::instancia().rutaPdf().isEmpty());

    // Closed, it is printed again only by a user who may change invoices:
    // anyone else is told so after the payment question, and nothing prints.
    msgs->clear();
    msgs->expect(ui::MessageKind::Confirmation, "Por favor, establezca el estado de pago de la factura",
                 ui::Result::Yes);
    // One look only: had the chooser opened, it would be up when it fires.
    bool elegido = false;
    test::AlAbrir<TFSelInformeFormato>(
        [&](TFSelInformeFormato* sel) {
            elegido = true;
            sel->reject();
        },
        0);
    QTest::mouseClick(v->boton("sbImprimirGrafico"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(msgs->texts().contains("Factura cerrada. No se puede modificar."))
        << msgs->texts().join("|").toStdString();
    EXPECT_FALSE(elegido);
    EXPECT_FALSE(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool());
    EXPECT_TRUE(output::SalidaDocumentos::instancia().rutaPdf().isEmpty());

    ModificarFacturas = true;
    msgs->expect(ui::MessageKind::Confirmation, "Por favor, establezca el estado de pago de la factura",
                 ui::Result::Yes);
    // The question's buttons as the box captions them.
    struct Captura : ui::Responder {
        ui::Responder* siguiente;
        QStringList* vistos;
        ui::Answer respond(const ui::Message& m) override {
            if (m.text == "Por favor, establezca el estado de pago de la factura")
                *vistos = ui::ButtonCaptions::current();
            return siguiente->respond(m);
        }
    };
    QStringList capturados;
    Captura captura;
    captura.vistos = &capturados;
    captura.siguiente = ui::Messages::setResponder(&captura);
    test::eligePdf();
    QTest::mouseClick(v->boton("sbImprimirGrafico"), Qt::LeftButton);
    EXPECT_EQ(msgs->pending(), 0);
    ui::Messages::setResponder(captura.siguiente);
    EXPECT_EQ(capturados, (QStringList{"Pagada", "Pendiente", "Cancelar"}));
    EXPECT_TRUE(scalar("SELECT CERRADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool());
    EXPECT_TRUE(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool());
    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString() << msgs->texts().join("|").toStdString();
    const QString texto = test::pdfText(pdf);
    for (const char* esperado : {"FACTURA", "A/1", "Ana Ruiz SL", "B11111111", "Artículo A", "Batería B", "30,00",
                                 "45,90", "75,90", "Base imponible", "21,00 %", "15,94", "91,84 €", "Vencimientos",
                                 "Inscrita en el Registro Mercantil", "Servicio Técnico Brenvo"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();

    // Closed: a user without the right can change it no more.
    ModificarFacturas = false;
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(F.isEditing());
    EXPECT_TRUE(msgs->texts().contains("Factura cerrada. No se puede modificar."));
}

// A new invoice cancelled gives its number back by never taking one; a
// series without counter refuses the save and keeps the invoice being typed.
TEST_F(FacturasTest, TheNumberIsTakenOnlyWhenTheInvoiceIsSaved) {
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    v->edit("SERIE_FACTURA")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "BERTA");
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Anular Cambios Efectuados?"), ui::Result::Yes);
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(F.isEditing());
    EXPECT_EQ(siguiente(), 1);

    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("SERIE_FACTURA"), "Z");
    teclea(v->edit("NOMBRE"), "BERTA");
    pulsa(Qt::Key_F9);
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("No puedo obtener Número de Factura")));
    EXPECT_EQ(F.state(), db::DatasetState::Insert) << "the user can change the series and save again";
    teclea(v->edit("SERIE_FACTURA"), "A");
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(F["FACTURA"].asInt(), 1);
    EXPECT_EQ(siguiente(), 2);
}

// The header saved, its first line cannot be: the invoice without lines does
// not stay behind, and its number goes back to the counter when it is still
// the last one taken.
TEST_F(FacturasTest, AFirstLineThatCannotBeSavedLeavesNoEmptyHeader) {
    if (test::useServer()) GTEST_SKIP() << "the file-size limit binds this process, not the server's engine";
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    db::Dataset& L = *dm().TLineasFactura;
    v->edit("SERIE_FACTURA")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "BERTA");
    ui::DataGrid* g = v->lineas();
    g->setFocus();
    ASSERT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    ASSERT_EQ(F["FACTURA"].asInt(), 1);
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(L.state(), db::DatasetState::Insert);
    test::celda(g, "CODIGO_RECAMBIO", "A");
    test::celda(g, "UNIDADES", "3");
    {
        test::FileSizeLimit lleno(rlim_t(QFileInfo(databaseFile()).size()));
        if (!lleno.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
        llenaDisco();
        msgs->clear();
        pulsa(Qt::Key_F9);
    }
    QCoreApplication::processEvents();
    const QString dichos = msgs->texts().join("|");
    EXPECT_TRUE(dichos.contains("No queda espacio en el disco (")) << dichos.toStdString();
    EXPECT_TRUE(dichos.contains("La factura A/1 no tenía ninguna línea guardada y se ha quitado"))
        << dichos.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A'"), 0) << dichos.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = 'A'"), 0);
    EXPECT_EQ(siguiente(), 1);
    EXPECT_FALSE(L.isEditing());
    // With room again, the invoice typed anew takes that number.
    v->edit("SERIE_FACTURA")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "BERTA");
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(F["FACTURA"].asInt(), 1);
}

// The database's disk full when a new invoice is saved: the save fails
// saying so, no header is left and its number is not used up (the next save
// gets it); with room again the same invoice saves under that number.
TEST_F(FacturasTest, ASaveOnAFullDiskLeavesNoHeaderAndTakesNoNumber) {
    if (test::useServer()) GTEST_SKIP() << "the file-size limit binds this process, not the server's engine";
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    v->edit("SERIE_FACTURA")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "BERTA");
    {
        test::FileSizeLimit lleno(rlim_t(QFileInfo(databaseFile()).size()));
        if (!lleno.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
        llenaDisco();
        msgs->clear();
        pulsa(Qt::Key_F9);
    }
    EXPECT_EQ(F.state(), db::DatasetState::Insert) << msgs->texts().join("|").toStdString();
    EXPECT_TRUE(msgs->texts().join("|").contains("No queda espacio en el disco (" +
                                                 QFileInfo(databaseFile()).absolutePath() + ")"))
        << msgs->texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A'"), 0);
    EXPECT_EQ(siguiente(), 1) << "the number goes back with the failed save";
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(F["FACTURA"].asInt(), 1);
    EXPECT_EQ(siguiente(), 2);
}

// An article typed by code takes the price of the customer's type and the
// customer's discount for the article's family.
TEST_F(FacturasTest, ALineTakesTheCustomersPriceAndFamilyDiscount) {
    exec("INSERT INTO FAMILIAS (FAMILA) VALUES ('TV')");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, "
        "PRECIO_DISTRIBUIDOR, FAMILIA, RECICLAJE) VALUES ('C', 'Mando C', TRUE, '1', 10, 8, 'TV', 0)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'C', 100)");
    exec("INSERT INTO DESCUENTOS_FAMILIA (NOMBRE, FAMILIA, DESCUENTO) VALUES ('ANA', 'TV', 15)");
    const struct {
        const char* cliente;
        double precio, descuento;
    } casos[] = {{"BERTA", 10, 0}, {"CARLOS", 8, 0}, {"ANA", 10, 15}};
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    db::Dataset& L = *dm().TLineasFactura;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cliente);
        F.append();
        F["NOMBRE"].setAsString(c.cliente);
        dm().Reparaciones().CargaCliente(c.cliente, F);
        v->lineas()->setFocus();
        ASSERT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        test::celda(v->lineas(), "CODIGO_RECAMBIO", "C");
        EXPECT_DOUBLE_EQ(L["PRECIO"].asDouble(), c.precio);
        EXPECT_DOUBLE_EQ(L["DESCUENTO"].asDouble(), c.descuento);
        pulsa(Qt::Key_F9);
        EXPECT_FALSE(L.isEditing());
        v->edit("NOMBRE")->setFocus();
    }
}

// A line of a stock-controlled article goes in with the units the warehouse
// holds; an edit keeps the units the line already took; more are refused
// with the delivery note's message and the line stays as typed, unless
// negative stock is allowed.
TEST_F(FacturasTest, AStockLineTakesNoMoreUnitsThanTheWarehouseHolds) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('S', 'Bomba S', TRUE, '1', 10, 0)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'S', 3)");
    const auto stock = [&] { return scalar("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = 'S'").asDouble(); };
    const QString sinStock = QStringLiteral("No hay stock de este artículo.");
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    db::Dataset& L = *dm().TLineasFactura;
    F.append();
    F["NOMBRE"].setAsString("ANA");
    dm().Reparaciones().CargaCliente("ANA", F);
    v->lineas()->setFocus();
    ASSERT_FALSE(F.isEditing()) << msgs->texts().join("|").toStdString();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(v->lineas(), "CODIGO_RECAMBIO", "S");
    test::celda(v->lineas(), "UNIDADES", "3");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stock(), 0);

    // The same units at another price: what the line took is its own.
    test::celda(v->lineas(), "PRECIO", "12");
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_FALSE(msgs->texts().contains(sinStock));
    EXPECT_DOUBLE_EQ(stock(), 0);

    test::celda(v->lineas(), "UNIDADES", "4");
    pulsa(Qt::Key_F9);
    EXPECT_TRUE(msgs->texts().contains(sinStock)) << msgs->texts().join("|").toStdString();
    EXPECT_TRUE(L.isEditing());
    EXPECT_DOUBLE_EQ(L["UNIDADES"].asDouble(), 4);
    pulsa(Qt::Key_Escape);
    EXPECT_FALSE(L.isEditing());
    EXPECT_DOUBLE_EQ(stock(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE CODIGO_RECAMBIO = 'S' AND UNIDADES = 3"), 1);

    Parametros.StockNegativo = true;
    test::celda(v->lineas(), "UNIDADES", "4");
    pulsa(Qt::Key_F9);
    EXPECT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stock(), -1);
    Parametros.StockNegativo = false;
}

// A line deleted from the bar: the invoice's gross follows.
TEST_F(FacturasTest, DeletingALineRecalculatesTheGross) {
    exec(
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, TIPO_IVA, FECHA, ALMACEN, BRUTO) "
        "VALUES ('A', 5, 'CONTADO', '1', CURRENT_DATE, '01', 7)");
    exec(
        "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, PRECIO, IMPORTE) "
        "VALUES (GEN_ID(LINEAS_FACTURAS_ID_GEN, 1), 'A', 5, 'X', 1, 7, 7)");
    auto v = abre();
    v->lineas()->setFocus();
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("Desea eliminar esta Linea de la Factura?"),
                 ui::Result::Yes);
    QTest::mouseClick(v->boton("sbEliminar"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS WHERE FACTURA = 5"), 0);
}

// F11's cash invoice and the customer card's new invoice: the window opens
// on a saved, numbered invoice for that customer with its first line being
// typed; Muestra opens on the invoice asked for, or stays where it opened.
TEST_F(FacturasTest, TheEntryPointsOpenOnTheirInvoice) {
    invoicing::RegistraVentanas();
    // The main menu's and the main window's classes open this area's windows.
    for (const char* clase : {"TFFacturas", "TFFacturacionAlbaranes", "TDlgFacCliente", "TFContadores",
                              "TFContadoresEmpresa", "TFSeleccionEmpresa"})
        EXPECT_TRUE(registry::FabricaVentanas::Existe(clase)) << clase;
    registry::Entradas& e = registry::entradas();
    ASSERT_TRUE(e.TFFacturas.CreaContado && e.TFFacturas.CreaFacturaCliente && e.TFFacturas.Muestra);
    struct Caso {
        const char* nombre;
        std::function<int()> abre;
        QString cliente;
        int numero;
    };
    const Caso casos[] = {
        {"F11", [&] { return e.TFFacturas.CreaContado(nullptr); }, "CONTADO", 1},
        {"customer card", [&] { return e.TFFacturas.CreaFacturaCliente(nullptr, "BERTA"); }, "BERTA", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString visto;
        bool lineaNueva = false;
        test::AlAbrir<TFFacturas>([&](TFFacturas* v) {
            QTest::qWait(50);
            db::Dataset& F = *dm().TFacturas;
            visto = QString("%1/%2/%3").arg(F["NOMBRE"].asString()).arg(F["FACTURA"].asInt()).arg(int(F.isEditing()));
            lineaNueva = dm().TLineasFactura->state() == db::DatasetState::Insert;
            dm().TLineasFactura->cancel();
            v->accept();
        });
        c.abre();
        EXPECT_EQ(visto, QString("%1/%2/0").arg(c.cliente).arg(c.numero));
        EXPECT_TRUE(lineaNueva);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0) << "the empty first lines were not kept";

    for (const auto& [numero, esperado] : {std::pair{1, 1}, std::pair{7, 2}}) {
        int visto = 0;
        test::AlAbrir<TFFacturas>([&](TFFacturas* v) {
            visto = int((*dm().TFacturas)["FACTURA"].asInt());
            v->accept();
        });
        e.TFFacturas.Muestra(nullptr, "A", numero);
        EXPECT_EQ(visto, esperado) << numero;
    }
}

// "Imprimir Formato Texto" posts the invoice being edited, then opens the
// invoices' selection window; without that window the button is disabled.
TEST_F(FacturasTest, PrintingARangeOfInvoicesPostsTheInvoiceFirst) {
    invoicing::RegistraVentanas();
    registry::Entradas& e = registry::entradas();
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE) VALUES ('A', 1, 'ANA')");
    e.TFSelFacturas.SeleccionaDocumento = nullptr;
    {
        TFFacturas v(dm());
        EXPECT_FALSE(v.boton("sbImprimirTexto")->isEnabled());
    }
    QWidget* dueno = nullptr;
    QString notas;
    e.TFSelFacturas.SeleccionaDocumento = [&](QWidget* propietario) {
        dueno = propietario;
        notas = scalar("SELECT NOTAS FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = 1").asString();
        return 1;
    };
    TFFacturas* abierta = nullptr;
    test::AlAbrir<TFFacturas>([&](TFFacturas* v) {
        abierta = v;
        db::Dataset& F = *dm().TFacturas;
        F.edit();
        F["NOTAS"].setAsString("pendiente");
        ASSERT_TRUE(v->boton("sbImprimirTexto")->isEnabled());
        QTest::mouseClick(v->boton("sbImprimirTexto"), Qt::LeftButton);
        v->accept();
    });
    e.TFFacturas.Muestra(nullptr, "A", 1);
    e.TFSelFacturas.SeleccionaDocumento = nullptr;
    EXPECT_EQ(dueno, abierta);
    EXPECT_EQ(notas, "pendiente");
}

// Tickets inside one invoice: lines typed in ticket mode carry the ticket,
// the grid shows only that ticket and the totals panel hides; the ticket's
// total has its VAT; the ticket buttons stop at the ends; "Recalcular
// importes" in ticket mode totals every line of the invoice.
TEST_F(FacturasTest, TicketsInsideAnInvoice) {
    exec(
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, TIPO_IVA, FECHA, ALMACEN, BRUTO) "
        "VALUES ('A', 5, 'CONTADO', '1', CURRENT_DATE, '01', 0)");
    exec(
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, TIPO_IVA, FECHA, ALMACEN, BRUTO) "
        "VALUES ('A', 6, 'CONTADO', '1', CURRENT_DATE, '01', 0)");
    exec(
        "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, PRECIO, IMPORTE, "
        "TICKET) VALUES (GEN_ID(LINEAS_FACTURAS_ID_GEN, 1), 'A', 6, 'X', 1, 7, 7, 40)");
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    ASSERT_TRUE(F.findKey({db::Value(QString("A")), db::Value(5)}));
    QTest::mouseClick(v->boton("sbActivarTickets"), Qt::LeftButton);
    ASSERT_TRUE(v->modoTicket());
    EXPECT_TRUE(dm().Ventas().ModoTicketFacturas);
    EXPECT_FALSE(v->panelTotales()->isVisible());
    db::Dataset& L = *dm().TLineasFactura;
    for (const auto& [ticket, importe] : {std::pair{1, 10.0}, std::pair{1, 10.0}, std::pair{2, 5.0}}) {
        v->edicionTicket()->setText(QString::number(ticket));
        L.append();
        L["CODIGO_RECAMBIO"].setAsString("A");
        L["DESCRIPCION"].setAsString("Ticket");
        L["UNIDADES"].setAsDouble(1);
        L["PRECIO"].setAsMoney(importe);
        L.post();
        EXPECT_EQ(L["TICKET"].asInt(), ticket);
    }
    v->fijaTicket(1);
    EXPECT_EQ(L.recordCount(), 2) << "the grid shows the ticket's lines";
    EXPECT_EQ(v->totalTicket()->text(), QStringLiteral("24,20 €"));

    // The buttons stop at 1 and at the invoice's highest ticket.
    struct Paso {
        const char* boton;
        int antes, despues;
    };
    const Paso pasos[] = {{"sbTicketAnterior", 1, 1},
                          {"sbTicketSiguiente", 1, 2},
                          {"sbTicketSiguiente", 2, 2},
                          {"sbPrimerTicket", 2, 1},
                          {"sbUltimoTicket", 1, 2}};
    for (const Paso& p : pasos) {
        v->fijaTicket(p.antes);
        QTest::mouseClick(v->boton(p.boton), Qt::LeftButton);
        EXPECT_EQ(v->numeroTicket(), p.despues) << p.boton << " from " << p.antes;
    }

    // In ticket mode the recalculation still totals the whole invoice.
    QTest::mouseClick(v->boton("sbRecalcular"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS WHERE FACTURA = 5"), 25);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE FACTURA = 5"), 30.25);

    // "Buscar Ticket": the invoice that holds it; a number nobody holds moves nothing.
    v->fijaTicket(40);
    QTest::mouseClick(v->boton("sbBuscarTicket"), Qt::LeftButton);
    EXPECT_EQ(F["FACTURA"].asInt(), 6);
    v->fijaTicket(41);
    QTest::mouseClick(v->boton("sbBuscarTicket"), Qt::LeftButton);
    EXPECT_EQ(F["FACTURA"].asInt(), 6);

    // Raised: every line again, new lines without ticket.
    ASSERT_TRUE(F.findKey({db::Value(QString("A")), db::Value(5)}));
    QTest::mouseClick(v->boton("sbActivarTickets"), Qt::LeftButton);
    EXPECT_TRUE(v->panelTotales()->isVisible());
    EXPECT_EQ(L.recordCount(), 3);
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("A");
    L["UNIDADES"].setAsDouble(1);
    L["PRECIO"].setAsMoney(1);
    L.post();
    EXPECT_TRUE(L["TICKET"].isNull());

    // Closing gives the mode up.
    QTest::mouseClick(v->boton("sbActivarTickets"), Qt::LeftButton);
    v->accept();
    EXPECT_FALSE(dm().Ventas().ModoTicketFacturas);
    EXPECT_EQ(dm().Ventas().NumeroTicketFacturas, 0);
}

// "Importar Albaranes": the customer's pending notes listed, the marked ones
// copied into the invoice on screen in the order they were marked (no
// heading line, the fee lines not copied, no stock moved again), the notes
// marked with the invoice; a closed invoice offers no import.
TEST_F(FacturasTest, ImportingTheCustomersNotesIntoTheInvoice) {
    const int n1 = albaran("ANA", {{"A", 1, 10}});
    const int n2 = albaran("ANA", {{"B", 2, 25.5}});
    albaran("BERTA", {{"A", 1, 10}});
    const double stockA = stock("A");
    auto v = abre();
    db::Dataset& F = *dm().TFacturas;
    F.append();
    F["NOMBRE"].setAsString("ANA");
    dm().Reparaciones().CargaCliente("ANA", F);
    F.post();
    ASSERT_TRUE(v->boton("sbImportarAlbaranes")->isEnabled());
    QStringList listados;
    test::AlAbrir<invoicing::TFImportarALbaranesAFactura>([&](invoicing::TFImportarALbaranesAFactura* d) {
        db::QueryDataset* q = d->albaranes();
        for (q->first(); !q->eof(); q->next()) listados << q->fieldByName("ALBARAN").asString();
        d->marcas()->toggle(1);
        d->marcas()->toggle(0);
        d->ImportaMarcados();
        listados << QString::number(q->recordCount());
        d->reject();
    });
    QTest::mouseClick(v->boton("sbImportarAlbaranes"), Qt::LeftButton);
    EXPECT_EQ(listados, (QStringList{QString::number(n1), QString::number(n2), "0"}));
    QStringList lineas;
    db::Query q(conn(), "SELECT CODIGO_RECAMBIO, REPARACION FROM LINEAS_FACTURAS WHERE FACTURA = 1 ORDER BY ID");
    q.execute();
    while (q.next()) lineas << QString("%1:%2").arg(q.value(0).asString()).arg(q.value(1).asInt());
    EXPECT_EQ(lineas, (QStringList{QString("B:%1").arg(-n2), QString("A:%1").arg(-n1)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE FACTURADA = TRUE AND FACTURA = 1"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE FACTURA = 1"), 73.81);
    EXPECT_DOUBLE_EQ(stock("A"), stockA);

    exec("UPDATE CABECERAS_FACTURAS SET CERRADA = TRUE WHERE FACTURA = 1");
    F.refresh();
    ASSERT_TRUE(F.findKey({db::Value(QString("A")), db::Value(1)}));
    EXPECT_FALSE(v->boton("sbImportarAlbaranes")->isEnabled());
}

// The customer's invoices beside the repair order: listed with their paid
// state; a double click flips it only when the parameters allow it.
TEST_F(FacturasTest, TheCustomersInvoicesDialogFlipsThePaidStateWhenAllowed) {
    exec(
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, FECHA, LIQUIDO, PAGADA) "
        "VALUES ('A', 1, 'ANA', CURRENT_DATE, 12.10, FALSE)");
    exec(
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, FECHA, LIQUIDO, PAGADA) "
        "VALUES ('A', 2, 'BERTA', CURRENT_DATE, 5, FALSE)");
    exec("UPDATE CLIENTES SET NOTAS = 'Paga siempre tarde' WHERE NOMBRE = 'ANA'");
    exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE) VALUES (1, 'ANA')");
    // The main window's current order.
    dm().TReparaciones->setMaster(nullptr, {});
    dm().TReparaciones->open();
    ASSERT_TRUE(dm().TReparaciones->locate("NUMERO", {db::Value(1)}));
    invoicing::TDlgFacCliente d(dm());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_EQ(d.facturas()->recordCount(), 1);
    EXPECT_EQ(d.notas()->toPlainText(), "Paga siempre tarde");
    for (const auto& [permitido, pagada] : {std::pair{false, false}, std::pair{true, true}}) {
        Parametros.CambiarPagoFactura = permitido;
        d.CambiaPago();
        EXPECT_EQ(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asBool(), pagada) << permitido;
    }
    EXPECT_TRUE(d.facturas()->fieldByName("PAGADA").asBool()) << "listed again";
}

}  // namespace
