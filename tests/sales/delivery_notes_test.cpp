// The delivery-note window through its real widgets: a note typed from an
// empty window (customer, lines by code and by the article lookup, totals,
// save, print to a PDF read back), the cash note and the customer's note
// through the registry, the stock refusal, invoicing and the deletion.

#include "sales_windows_fixture.h"
#include "support/statement_count.h"

#include "common/parameters.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/support/startup_fixture.h"
#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "sales/delivery_notes.h"
#include "sales/registration.h"
#include "core/output/support/template_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using sales::TFAlbaranesVentas;

class AlbaranesVentas : public test::SalesWindowTest {
protected:
    std::unique_ptr<TFAlbaranesVentas> abre() {
        auto v = std::make_unique<TFAlbaranesVentas>(dm());
        muestra(v.get());
        return v;
    }
};

TEST_F(AlbaranesVentas, ANoteTypedFromAnEmptyWindowIsSavedWithItsTotalsAndPrinted) {
    auto v = abre();
    db::Dataset& A = v->cabecera();
    db::Dataset& L = v->lineas();
    ASSERT_TRUE(A.isEmpty());

    // A new note from the customer's name: numbered, the customer loaded.
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(A.state(), db::DatasetState::Insert);
    EXPECT_EQ(A["ALBARAN"].asInt(), 1);
    teclea(v->edit("NOMBRE"), "c");
    EXPECT_EQ(v->edit("NOMBRE")->text(), "C");
    QTest::mouseClick(v->findChild<QToolButton*>("btnBuscarCliente"), Qt::LeftButton);
    EXPECT_EQ(A["RAZON_SOCIAL"].asString(), "Cliente SL");
    EXPECT_EQ(A["PLAZO2"].asInt(), 60);
    EXPECT_EQ(v->etiquetaEmail()->text(), "c@ejemplo.es");

    // A line by its code: the article's description and price.
    ui::DataGrid* g = v->grid();
    g->setFocus();
    EXPECT_EQ(v->navegador()->dataset(), &L) << "the navigator serves the lines in the grid";
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(L.state(), db::DatasetState::Insert);
    test::celda(g, "CODIGO_RECAMBIO", "A");
    EXPECT_EQ(L["DESCRIPCION"].asString(), "Tornillo");
    EXPECT_DOUBLE_EQ(L["PRECIO"].asDouble(), 10);
    test::celda(g, "UNIDADES", "3");
    EXPECT_DOUBLE_EQ(L["IMPORTE"].asDouble(), 30);
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();

    // A line by description through the article lookup.
    articuloElegido = "F";
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(g, "DESCRIPCION", "frigo");
    EXPECT_EQ(buscados.value(0), "frigo");
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "F");
    test::celda(g, "UNIDADES", "2");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();

    // The note saved: gross of both lines and the fee line, VAT, stock out.
    v->edit("NOMBRE")->setFocus();
    if (A.isEditing()) pulsa(Qt::Key_F9);
    ASSERT_FALSE(A.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 1"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'cnn_F' AND IMPORTE = 1"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES WHERE ALBARAN = 1"), 71);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_ALBARANES WHERE ALBARAN = 1"), 85.91);
    EXPECT_TRUE(v->edit("LIQUIDO")->text().contains("85,91")) << v->edit("LIQUIDO")->text().toStdString();
    EXPECT_DOUBLE_EQ(stock("A"), 7);
    EXPECT_DOUBLE_EQ(stock("F"), 8);

    // Printed to a PDF with the shipped template.
    test::eligePdf();
    QTest::mouseClick(v->boton("btnImprimir"), Qt::LeftButton);
    const QString texto = ultimoPdf();
    for (const char* e : {"ALBARÁN", "Cliente SL", "Calle Mayor 1", "Tornillo", "Frigor", "Canon Reciclaje", "85,91"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(e))) << e << "\n" << texto.toStdString();
    v->accept();
    EXPECT_FALSE(dm().TAlbVentas->isActive());
    EXPECT_FALSE(dm().TLinAlbVentas->isActive());
}

// A stock-controlled article with fewer units than the line asks for is
// refused before it is loaded; the line keeps what was typed.
TEST_F(AlbaranesVentas, AnArticleWithoutEnoughStockIsNotLoaded) {
    exec("UPDATE ALMACENES SET STOCK = 1 WHERE CODIGO_ARTICULO = 'A'");
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "C");
    ui::DataGrid* g = v->grid();
    g->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(g, "UNIDADES", "5");
    test::celda(g, "CODIGO_RECAMBIO", "A");
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("No hay stock de este artículo.")))
        << msgs->texts().join("|").toStdString();
    EXPECT_TRUE(v->lineas()["DESCRIPCION"].asString().isEmpty());
    v->reject();
}

// The entry points: F6's cash note for the cash customer and the customer
// card's note, each open on a new empty line; showing a note by number.
TEST_F(AlbaranesVentas, TheEntryPointsOpenOnANewNoteOrOnTheNoteAsked) {
    registry::entradas() = registry::Entradas{};
    sales::RegistraVentanas();
    registry::Entradas& e = registry::entradas();
    ASSERT_TRUE(e.TFAlbaranesVentas.CreaContado && e.TFAlbaranesVentas.CreaAlbaranCliente &&
                e.TFAlbaranesVentas.Muestra);
    struct Caso {
        const char* nombre;
        std::function<int()> abre;
        const char* cliente;
        const char* razon;
    };
    const Caso casos[] = {
        {"contado", [&] { return e.TFAlbaranesVentas.CreaContado(nullptr); }, "CLIENTE CONTADO", "Ventas al contado"},
        {"cliente", [&] { return e.TFAlbaranesVentas.CreaAlbaranCliente(nullptr, "C"); }, "C", "Cliente SL"},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString nombre, razon, foco;
        bool lineaNueva = false;
        test::AlAbrir<TFAlbaranesVentas>([&](TFAlbaranesVentas* v) {
            QTimer::singleShot(50, v, [&, v] {
                nombre = v->cabecera()["NOMBRE"].asString();
                razon = v->cabecera()["RAZON_SOCIAL"].asString();
                lineaNueva = v->lineas().state() == db::DatasetState::Insert;
                foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                test::celda(v->grid(), "CODIGO_RECAMBIO", "A");
                test::celda(v->grid(), "UNIDADES", "1");
                v->accept();
            });
        });
        c.abre();
        ++numero;
        EXPECT_EQ(nombre, c.cliente);
        EXPECT_EQ(razon, c.razon);
        EXPECT_TRUE(lineaNueva);
        EXPECT_EQ(foco, "DBGrid1");
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = :N AND NOMBRE = :C",
                        {{"N", numero}, {"C", c.cliente}}),
                  1)
            << "closing saves the note and its line";
        EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = :N AND CODIGO_RECAMBIO = 'A'",
                        {{"N", numero}}),
                  1);
    }

    int mostrado = 0;
    test::AlAbrir<TFAlbaranesVentas>([&](TFAlbaranesVentas* v) {
        mostrado = int(v->cabecera()["ALBARAN"].asInt());
        v->accept();
    });
    e.TFAlbaranesVentas.Muestra(nullptr, 1);
    EXPECT_EQ(mostrado, 1) << "the window opens on the last note, Muestra moves to the one asked";
    registry::entradas() = registry::Entradas{};
}

// "Generar Factura" invoices the note once; the second time says so and
// makes nothing. Deleting the note asks, gives the stock back and records it.
TEST_F(AlbaranesVentas, InvoicingAndDeletingANote) {
    db::Dataset& A = *dm().TAlbVentas;
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "C");
    QTest::mouseClick(v->findChild<QToolButton*>("btnBuscarCliente"), Qt::LeftButton);
    v->grid()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(v->grid(), "CODIGO_RECAMBIO", "A");
    test::celda(v->grid(), "UNIDADES", "4");
    QTest::mouseClick(v->boton("btnGenerarFactura"), Qt::LeftButton);
    EXPECT_TRUE(A["FACTURADA"].asBool());
    EXPECT_EQ(v->avisoEstado(), QStringLiteral("Generada la factura A/1 del albarán 1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = 1 "
                    "AND NOMBRE = 'C' AND BRUTO = 40"),
              1);
    msgs->clear();
    QTest::mouseClick(v->boton("btnGenerarFactura"), Qt::LeftButton);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("El albarán ya está facturado")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);

    // A second note, deleted from the header with Ctrl+Del.
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "C");
    v->grid()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    test::celda(v->grid(), "CODIGO_RECAMBIO", "A");
    test::celda(v->grid(), "UNIDADES", "2");
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_F9);
    ASSERT_EQ(A["ALBARAN"].asInt(), 2);
    EXPECT_DOUBLE_EQ(stock("A"), 4);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Albarán?"), ui::Result::Yes);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = 2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 2"), 0);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    v->reject();
}

}  // namespace

namespace {

// A note for a customer not on file offers the card: Cancel saves the note
// alone, OK makes the card with it; a note that cannot be stored (its
// number taken by another) leaves no card and keeps what was typed.
TEST_F(AlbaranesVentas, TheCustomerCardOfferedOnSaveGoesWithTheNote) {
    const QString pregunta = QStringLiteral("¿Desea crear una ficha para este cliente?");
    auto v = abre();
    db::Dataset& A = v->cabecera();
    struct Caso {
        const char* nombre;
        ui::Result respuesta;
        bool ocupado;  // the note's number is already stored
        qint64 fichas, notas;
    };
    const Caso casos[] = {
        {"NUEVO1", ui::Result::Cancel, false, 0, 1},
        {"NUEVO2", ui::Result::Ok, false, 1, 1},
        {"NUEVO3", ui::Result::Ok, true, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        v->edit("NOMBRE")->setFocus();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        ASSERT_EQ(A.state(), db::DatasetState::Insert);
        if (c.ocupado)
            exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE) VALUES (:N, 'OTRO')",
                 {{"N", A["ALBARAN"].value()}});
        teclea(v->edit("NOMBRE"), c.nombre);
        teclea(v->edit("CALLE"), "Plaza 2");
        msgs->expect(ui::MessageKind::Confirmation, pregunta, c.respuesta);
        v->edit("NOMBRE")->setFocus();
        pulsa(Qt::Key_F9);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N AND CALLE = 'Plaza 2'", {{"N", c.nombre}}),
                  c.fichas);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE NOMBRE = :N", {{"N", c.nombre}}), c.notas);
        EXPECT_EQ(A.isEditing(), c.ocupado);
        if (c.ocupado) {
            EXPECT_EQ(A["NOMBRE"].asString(), c.nombre);
            EXPECT_EQ(A["CALLE"].asString(), "Plaza 2");
            msgs->expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
            A.cancel();
        }
    }
    v->reject();
}

}  // namespace

// The customer's family discount on a delivery-note line: any but 0, a
// negative one (a surcharge) too; 0 leaves the line's discount as it was.
TEST_F(AlbaranesVentas, TheFamilyDiscountOfTheCustomerGoesOnTheLine) {
    exec("UPDATE ARTICULOS SET FAMILIA = 'TORN' WHERE CODIGO_ARTICULO = 'A'");
    exec("UPDATE ARTICULOS SET FAMILIA = 'FRIO' WHERE CODIGO_ARTICULO = 'F'");
    exec("INSERT INTO DESCUENTOS_FAMILIA (NOMBRE, FAMILIA, DESCUENTO, ID) VALUES ('C', 'TORN', -5, 1)");
    exec("INSERT INTO DESCUENTOS_FAMILIA (NOMBRE, FAMILIA, DESCUENTO, ID) VALUES ('C', 'FRIO', 0, 2)");
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "C");
    ui::DataGrid* g = v->grid();
    g->setFocus();
    db::Dataset& L = v->lineas();
    for (const auto& [codigo, descuento] : {std::pair{"A", -5.0}, std::pair{"F", 7.0}}) {
        SCOPED_TRACE(codigo);
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        test::celda(g, "DESCUENTO", "7");
        test::celda(g, "CODIGO_RECAMBIO", codigo);
        EXPECT_DOUBLE_EQ(L["DESCUENTO"].asDouble(), descuento);
        pulsa(Qt::Key_F9);
        ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    }
    EXPECT_DOUBLE_EQ(num("SELECT DESCUENTO FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'A'"), -5);
    v->reject();
}

namespace {

// The customer's e-mail and shipping address follow the note shown: on
// opening (on the last note) and on each move of the navigator, read in one
// statement per move beside the note and its lines.
TEST_F(AlbaranesVentas, TheCustomersEmailAndShippingAddressFollowTheNoteShown) {
    exec("UPDATE CLIENTES SET EMAIL = 'c@taller.es' WHERE NOMBRE = 'C'");
    exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, EMAIL) VALUES ('D', 'Cliente D', 'd@taller.es')");
    exec(
        "INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE, DISTRITO, CIUDAD, PROVINCIA, CONTACTO, TELEFONO1, "
        "TELEFONO2, FAX, EMAIL) VALUES ('C', '01', 'Calle Mayor 1', '28001', 'Madrid', 'Madrid', 'Ana', '911', "
        "'912', '913', 'envios@c.es')");
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, ALMACEN, NOMBRE, CODIGO_ENVIO) "
        "VALUES (1, CURRENT_DATE, '01', 'C', '01')");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, ALMACEN, NOMBRE) VALUES (2, CURRENT_DATE, '01', 'D')");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, ALMACEN, NOMBRE) VALUES (3, CURRENT_DATE, '01', 'X')");

    // Opened once first: the first opening of the process reads the tables' descriptions.
    abre()->reject();
    std::unique_ptr<TFAlbaranesVentas> v;
    const quint64 abrir = test::sentenciasDe([&] { v = abre(); });
    auto* email = v->findChild<QLabel*>("lEmail");
    auto* envio = v->findChild<QLabel*>("lDireccionEnvio");
    ASSERT_TRUE(email && envio);
    // A customer not on file: nothing of a card to show.
    EXPECT_EQ(dm().TAlbVentas->fieldByName("ALBARAN").asInt(), 3);
    EXPECT_EQ(email->text(), QStringLiteral("<email>"));
    EXPECT_EQ(envio->text(), QString());
    // The note, its lines and the customer's card with the address.
    EXPECT_LE(abrir, 3u);

    ui::DbNavigator* nav = v->navegador();
    const quint64 mover =
        test::sentenciasDe([&] { QTest::mouseClick(nav->button(ui::DbNavigator::First), Qt::LeftButton); });
    EXPECT_EQ(dm().TAlbVentas->fieldByName("ALBARAN").asInt(), 1);
    EXPECT_EQ(email->text(), QStringLiteral("c@taller.es"));
    EXPECT_EQ(envio->text(), QStringLiteral("Calle Mayor 1\n28001 Madrid\nMadrid\nAna\n911  912  913\nenvios@c.es"));
    EXPECT_LE(mover, 3u);

    // A customer without a shipping address of that code: the address goes.
    QTest::mouseClick(nav->button(ui::DbNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(dm().TAlbVentas->fieldByName("ALBARAN").asInt(), 2);
    EXPECT_EQ(email->text(), QStringLiteral("d@taller.es"));
    EXPECT_EQ(envio->text(), QString());
    v->reject();
}

}  // namespace
