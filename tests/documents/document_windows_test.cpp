// What the document frame does the same in every money document window,
// through each real window at 1366x768 driven by its keys and buttons: a
// known party's card comes in before a header typed without the lookup is
// saved; the window and its bar fit the screen; "Eliminar" and Ctrl+Delete
// ask the window's own question for what the bar serves; leaving closes the
// datasets, the header last; a window freed without leaving drops the line
// being typed and says nothing; Ctrl+O opens the quick entry on the lines.

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "datamodule/dm.h"
#include "datamodule/support/documents_fixture.h"
#include "documents/frame.h"
#include "invoicing/invoice_window.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/support/grid_typing.h"
#include "platform/ui/top_bar.h"
#include "purchasing/purchase_orders.h"
#include "purchasing/supplier_documents.h"
#include "sales/customer_orders.h"
#include "sales/delivery_notes.h"
#include "sales/quotes.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// The delete questions of one window: the button's, then the keys'.
struct Preguntas {
    const char* boton;
    const char* teclas;
};

struct Configuracion {
    const char* nombre;
    std::function<std::unique_ptr<documents::MarcoDocumento>(TDM&)> crea;
    std::function<db::Dataset&(TDM&)> cabecera;
    std::function<db::Dataset&(TDM&)> lineas;
    const char* tabla;  // of the headers
    const char* tablaLineas;
    const char* nuevo;        // the header edit focused for Ctrl+Insert
    const char* parte;        // the party's name as typed; its card is the upper-case one
    const char* aviso;        // what the status bar says once its card came in
    const char* razonSocial;  // the card's (none: the header holds nothing of the card)
    const char* nif;          // the card's
    const char* eliminar;     // the bar's delete button
    const char* salir;        // the bar's exit button
    Preguntas documento;
    Preguntas linea;
    // A stored document of the party, and a line of article A in it.
    const char* documentoSql;
    const char* lineaSql;
};

const Configuracion kConfiguraciones[] = {
    {"AlbaranVentas",
     [](TDM& dm) { return std::make_unique<sales::TFAlbaranesVentas>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TAlbVentas; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLinAlbVentas; },
     "CABECERAS_ALBARANES",
     "LINEAS_ALBARANES",
     "NOMBRE",
     "ana",
     "Datos del cliente ANA cargados",
     "Ana Ruiz SL",
     "B11111111",
     "btnEliminar",
     "btnSalir",
     {"Desea eliminar este Albarán?", "¿Desea eliminar este Albarán?"},
     {"Desea eliminar esta Linea del Albarán?", "¿Desea eliminar esta Linea del Albarán?"},
     "INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE, FECHA, ALMACEN) VALUES (1, 'ANA', CURRENT_DATE, '01')",
     "INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
     "VALUES (1, 'A', 'Tornillo', 1, 10)"},
    {"Presupuesto",
     [](TDM& dm) { return std::make_unique<sales::TFPresupuestos>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TPresupuestos; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLineasPresupuestos; },
     "CABECERAS_PRESUPUESTOS",
     "LINEAS_PRESUPUESTOS",
     "NOMBRE",
     "ana",
     "Datos del cliente ANA cargados",
     "Ana Ruiz SL",
     "B11111111",
     "btnEliminar",
     "btnSalir",
     {"Desea eliminar este Presupuesto?", "¿Desea eliminar este Presupuesto?"},
     {"Desea eliminar esta Linea del Presupuesto?", "¿Desea eliminar esta Linea del Presupuesto?"},
     "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, FECHA) VALUES (1, 'ANA', CURRENT_DATE)",
     "INSERT INTO LINEAS_PRESUPUESTOS (NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
     "VALUES (1, 'A', 'Tornillo', 1, 10)"},
    {"PedidoCliente",
     [](TDM& dm) { return std::make_unique<sales::TFPedidosClientes>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TPedClientes; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLinPedClientes; },
     "CABECERAS_PEDIDOS",
     "LINEAS_PEDIDOS",
     "NOMBRE",
     "ana",
     "Datos del cliente ANA cargados",
     "Ana Ruiz SL",
     "B11111111",
     "btnEliminar",
     "btnSalir",
     {"Desea eliminar este Pedido?", "¿Desea eliminar este Pedido?"},
     {"Desea eliminar esta Linea del Pedido?", "¿Desea eliminar esta Linea del Pedido?"},
     "INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, FECHA) VALUES (1, 'ANA', CURRENT_DATE)",
     "INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
     "VALUES (1, 'A', 'Tornillo', 1, 10)"},
    {"Factura",
     [](TDM& dm) { return std::make_unique<invoicing::TFFacturas>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TFacturas; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLineasFactura; },
     "CABECERAS_FACTURAS",
     "LINEAS_FACTURAS",
     "SERIE_FACTURA",
     "ana",
     "Datos del cliente ANA cargados",
     "Ana Ruiz SL",
     "B11111111",
     "sbEliminar",
     "sbSalir",
     {"Desea eliminar esta Factura?", "¿Desea eliminar esta Factura?"},
     {"Desea eliminar esta Linea de la Factura?", "¿Desea eliminar esta Linea de la Factura?"},
     "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, TIPO_IVA, FECHA, ALMACEN) "
     "VALUES ('A', 5, 'ANA', '1', CURRENT_DATE, '01')",
     "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, PRECIO, IMPORTE) "
     "VALUES (GEN_ID(LINEAS_FACTURAS_ID_GEN, 1), 'A', 5, 'A', 1, 10, 10)"},
    {"AlbaranProveedor",
     [](TDM& dm) { return std::make_unique<purchasing::TFAlbProv>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TAlbProv; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLineasAlbProv; },
     "CABECERAS_ALBARANES_ENTRADA",
     "LINEAS_ALBARANES_ENTRADA",
     "NUMERO",
     "prov uno",
     "Datos del proveedor PROV UNO cargados",
     "Proveedor Uno SL",
     "B00000001",
     "btnEliminar",
     "btnSalir",
     {"¿Desea eliminar esta Albarán?", "¿Desea eliminar esta Albarán?"},
     {"¿Desea eliminar esta Linea de Albarán?", "¿Desea eliminar esta Linea de Albarán?"},
     "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, NOMBRE, FECHA, ALMACEN) "
     "VALUES (1, 'PROV UNO', CURRENT_DATE, '01')",
     "INSERT INTO LINEAS_ALBARANES_ENTRADA (ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
     "VALUES (1, 'A', 'Tornillo', 1, 10)"},
    {"FacturaProveedor",
     [](TDM& dm) { return std::make_unique<purchasing::TFFactProv>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TFacProv; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLineasFacProv; },
     "FACTURAS_PROVEEDORES",
     "LINEAS_FACTURAS_PRO",
     "SERIE",
     "prov uno",
     "Datos del proveedor PROV UNO cargados",
     "Proveedor Uno SL",
     "B00000001",
     "btnEliminar",
     "btnSalir",
     {"Desea eliminar este dato ?", "¿Desea eliminar esta Factura?"},
     {"Desea eliminar este dato ?", "¿Desea eliminar esta Factura?"},
     "INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, NOMBRE, FECHA) VALUES ('A', 1, 'PROV UNO', CURRENT_DATE)",
     "INSERT INTO LINEAS_FACTURAS_PRO (SERIE, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO) "
     "VALUES ('A', 1, 'A', 'Tornillo', 1, 10)"},
    {"PedidoProveedor",
     [](TDM& dm) { return std::make_unique<purchasing::TFPedidos>(dm); },
     [](TDM& dm) -> db::Dataset& { return *dm.TPedidos; },
     [](TDM& dm) -> db::Dataset& { return *dm.TLineasPedidos; },
     "CABECERA_PEDIDO_MATERIAL",
     "LINEAS_PEDIDOS_MAT",
     "NOMBRE",
     "prov uno",
     "Datos del proveedor PROV UNO cargados",
     nullptr,
     nullptr,
     "btnEliminar",
     "btnSalir",
     {"Desea eliminar este Pedido?", "¿Desea eliminar este Pedido?"},
     {"Desea eliminar esta Linea del Pedido?", "¿Desea eliminar esta Linea del Pedido?"},
     "INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE, FECHA, ALMACEN) "
     "VALUES (1, 'PROV UNO', CURRENT_DATE, '01')",
     "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, ITEM, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES) "
     "VALUES (1, 1, 'A', 'Tornillo', 1)"},
};

void PrintTo(const Configuracion& c, std::ostream* os) { *os << c.nombre; }

class VentanasDocumento : public test::DocumentosTest, public ::testing::WithParamInterface<Configuracion> {
protected:
    void SetUp() override {
        DocumentosTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Parametros.FormaDePagoFactura = "CONTADO";
        Parametros.ClienteContado = "CONTADO";
        Parametros.TipoREFactura = "0";
        ModificarAlbaranes = true;
        modificarPedidos_ = ModificarPedidos;
        ModificarPedidos = true;
        msgs->acknowledgeNotices();
        test::ponFormasPago(conn(), {test::kContado, test::kRecibo});
        test::ponSerie(conn(), "A", {}, {"FACTURA VENTAS", "FACTURA COMPRAS"});
        test::ponClientes(conn(), {{"ANA",
                                    {{"RAZON_SOCIAL", "Ana Ruiz SL"},
                                     {"NIF", "B11111111"},
                                     {"CALLE", "Calle Luna 3"},
                                     {"FORMA_PAGO", "RECIBO"},
                                     {"TIPO_IVA", "1"},
                                     {"TIPO_RE", "0"}}},
                                   {"CONTADO", {{"RAZON_SOCIAL", "Clientes de contado"}, {"TIPO_IVA", "1"}}}});
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
        exec(
            "INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL, NIF, FORMA_PAGO, TIPO_IVA) "
            "VALUES ('PROV UNO', 'Proveedor Uno SL', 'B00000001', 'CONTADO', '1')");
        test::ponArticulos(conn(), {{"A", test::articulo("Tornillo", 10), 10}});
    }
    void TearDown() override {
        registry::entradas().TFRMArticulosRapido.Muestra = rapida_;
        ModificarPedidos = modificarPedidos_;
        ModificarAlbaranes = false;
        Parametros = TipoParametrosDefecto();
        DocumentosTest::TearDown();
    }

    // The window at 1366x768, active.
    std::unique_ptr<documents::MarcoDocumento> abre() {
        auto v = GetParam().crea(dm());
        v->resize(1366, 768);
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    // The stored document with two lines, before the window opens on it.
    void siembra() {
        exec(GetParam().documentoSql);
        for (int i = 0; i < 2; ++i) exec(GetParam().lineaSql);
    }
    static QWidget* edit(documents::MarcoDocumento& v, const QString& columna) {
        return v.findChild<QWidget*>("DBEdit" + columna);
    }
    // The first visible cell of the lines clicked: the bar serves them.
    static void enLineas(documents::MarcoDocumento& v) {
        ui::DataGrid* g = v.gridLineas();
        const QHeaderView* h = g->horizontalHeader();
        int visual = 0;
        while (visual < h->count() && h->isSectionHidden(h->logicalIndex(visual))) ++visual;
        const QModelIndex celda = g->model()->index(0, h->logicalIndex(visual));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(celda).center());
        ASSERT_EQ(v.sirveA(), QStringLiteral("Líneas"));
    }
    qint64 cabeceras() { return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(GetParam().tabla)); }
    qint64 lineas() { return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(GetParam().tablaLineas)); }
    void sinMensajes() { EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString(); }

    bool modificarPedidos_ = false;
    std::function<int(QWidget*, db::Dataset&)> rapida_ = registry::entradas().TFRMArticulosRapido.Muestra;
};

// The name typed in lower case is the card's upper-case key; the header
// saved without the lookup goes out with the card's data and the status bar
// says so; a stored header edited by hand keeps what was typed.
TEST_P(VentanasDocumento, AKnownPartysCardComesInBeforeTheHeaderIsSaved) {
    const Configuracion& c = GetParam();
    if (!c.razonSocial) GTEST_SKIP() << "the header holds only the party's name";
    auto v = abre();
    db::Dataset& cab = c.cabecera(dm());
    edit(*v, c.nuevo)->setFocus();
    test::pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(cab.state(), db::DatasetState::Insert);
    test::teclea(edit(*v, "NOMBRE"), c.parte);
    EXPECT_EQ(qobject_cast<QLineEdit*>(edit(*v, "NOMBRE"))->text(), QString(c.parte).toUpper());
    test::pulsa(Qt::Key_F9);
    ASSERT_FALSE(cab.isEditing()) << msgs->texts().join("|").toStdString();
    const db::Params nombre{{"N", QString(c.parte).toUpper()}};
    EXPECT_EQ(text(QStringLiteral("SELECT RAZON_SOCIAL FROM %1 WHERE NOMBRE = :N").arg(c.tabla), nombre),
              c.razonSocial);
    EXPECT_EQ(text(QStringLiteral("SELECT NIF FROM %1 WHERE NOMBRE = :N").arg(c.tabla), nombre), c.nif);
    EXPECT_TRUE(v->avisoEstado().contains(c.aviso)) << v->avisoEstado().toStdString();

    test::teclea(edit(*v, "RAZON_SOCIAL"), "Otra Razon");
    test::pulsa(Qt::Key_F9);
    ASSERT_FALSE(cab.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT RAZON_SOCIAL FROM %1 WHERE NOMBRE = :N").arg(c.tabla), nombre), "Otra Razon")
        << "a header whose party was loaded is not loaded again";
}

// At 1366x768 the window is whole and every button of its bar is on it, uncut.
TEST_P(VentanasDocumento, TheWindowAndItsBarFit1366x768) {
    auto v = abre();
    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS"))
        v->grab().save(QString("%1/%2.png").arg(qEnvironmentVariable("BRENVO_CAPTURAS"), GetParam().nombre));
    EXPECT_LE(v->minimumSizeHint().width(), 1366);
    EXPECT_LE(v->minimumSizeHint().height(), 768);
    EXPECT_LE(v->width(), 1366);
    EXPECT_LE(v->height(), 768);
    for (QToolButton* b : v->barraSuperior()->findChildren<QToolButton*>()) {
        if (b->parentWidget() != v->barraSuperior() || !b->isVisibleTo(v.get())) continue;
        const QRect r(b->mapTo(v.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(v->rect().contains(r)) << b->objectName().toStdString() << " lies off the window";
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString() << " is cut";
    }
}

// The bar's button and Ctrl+Delete ask the window's question for the
// header or the line the bar serves; No deletes nothing, Yes deletes the line.
TEST_P(VentanasDocumento, DeletingAsksTheWindowsQuestionForWhatTheBarServes) {
    const Configuracion& c = GetParam();
    siembra();
    auto v = abre();
    const struct {
        bool teclas;
        bool enLineas;
    } casos[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& caso : casos) {
        const Preguntas& p = caso.enLineas ? c.linea : c.documento;
        const QString pregunta = QString::fromUtf8(caso.teclas ? p.teclas : p.boton);
        SCOPED_TRACE(pregunta.toStdString());
        if (caso.enLineas) enLineas(*v);
        else edit(*v, "NOMBRE")->setFocus(Qt::MouseFocusReason);
        msgs->expect(ui::MessageKind::Confirmation, pregunta, ui::Result::No);
        if (caso.teclas) test::pulsa(Qt::Key_Delete, Qt::ControlModifier);
        else QTest::mouseClick(v->boton(c.eliminar), Qt::LeftButton);
        EXPECT_EQ(msgs->pending(), 0);
    }
    EXPECT_EQ(cabeceras(), 1);
    EXPECT_EQ(lineas(), 2);
    enLineas(*v);
    msgs->expect(ui::MessageKind::Confirmation, QString::fromUtf8(c.linea.boton), ui::Result::Yes);
    QTest::mouseClick(v->boton(c.eliminar), Qt::LeftButton);
    EXPECT_EQ(lineas(), 1);
    EXPECT_EQ(cabeceras(), 1);
}

// Leaving by the exit button closes the lines and then the header, and
// nothing is said.
TEST_P(VentanasDocumento, LeavingClosesTheDatasetsTheHeaderLast) {
    const Configuracion& c = GetParam();
    siembra();
    auto v = abre();
    QStringList cerrados;
    const db::ScopedHandler l(c.lineas(dm()), db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "lineas"; });
    const db::ScopedHandler h(c.cabecera(dm()), db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "cabecera"; });
    QTest::mouseClick(v->boton(c.salir), Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(cerrados, (QStringList{"lineas", "cabecera"}));
    sinMensajes();
}

// Freed while a new line is being typed (its owner went first): the line
// is not stored, the datasets are closed, nothing is said.
TEST_P(VentanasDocumento, AWindowFreedWithoutLeavingDropsTheLineBeingTyped) {
    const Configuracion& c = GetParam();
    siembra();
    auto v = abre();
    QTest::mouseClick(v->boton("btnNuevaLinea"), Qt::LeftButton);
    ASSERT_EQ(c.lineas(dm()).state(), db::DatasetState::Insert);
    v.reset();
    EXPECT_FALSE(c.lineas(dm()).isActive());
    EXPECT_FALSE(c.cabecera(dm()).isActive());
    EXPECT_EQ(lineas(), 2);
    sinMensajes();
}

// Ctrl+O in the lines opens the quick article entry on the lines.
TEST_P(VentanasDocumento, CtrlOOpensTheQuickEntryOnTheLines) {
    const Configuracion& c = GetParam();
    db::Dataset* servido = nullptr;
    registry::entradas().TFRMArticulosRapido.Muestra = [&](QWidget*, db::Dataset& d) {
        servido = &d;
        return 1;
    };
    siembra();
    auto v = abre();
    enLineas(*v);
    test::pulsa(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(servido, &c.lineas(dm()));
}

INSTANTIATE_TEST_SUITE_P(Marco, VentanasDocumento, ::testing::ValuesIn(kConfiguraciones),
                         [](const ::testing::TestParamInfo<Configuracion>& i) { return std::string(i.param.nombre); });

}  // namespace
