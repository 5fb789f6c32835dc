// What the document frame gives every sales document window, through the
// real window at 1366x768: the search of the headers, the lines' "+" and
// keys (Enter walks the line and stays in the grid after posting it), the
// buttons beside payment form and carrier, and the conversion buttons
// saying what they made or why nothing.

#include "sales_windows_fixture.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/top_bar.h"
#include "sales/customer_orders.h"
#include "sales/delivery_notes.h"
#include "sales/quotes.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

struct Ventana {
    const char* nombre;
    const char* tabla;  // of the headers
    const char* clave;
    std::function<std::unique_ptr<sales::VentanaDocumento>(TDM&)> crea;
};

const Ventana kVentanas[] = {
    {"Albaranes", "CABECERAS_ALBARANES", "ALBARAN",
     [](TDM& dm) { return std::make_unique<sales::TFAlbaranesVentas>(dm); }},
    {"Presupuestos", "CABECERAS_PRESUPUESTOS", "NUMERO",
     [](TDM& dm) { return std::make_unique<sales::TFPresupuestos>(dm); }},
    {"Pedidos", "CABECERAS_PEDIDOS", "PEDIDO", [](TDM& dm) { return std::make_unique<sales::TFPedidosClientes>(dm); }},
};

void PrintTo(const Ventana& v, std::ostream* os) { *os << v.nombre; }

class MarcoVentas : public test::SalesWindowTest, public ::testing::WithParamInterface<Ventana> {
protected:
    std::unique_ptr<sales::VentanaDocumento> abre() {
        auto v = GetParam().crea(dm());
        v->resize(1366, 768);
        muestra(v.get());
        return v;
    }
    // Clicks the tab of that title, as a user does.
    static void pagina(sales::VentanaDocumento& v, const QString& titulo) {
        QTabBar* barra = v.paginas()->tabBar();
        for (int i = 0; i < barra->count(); ++i)
            if (barra->tabText(i) == titulo) QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
    }
    QString columna(const QString& c) {
        const Ventana& w = GetParam();
        return scalar(QString("SELECT %1 FROM %2").arg(c, w.tabla)).asString();
    }
};

// F7 on the number opens the lookup at the document shown, the row taken
// there becomes the header's document; on another header edit the lookup
// searches by that edit's column.
TEST_P(MarcoVentas, F7FindsTheDocumentTakenInTheLookup) {
    const Ventana& w = GetParam();
    for (int n : {5, 8}) exec(QString("INSERT INTO %1 (%2, NOMBRE) VALUES (%3, 'C')").arg(w.tabla, w.clave).arg(n));
    auto v = abre();
    ASSERT_EQ(v->cabecera()[w.clave].asInt(), 8);
    struct Caso {
        QString foco;
        QString campoInicial;  // of the lookup, when it searches by a column
        int elegido;
    };
    for (const Caso& c : {Caso{w.clave, {}, 5}, Caso{"NOMBRE", "NOMBRE", 8}}) {
        QString actual, campo;
        test::AlAbrir<TVLoc>([&](TVLoc* l) {
            QAbstractItemModel* m = l->Grid()->model();
            for (int col = 0; col < m->columnCount(); ++col)
                if (m->headerData(col, Qt::Horizontal, ui::FieldNameRole).toString() == w.clave)
                    actual = m->data(m->index(l->Grid()->currentIndex().row(), col)).toString();
            campo = l->cbCampos()->currentText();
            l->cbCampos()->setCurrentText(w.clave);
            l->eValor()->setText(QString::number(c.elegido));
            l->BuscaExacto();
            l->Grid()->setCurrentIndex(m->index(0, 0));
            l->accept();
        });
        muestra(v.get());  // active again once the lookup of the case before closed
        v->edit(c.foco)->setFocus();
        pulsa(Qt::Key_F7);
        if (c.campoInicial.isEmpty()) EXPECT_EQ(actual, "8") << "the lookup opens at the document shown";
        else EXPECT_EQ(campo, c.campoInicial);
        EXPECT_EQ(v->cabecera()[w.clave].asInt(), c.elegido) << c.foco.toStdString();
    }
    v->accept();
}

// "+" starts a line with the focus on its first cell; Enter walks its
// cells and, after the last one, posts it and keeps the focus in the grid:
// what is typed next goes into the lines, never into the header. Insert
// starts the next line.
TEST_P(MarcoVentas, ThePlusAndEnterKeepTheTypingInTheLines) {
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    teclea(v->edit("NOMBRE"), "C");
    QTest::mouseClick(v->boton("btnBuscarCliente"), Qt::LeftButton);
    const QString forma = v->cabecera()["FORMA_PAGO"].asString();

    QToolButton* mas = v->boton("btnNuevaLinea");
    ASSERT_TRUE(mas && mas->isVisible());
    QTest::mouseClick(mas, Qt::LeftButton);
    ui::DataGrid* g = v->grid();
    db::Dataset& L = v->lineas();
    ASSERT_EQ(L.state(), db::DatasetState::Insert);
    ASSERT_TRUE(g->hasFocus());
    ui::DatasetModel* m = g->datasetModel();
    const QHeaderView* h = g->horizontalHeader();
    EXPECT_EQ(g->currentIndex().column(), h->logicalIndex(0)) << "the first cell of the new line";

    // Every cell by Enter; the code and the units typed where they are.
    for (int vis = 0; vis < h->count(); ++vis) {
        const QString campo = m->headerData(h->logicalIndex(vis), Qt::Horizontal, ui::FieldNameRole).toString();
        if (g->currentIndex().column() != h->logicalIndex(vis)) continue;
        if (campo == "CODIGO_RECAMBIO") QTest::keyClicks(g, "A");
        if (campo == "UNIDADES") QTest::keyClicks(g, "2");
        if (QApplication::focusWidget() != g) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else QTest::keyClick(g, Qt::Key_Return);
    }
    // Enter on the last cell posted the line.
    for (int i = 0; i < 3 && L.isEditing(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(L.isEditing()) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "A");
    EXPECT_DOUBLE_EQ(L["UNIDADES"].asDouble(), 2);
    QWidget* foco = QApplication::focusWidget();
    ASSERT_TRUE(foco == g || g->isAncestorOf(foco)) << (foco ? foco->objectName().toStdString() : "none");

    QTest::keyClicks(foco, "1");
    EXPECT_EQ(v->cabecera()["FORMA_PAGO"].asString(), forma) << "the key did not reach the header";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(L.state(), db::DatasetState::Insert) << "Insert starts the next line";
    v->accept();
}

// The buttons beside payment form and carrier open the windows that keep
// their lists.
TEST_P(MarcoVentas, TheButtonsBesidePaymentFormAndCarrierOpenTheirWindows) {
    QStringList abiertas;
    for (const char* clase : {"TFFormasDePago", "TFAgencias"})
        registry::FabricaVentanas::Registra(clase, [&abiertas, clase](QWidget*) { abiertas << clase; });
    auto v = abre();
    pagina(*v, QStringLiteral("Facturación"));
    QToolButton* formas = v->boton("sbFormasPago");
    ASSERT_TRUE(formas && formas->isVisible());
    EXPECT_EQ(formas->toolTip(), "Mantener Formas de Pago");
    QTest::mouseClick(formas, Qt::LeftButton);
    if (QToolButton* agencias = v->boton("sbAgencias")) {
        pagina(*v, QStringLiteral("Envíos"));
        ASSERT_TRUE(agencias->isVisible());
        EXPECT_EQ(agencias->toolTip(), "Mantener Formas de Pago");
        QTest::mouseClick(agencias, Qt::LeftButton);
        EXPECT_EQ(abiertas, (QStringList{"TFFormasDePago", "TFAgencias"}));
    } else {
        EXPECT_EQ(abiertas, QStringList{"TFFormasDePago"});
    }
    v->accept();
    for (const char* clase : {"TFFormasDePago", "TFAgencias"}) registry::FabricaVentanas::Quita(clase);
}

INSTANTIATE_TEST_SUITE_P(Documentos, MarcoVentas, ::testing::ValuesIn(kVentanas),
                         [](const ::testing::TestParamInfo<Ventana>& i) { return std::string(i.param.nombre); });

class ConversionesVentas : public test::SalesWindowTest {};

// "Generar Albarán" says which note it made, and with no warehouse
// anywhere why it made none.
TEST_F(ConversionesVentas, GenerarAlbaranSaysWhatItMadeOrWhyNothing) {
    ParametrosUsuario.Almacen.clear();
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, SERIE_FACTURA) VALUES (3, 'C', 'A')");
    exec(
        "INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS, PRECIO) "
        "VALUES (3, 'A', 2, 0, 10)");
    sales::TFPedidosClientes o(dm());
    o.resize(1366, 768);
    muestra(&o);
    o.cabecera().findKey({db::Value(3)});
    msgs->clear();
    QTest::mouseClick(o.boton("btnGenerarAlbaran"), Qt::LeftButton);
    EXPECT_EQ(msgs->texts(),
              QStringList{QStringLiteral(
                  "No se ha generado ningún albarán: ni el pedido ni el usuario tienen almacén elegido.")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE PEDIDO = 3"), 0);

    ParametrosUsuario.Almacen = "01";
    msgs->clear();
    QTest::mouseClick(o.boton("btnGenerarAlbaran"), Qt::LeftButton);
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();
    const int nota = int(scalar("SELECT MAX(ALBARAN) FROM LINEAS_ALBARANES WHERE PEDIDO = 3").asInt());
    ASSERT_GT(nota, 0);
    EXPECT_EQ(o.avisoEstado(), QStringLiteral("Generado el albarán %1 del pedido 3").arg(nota));
    o.accept();
}

}  // namespace
