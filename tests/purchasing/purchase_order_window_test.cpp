// The purchase order window through its real widgets: an order typed from
// empty (supplier, lines found by code and by the supplier's reference)
// and saved through the line rules, printed to a PDF read back, the issued
// mark only for an order that went out, the open-orders warning, the
// deletions, the rights, and the order chooser.

#include "purchase_window_fixture.h"

#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "core/windows/lookup_window.h"
#include "platform/report/support/read_back.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "purchasing/purchase_orders.h"
#include "core/output/support/template_chooser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

using purchasing::TFPedidos;

class VentanaPedidos : public test::PurchaseWindowTest {};

TEST_F(VentanaPedidos, UnPedidoTecleadoDesdeVacioSeGuardaYSeImprime) {
    auto v = abre<TFPedidos>();
    const int numero = tecleaPedido(*v);
    ASSERT_GT(numero, 0);
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}).asString(),
              "PROV UNO");
    EXPECT_EQ(scalar("SELECT ALMACEN FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}).asString(),
              "01");
    EXPECT_FALSE(msgs->texts().contains(" Este proveedor tiene pedidos abiertos"))
        << "a new order not saved yet is no open order";

    // One line by the article's code, one by the supplier's reference; the
    // article's minimum and maximum stock beside each.
    exec("UPDATE ARTICULOS SET STOCK_MINIMO = 2, STOCK_MAXIMO = 20 WHERE CODIGO_ARTICULO = 'A'");
    tecleaLinea(*v, "CODIGO_RECAMBIO", "A", "4");
    EXPECT_EQ((*dm().TLineasPedidos)["lkStockMinimo"].asDouble(), 2);
    EXPECT_EQ((*dm().TLineasPedidos)["lkStockMaximo"].asDouble(), 20);
    tecleaLinea(*v, "REFERENCIA", "RB-7", "2");
    db::Query q(conn(),
                "SELECT CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, COSTE, REFERENCIA, DESCUENTO FROM LINEAS_PEDIDOS_MAT "
                "WHERE NUMERO = :N ORDER BY CODIGO_RECAMBIO");
    q.setParam("N", numero);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "A");
    EXPECT_EQ(q.value(1).asString(), QStringLiteral("Artículo A"));
    EXPECT_DOUBLE_EQ(q.value(2).asDouble(), 4);
    EXPECT_DOUBLE_EQ(q.value(3).asDouble(), 2.5) << "the supplier's price";
    EXPECT_EQ(q.value(4).asString(), "RA-1");
    EXPECT_DOUBLE_EQ(q.value(5).asDouble(), 5) << "the supplier's discount";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "B");
    EXPECT_DOUBLE_EQ(q.value(3).asDouble(), 4);
    EXPECT_FALSE(q.next());
    q.close();
    // The line rules ran: the units are on order.
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 4);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "B"), 2);
    EXPECT_EQ(stock("A"), 10);

    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) v->grab().save("/tmp/pedidos.png");
    // Printed as a PDF with the shipped template: then issued.
    test::eligePdf();
    v->boton("btnImprimir")->click();
    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QString("PED_PRO_%1.PDF").arg(numero));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString() << msgs->texts().join("|").toStdString();
    const QString texto = test::pdfText(pdf);
    for (const QString& e :
         {QString("PEDIDO"), QString::number(numero), QString("PROV UNO"), QString("Proveedor Uno SL"), QString("RA-1"),
          QStringLiteral("Artículo A"), QString("RB-7"), QString("Central")})
        EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();
    EXPECT_TRUE(scalar("SELECT EMITIDO FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}).asBool());
    if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) QFile::copy(pdf, "/tmp/pedido.pdf");
}

// A line that has its article runs no search when its description or
// reference is left: what the user typed stays.
TEST_F(VentanaPedidos, ConArticuloNoSeBuscaPorDescripcionNiReferencia) {
    auto v = abre<TFPedidos>();
    tecleaPedido(*v);
    tecleaLinea(*v, "CODIGO_RECAMBIO", "A", "1");
    db::Dataset& L = *dm().TLineasPedidos;
    test::celda(v->lineas(), "DESCRIPCION", "Mando nuevo");
    test::celda(v->lineas(), "REFERENCIA", "RB-7");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(L.isEditing());
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "A");
    EXPECT_EQ(L["DESCRIPCION"].asString(), "Mando nuevo");
    EXPECT_EQ(L["REFERENCIA"].asString(), "RB-7");
    EXPECT_EQ(L["COSTE"].asDouble(), 2.5) << "still the price of A's supplier row";
}

// Given to print, the order is issued whether or not it went out: the
// chooser closed, or a template taken with no output marked, marks it too,
// and it is no longer its supplier's open order.
TEST_F(VentanaPedidos, ElPedidoDadoAImprimirQuedaEmitido) {
    auto v = abre<TFPedidos>();
    const int numero = tecleaPedido(*v);
    auto emitido = [&] {
        return scalar("SELECT EMITIDO FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}).asBool();
    };
    // Saved and not issued, it is an open order of its supplier.
    msgs->clear();
    v->findChild<QToolButton*>("sbProveedor")->click();
    EXPECT_TRUE(msgs->texts().contains(" Este proveedor tiene pedidos abiertos"))
        << msgs->texts().join("|").toStdString();
    for (const bool sinSalidas : {false, true}) {
        if (sinSalidas) {
            exec("UPDATE CABECERA_PEDIDO_MATERIAL SET EMITIDO = FALSE WHERE NUMERO = :N", {{"N", numero}});
            dm().TPedidos->refresh();
        }
        ASSERT_FALSE(emitido());
        test::AlAbrir<TFSelInformeFormato>([sinSalidas](TFSelInformeFormato* sel) {
            if (!sinSalidas) return sel->reject();
            for (TSalidaImpresion s : {tsiPantalla, tsiImpresora, tsiPDF, tsiEMAIL, tsiExportacion})
                sel->boton(s)->setChecked(false);
            for (QToolButton* b : sel->botonesFormato())
                if (b->text() == QLatin1String("Standard")) return b->click();
            sel->reject();
        });
        v->boton("btnImprimir")->click();
        EXPECT_TRUE(emitido()) << sinSalidas;
    }
    msgs->clear();
    v->findChild<QToolButton*>("sbProveedor")->click();
    EXPECT_FALSE(msgs->texts().contains(" Este proveedor tiene pedidos abiertos"))
        << msgs->texts().join("|").toStdString();
}

TEST_F(VentanaPedidos, EliminarPreguntaPorLoQueMuestraElNavegador) {
    auto v = abre<TFPedidos>();
    const int numero = tecleaPedido(*v);
    tecleaLinea(*v, "CODIGO_RECAMBIO", "A", "3");
    tecleaLinea(*v, "CODIGO_RECAMBIO", "B", "1");
    msgs->acknowledgeNotices(false);
    // On the lines: the line, and its units leave the order book.
    v->lineas()->setFocus();
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar esta Linea del Pedido?"),
                 ui::Result::Yes);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N", {{"N", numero}}), 1);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A") + deArticulo("UNIDADES_EN_PEDIDO", "B"),
              num("SELECT UNIDADES FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N", {{"N", numero}}))
        << "only the line left is on order";
    // The button on the header: the order and its lines go, answered No first.
    v->findChild<QWidget*>("DBEditREFERENCIA_PROVEEDOR")->setFocus();
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("Desea eliminar este Pedido?"), ui::Result::No);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}), 1);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("Desea eliminar este Pedido?"), ui::Result::Yes);
    msgs->allowUnused();
    msgs->acknowledgeNotices();
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {{"N", numero}}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N", {{"N", numero}}), 0);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A") + deArticulo("UNIDADES_EN_PEDIDO", "B"), 0);
}

// F7 on the order number: the lookup window on the orders, and the row
// the user takes is the order shown (the orders' first column is the date).
TEST_F(VentanaPedidos, BuscarPedidoPorNumero) {
    for (int n : {3, 5, 8})
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, FECHA, NOMBRE) VALUES (:N, CURRENT_DATE, 'PROV UNO')",
             {{"N", n}});
    auto v = abre<TFPedidos>();
    EXPECT_EQ((*dm().TPedidos)["NUMERO"].asInt(), 8) << "the window opens on the last order";
    // The window starts on the current order; the user looks order 5 up and takes it.
    QString primero;
    test::AlAbrir<TVLoc>([&primero](TVLoc* l) {
        auto numeroEn = [l](int fila) {
            QAbstractItemModel* m = l->Grid()->model();
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal, ui::FieldNameRole).toString() == QLatin1String("NUMERO"))
                    return m->data(m->index(fila, c)).toString();
            return QString();
        };
        primero = numeroEn(l->Grid()->currentIndex().row());
        l->cbCampos()->setCurrentText("NUMERO");
        l->eValor()->setText("5");
        l->BuscaExacto();
        l->Grid()->setCurrentIndex(l->Grid()->model()->index(0, 0));
        l->accept();
    });
    v->findChild<QWidget*>("DBEditNUMERO")->setFocus();
    pulsa(Qt::Key_F7);
    EXPECT_EQ(primero, "8");
    EXPECT_EQ((*dm().TPedidos)["NUMERO"].asInt(), 5);
}

TEST_F(VentanaPedidos, SinDerechoDeModificarNadaCambia) {
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE, ALMACEN) VALUES (7, 'PROV UNO', '01')");
    ModificarPedidos = false;
    {
        auto v = abre<TFPedidos>();
        EXPECT_EQ((*dm().TPedidos)["NUMERO"].asInt(), 7);
        EXPECT_TRUE(dm().TPedidos->isReadOnly());
        EXPECT_TRUE(dm().TLineasPedidos->isReadOnly());
        v->lineas()->setFocus();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_FALSE(dm().TLineasPedidos->isEditing());
        v->accept();
    }
    EXPECT_FALSE(dm().TPedidos->isReadOnly()) << "the datasets are writable again once the window closed";
    EXPECT_FALSE(dm().TPedidos->isActive());
}

// The chooser of a supplier's open orders (pending, partly received or
// never given a state) and of a customer's orders not complete.
TEST_F(VentanaPedidos, ElSelectorDePedidosListaLosAbiertos) {
    for (const auto& [numero, estado] : {std::pair{1, "0"}, std::pair{2, "1"}, std::pair{3, "2"}, std::pair{4, "3"}})
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE, ESTADO) VALUES (:N, 'PROV UNO', :E)",
             {{"N", numero}, {"E", QString(estado)}});
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE) VALUES (5, 'PROV UNO')");
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE, ESTADO) VALUES (6, 'PROV DOS', '0')");
    purchasing::TFSeleccionPedidosProveedores sel(dm());
    QStringList vistos;
    test::AlAbrir<purchasing::TFSeleccionPedidosProveedores>([&](purchasing::TFSeleccionPedidosProveedores* s) {
        for (int f = 0; f < s->lista()->rowCount(); ++f) vistos << s->lista()->item(f, 0)->text();
        s->lista()->setCurrentCell(1, 0);
        s->accept();
    });
    EXPECT_EQ(sel.SeleccionaPedidoCompra("PROV UNO"), QDialog::Accepted);
    EXPECT_EQ(vistos, QStringList({"1", "3", "5"}));
    EXPECT_EQ(sel.NumeroPedido, 3);

    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, COMPLETO) VALUES (10, 'ANA', FALSE)");
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, COMPLETO) VALUES (11, 'ANA', TRUE)");
    vistos.clear();
    test::AlAbrir<purchasing::TFSeleccionPedidosProveedores>([&](purchasing::TFSeleccionPedidosProveedores* s) {
        for (int f = 0; f < s->lista()->rowCount(); ++f) vistos << s->lista()->item(f, 0)->text();
        s->reject();
    });
    EXPECT_EQ(sel.SeleccionaPedidoVenta("ANA"), QDialog::Rejected);
    EXPECT_EQ(vistos, QStringList({"10"}));
    EXPECT_EQ(sel.NumeroPedido, 10) << "any button leaves the current row's number";
    // Nothing to list: 0.
    test::AlAbrir<purchasing::TFSeleccionPedidosProveedores>(
        [](purchasing::TFSeleccionPedidosProveedores* s) { s->accept(); });
    sel.SeleccionaPedidoCompra("NADIE");
    EXPECT_EQ(sel.NumeroPedido, 0);
}

// The pending-units list the article card shows through the registry: the
// caller's statement and parameters, its caption, and "Pedido Almacén"
// opening the order of the current row.
TEST_F(VentanaPedidos, PendientesDeRecibirAbrenSuPedido) {
    for (int n : {4, 6}) {
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE) VALUES (:N, 'PROV UNO')", {{"N", n}});
        exec(
            "INSERT INTO LINEAS_PEDIDOS_MAT (ID, NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS) "
            "VALUES (GEN_ID(LINEAS_PEDIDOS_MAT_ID_GEN, 1), :N, 'A', 5, :R)",
            {{"N", n}, {"R", n == 4 ? 5 : 1}});
    }
    QString titulo;
    QStringList filas;
    int pedidoAbierto = 0;
    test::AlAbrir<purchasing::TFMostrarPendientes>([&](purchasing::TFMostrarPendientes* w) {
        titulo = w->windowTitle();
        for (int f = 0; f < w->lista()->rowCount(); ++f) filas << w->lista()->item(f, 0)->text();
        test::AlAbrir<TFPedidos>([&pedidoAbierto](TFPedidos* p) {
            pedidoAbierto = int((*p->navegador()->dataset())["NUMERO"].asInt());
            p->accept();
        });
        w->lista()->setCurrentCell(0, 0);
        w->AbrePedido();
        w->reject();
    });
    const auto& muestra = registry::entradas().TFMostrarPendientes.Muestra;
    ASSERT_TRUE(muestra);
    muestra(nullptr, "Pendientes Recibir",
            {"SELECT NUMERO, UNIDADES - COALESCE(RECIBIDAS, 0) AS PENDIENTES FROM LINEAS_PEDIDOS_MAT",
             "WHERE CODIGO_RECAMBIO = :CODIGO AND UNIDADES - COALESCE(RECIBIDAS, 0) > 0 ORDER BY NUMERO"},
            {{"CODIGO", "A"}});
    EXPECT_EQ(titulo, "Pendientes Recibir");
    EXPECT_EQ(filas, QStringList{"6"});
    EXPECT_EQ(pedidoAbierto, 6);
}

// The second "Imprimir": the order print by range on this order, through
// the slot the listings fill.
TEST_F(VentanaPedidos, PrintByRangeOpensTheOrderPrintOnThisOrder) {
    auto& imprime = registry::entradas().TFImpPedidosCompras.SeleccionaDocumento;
    const auto antes = imprime;
    QList<int> numeros;
    imprime = [&](QWidget*, int numero) {
        numeros << numero;
        return 1;
    };
    auto v = abre<purchasing::TFPedidos>();
    const int numero = tecleaPedido(*v);
    ASSERT_TRUE(v->boton("btnImprimirRango")->isEnabled());
    v->boton("btnImprimirRango")->click();
    EXPECT_EQ(numeros, QList<int>{numero});
    imprime = antes;
}

}  // namespace
