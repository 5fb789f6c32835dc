// The conversions: a quote into a customer order, the order served into a
// delivery note, the note invoiced, with stock, reservations, served units,
// totals, numbers and flags checked at each step; the refusals; serving by
// the stock there is; a failure part way; two workstations serving one order.

#include "sales_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/sales.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

namespace {

class ConversionsTest : public test::SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'A', 1)");
    }
    double reservadas(const char* a) {
        return num("SELECT COALESCE(UNIDADES_RESERVADAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", a}});
    }
    double servidas(const char* a) {
        return num("SELECT SUM(UNIDADES_SERVIDAS) FROM LINEAS_PEDIDOS WHERE CODIGO_RECAMBIO = :C", {{"C", a}});
    }
    struct LineaPedido {
        QString articulo;
        double unidades;
        QString ot = {};
    };
    // A new order for customer C with these lines, typed in.
    void pedido(const std::vector<LineaPedido>& lineas) {
        db::Dataset& P = *dm().TPedClientes;
        P.open();
        P.append();
        P["NOMBRE"].setAsString("C");
        P.post();
        db::Dataset& l = *dm().TLinPedClientes;
        l.open();
        for (const LineaPedido& p : lineas) {
            l.append();
            l["CODIGO_RECAMBIO"].setAsString(p.articulo);
            l["UNIDADES"].setAsDouble(p.unidades);
            l["PRECIO"].setAsMoney(10);
            if (!p.ot.isEmpty()) l["OT"].setAsString(p.ot);
            l.post();
        }
    }
};

}  // namespace

TEST_F(ConversionsTest, AQuoteBecomesAnOrderIsServedAndInvoiced) {
    const QString pasado = "El presupuesto ya está pasado a pedido";
    const QString facturado = "El albarán ya está facturado";
    // The quote: 4 of A, 2 of F (with its fee line), accepted.
    db::Dataset& Q = *dm().TPresupuestos;
    Q.open();
    Q.append();
    Q["NOMBRE"].setAsString("C");
    Q["ACEPTADO"].setAsBool(true);
    Q.post();
    dm().TLineasPresupuestos->open();
    linea(*dm().TLineasPresupuestos, "A", 4, 10);
    linea(*dm().TLineasPresupuestos, "F", 2, 20);
    EXPECT_DOUBLE_EQ(reservadas("A"), 4);
    EXPECT_DOUBLE_EQ(reservadas("F"), 2);

    // Into an order: its two article lines, the reservations moved to it.
    ASSERT_TRUE(dm().Ventas().GeneraPedidoPresupuesto());
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS WHERE PEDIDO = 1 AND SUPEDIDO = 'N/Ppto. 1' AND NOMBRE = 'C'"),
        1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS WHERE PEDIDO = 1 AND OT = 'PR:1'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS WHERE CODIGO_RECAMBIO STARTING WITH 'cnn_'"), 0);
    EXPECT_DOUBLE_EQ(reservadas("A"), 4);
    EXPECT_DOUBLE_EQ(reservadas("F"), 2);
    EXPECT_TRUE(Q["FACTURADO"].asBool());
    msgs->expect(ui::MessageKind::Error, pasado, ui::Result::Ok);
    EXPECT_FALSE(dm().Ventas().GeneraPedidoPresupuesto());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS"), 1);

    // Served: one note with both lines and F's fee, stock out once, the order complete.
    db::Dataset& P = *dm().TPedClientes;
    P.open();
    ASSERT_TRUE(P.locate("PEDIDO", {1}));
    ASSERT_TRUE(dm().Ventas().GeneraAlbaranPedido());
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = 1 AND NOMBRE = 'C' AND ALMACEN = '01'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE PEDIDO = 1 AND OT = 'PR:1'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'cnn_F'"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES"), 81);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_ALBARANES"), 98.01);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_DOUBLE_EQ(stock("F"), 8);
    EXPECT_DOUBLE_EQ(servidas("A"), 4);
    EXPECT_DOUBLE_EQ(servidas("F"), 2);
    EXPECT_DOUBLE_EQ(reservadas("A"), 0);
    EXPECT_DOUBLE_EQ(reservadas("F"), 0);
    EXPECT_TRUE(P["COMPLETO"].asBool());
    EXPECT_FALSE(dm().Ventas().GeneraAlbaranPedido());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1);

    // Invoiced: the article lines and a fee line of its own, no stock moved,
    // the sales counted once, the note marked.
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    ASSERT_TRUE(A.locate("ALBARAN", {1}));
    ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = 1"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE REPARACION = -1 AND PEDIDO = 1 AND OT = 'PR:1'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE CODIGO_RECAMBIO = 'cnn_F'"), 1);
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 81);
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 98.01);
    EXPECT_EQ(scalar("SELECT FECHA FROM CABECERAS_FACTURAS").asDate(), QDate::currentDate());
    EXPECT_EQ(vencimientos(), 1);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_DOUBLE_EQ(stock("F"), 8);
    EXPECT_DOUBLE_EQ(ventas("A"), 4);
    EXPECT_DOUBLE_EQ(ventas("F"), 2);
    EXPECT_TRUE(A["FACTURADA"].asBool());
    EXPECT_EQ(A["FACTURA"].asInt(), 1);
    EXPECT_EQ(count("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'A'"), 2);
    msgs->expect(ui::MessageKind::Error, facturado, ui::Result::Ok);
    EXPECT_FALSE(dm().Ventas().GeneraFacturaAlbaran());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);

    // The invoice deleted, the note released: the sales go back; invoiced
    // again, they count once more, not twice.
    db::Dataset& F = *dm().TFacturas;
    F.open();
    ASSERT_TRUE(F.locate("SERIE_FACTURA;FACTURA", {QString("A"), 1}));
    msgs->yes();
    DB_ASSERT_NO_THROW(F.deleteRecord());
    EXPECT_DOUBLE_EQ(ventas("A"), 0);
    EXPECT_DOUBLE_EQ(ventas("F"), 0);
    A.refresh();
    ASSERT_TRUE(A.locate("ALBARAN", {1}));
    EXPECT_FALSE(A["FACTURADA"].asBool());
    ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
    EXPECT_DOUBLE_EQ(ventas("A"), 4);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_EQ(scalar("SELECT FACTURA FROM CABECERAS_ALBARANES").asInt(), 2);

    // Deleting the converted quote leaves the reservations alone.
    ASSERT_TRUE(Q.locate("NUMERO", {1}));
    DB_ASSERT_NO_THROW(Q.deleteRecord());
    EXPECT_DOUBLE_EQ(reservadas("A"), 0);
    EXPECT_EQ(msgs->pending(), 0);
}

// A note of more lines than one statement of the copy writes, with every
// kind of line a note holds, invoiced: the invoice holds what the line
// rules store when the same lines are typed into an invoice one by one
// (amounts worked out again or kept, fee lines, repair references, sales),
// with the same totals, instalments and bills, and no stock moves.
TEST_F(ConversionsTest, ANoteInvoicedHoldsWhatItsLinesTypedWouldStore) {
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, RAZON_SOCIAL, FORMA_PAGO, "
        "PLAZO1, PLAZO2, PLAZO3, BRUTO) VALUES (1, 'A', '01', 'C', 'Cliente SL', 'RECIBO', 30, 60, 90, 0)");
    struct Fila {
        const char* que;
        QString codigo;
        double unidades;
        db::Value precio, descuento, bruto, importe, reparacion = {};
    };
    const Fila notas[] = {
        {"plain", "A", 2, 10.0, 0.0, 20.0, 20.0},
        {"with its fee and a discount", "F", 3, 20.0, 10.0, 60.0, 54.0},
        {"a half cent to round", "A", 3, 3.335, 7.5, 0.0, 0.0},
        {"no units: the note's amounts kept, no fee", "F", 0, 20.0, 0.0, 5.0, 5.0},
        {"a text line", "", 1, 12.0, {}, {}, {}},
        {"from a repair order: no sale", "A", 1, 10.0, 0.0, 10.0, 10.0, 7},
        {"no price nor cost: its fee all the same", "F", 1, {}, {}, {}, {}},
        {"the note's own fee line, not taken", "cnn_F", 3, 0.5, 0.0, 1.5, 1.5},
        {"more", "A", 1, 11.0, 0.0, 0.0, 0.0},
        {"more", "F", 2, 19.99, 3.0, 0.0, 0.0},
        {"more", "A", 4, 0.25, 0.0, 0.0, 0.0},
        {"more", "F", 1, 7.0, 50.0, 0.0, 0.0},
        {"past the first statement", "A", 5, 1.1, 0.0, 0.0, 0.0},
        {"past the first statement, a fee", "F", 2, 2.0, 0.0, 0.0, 0.0},
    };
    for (const Fila& f : notas)
        exec(
            "INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, DESCUENTO, BRUTO, "
            "IMPORTE, REPARACION, PEDIDO, OT, NSERIE, COSTE) VALUES (1, :C, :D, :U, :P, :DTO, :B, :I, :R, 3, 'PR:1', "
            "'S1', IIF(:P IS NULL, NULL, 4))",
            {{"C", f.codigo},
             {"D", QString::fromUtf8(f.que).left(30)},
             {"U", f.unidades},
             {"P", f.precio},
             {"DTO", f.descuento},
             {"B", f.bruto},
             {"I", f.importe},
             {"R", f.reparacion}});
    auto ventas = [&] {
        return text(
            "SELECT LIST(CODIGO_ARTICULO || ':' || COALESCE(VENTAS_UNIDADES, 0) || ':' || COALESCE(VENTAS_PESETAS, 0), "
            "' ') FROM (SELECT CODIGO_ARTICULO, VENTAS_UNIDADES, VENTAS_PESETAS FROM ARTICULOS ORDER BY 1)");
    };
    const QString sinVentas = ventas();
    const double stockA = stock("A"), stockF = stock("F");

    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    ASSERT_TRUE(A.locate("ALBARAN", {1}));
    DB_ASSERT_NO_THROW(ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran()));
    EXPECT_TRUE(sinTransaccion());
    EXPECT_TRUE(A["FACTURADA"].asBool());
    const QString vendido = ventas();
    EXPECT_NE(vendido, sinVentas);
    EXPECT_DOUBLE_EQ(stock("A"), stockA);
    EXPECT_DOUBLE_EQ(stock("F"), stockF);

    // The same lines typed into invoice 2, of the same VAT and discounts,
    // through the line rules, the sales counted again from the same start.
    exec("UPDATE ARTICULOS SET VENTAS_UNIDADES = NULL, VENTAS_PESETAS = NULL");
    ASSERT_EQ(ventas(), sinVentas);
    nuevaFactura(2);
    for (const char* c : {"TIPO_IVA", "TIPO_RE", "DESCUENTO", "DPP"})
        exec(QString("UPDATE CABECERAS_FACTURAS SET %1 = (SELECT %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = "
                     "'A' AND FACTURA = 1) WHERE SERIE_FACTURA = 'A' AND FACTURA = 2")
                 .arg(c));
    dm().TFacturas->refreshRecord();
    db::Dataset& L = *dm().TLineasFactura;
    db::Query q(conn(), "SELECT " + dm::ColumnasLineaDeAlbaran().join(", ") +
                            " FROM LINEAS_ALBARANES WHERE ALBARAN = 1 AND CODIGO_RECAMBIO NOT STARTING WITH 'cnn_' "
                            "ORDER BY ID");
    q.execute();
    while (q.next())
        DB_ASSERT_NO_THROW(dm::PonLineaDeAlbaran(
            L, 1, [&](const QString& c) { return q.value(int(dm::ColumnasLineaDeAlbaran().indexOf(c))); }));
    q.close();
    EXPECT_EQ(ventas(), vendido);

    // One text of the rows, one row a line: a difference shows as its row.
    auto filas = [&](const QString& sql, int factura) {
        QStringList out;
        db::Query r(conn(), sql);
        r.setParam("N", factura);
        r.execute();
        while (r.next()) {
            QStringList fila;
            for (int i = 0; i < int(r.columns().size()); ++i) fila << r.value(i).asString();
            out << fila.join('|');
        }
        r.close();
        return out.join('\n').toStdString();
    };
    const QString lineas = "SELECT " + dm::ColumnasLineaDeAlbaran().join(", ") +
                           ", TICKET FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = :N ORDER BY ID";
    const std::string convertidas = filas(lineas, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE FACTURA = 1"), 13 + 5) << "13 lines, 5 fee lines";
    EXPECT_EQ(convertidas, filas(lineas, 2));
    for (const char* c : {"BRUTO", "BASE_IMPONIBLE", "CUOTA_IVA", "LIQUIDO"}) {
        SCOPED_TRACE(c);
        EXPECT_DOUBLE_EQ(deFactura(c, 1), deFactura(c, 2));
    }
    EXPECT_EQ(filas("SELECT NEFECTO, IMPORTE, VENCIMIENTO FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND "
                    "NUMERO = :N ORDER BY NEFECTO",
                    1),
              filas("SELECT NEFECTO, IMPORTE, VENCIMIENTO FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND "
                    "NUMERO = :N ORDER BY NEFECTO",
                    2));
    EXPECT_EQ(filas("SELECT NEFECTO, LIQUIDO, VENCIMIENTO, ESTADO, REMESAR, NOMBRE FROM EFECTOS WHERE "
                    "SERIE_FACTURA = 'A' AND FACTURA = :N ORDER BY NEFECTO",
                    1),
              filas("SELECT NEFECTO, LIQUIDO, VENCIMIENTO, ESTADO, REMESAR, NOMBRE FROM EFECTOS WHERE "
                    "SERIE_FACTURA = 'A' AND FACTURA = :N ORDER BY NEFECTO",
                    2));
    EXPECT_EQ(vencimientos(1), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE FACTURADA AND FACTURA = 1"), 1);
}

TEST_F(ConversionsTest, RefusedConversionsWriteNothing) {
    exec("INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO, ACEPTADO) VALUES (1, 'C', 0, FALSE)");
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, BRUTO) VALUES (1, 'B', '01', 'C', 0)");
    exec(
        "INSERT INTO LINEAS_ALBARANES (ID, ALBARAN, CODIGO_RECAMBIO, UNIDADES, PRECIO, IMPORTE) VALUES (1, 1, 'A', 1, 10, 10)");
    struct Caso {
        const char* que;
        std::function<bool()> convierte;
        QString error;
    };
    dm().TPresupuestos->open();
    dm().TAlbVentas->open();
    const Caso casos[] = {
        {"a quote not accepted", [&] { return dm().Ventas().GeneraPedidoPresupuesto(); },
         "El presupuesto no está aprobado"},
        {"a note of a series without counter", [&] { return dm().Ventas().GeneraFacturaAlbaran(); },
         "No puedo obtener Número de Factura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        msgs->expect(ui::MessageKind::Error, c.error, ui::Result::Ok);
        EXPECT_FALSE(c.convierte());
        EXPECT_TRUE(sinTransaccion());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE FACTURADA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PRESUPUESTOS WHERE FACTURADO"), 0);

    // The note's own series, when it has a counter, numbers the invoice.
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'B', 40)");
    ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'B' AND FACTURA = 40"), 1);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = 'B' AND FACTURA = 40 AND REPARACION = -1"),
        1);
}

// Each case: the order's lines, the stock of A, what the note gets and
// whether the order is complete.
TEST_F(ConversionsTest, ServingTakesWhatTheStockAllows) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, PRECIO, SUSTITUTO) "
        "VALUES ('X', 'Viejo', TRUE, 30, 'F')");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, PRECIO) "
        "VALUES ('.', 'Texto', FALSE, 0)");
    struct Caso {
        const char* que;
        std::vector<LineaPedido> lineas;
        double stockA;
        bool agrupar;
        QString notas;  // "article:units" of the note's lines by ID, fee lines left out
        bool completo;
    };
    const Caso casos[] = {
        {"all in stock", {{"A", 2}, {"F", 1}}, 10, false, "A:2 F:1", true},
        {"5 asked, 3 in stock", {{"A", 5}}, 3, false, "A:3", false},
        {"nothing in stock: no note", {{"A", 5}}, 0, false, "", false},
        {"grouped", {{"A", 2}, {"A", 3}, {".", 1}, {".", 1}}, 10, true, "A:5 .:1 .:1", true},
        {"grouped by work reference",
         {{"A", 2, "PR:1"}, {"A", 3, "PR:2"}, {"A", 1, "PR:1"}},
         10,
         true,
         "A:3 A:3",
         true},
        {"not grouped", {{"A", 2}, {"A", 3}}, 10, false, "A:2 A:3", true},
        {"a substitute", {{"X", 2}}, 10, false, "X:0 F:2", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        exec("UPDATE ALMACENES SET STOCK = :S WHERE CODIGO_ARTICULO = 'A'", {{"S", c.stockA}});
        exec("UPDATE ALMACENES SET STOCK = 10 WHERE CODIGO_ARTICULO = 'F'");
        Parametros.AgruparArticulos = c.agrupar;
        pedido(c.lineas);
        const qint64 pedidoN = dm().TPedClientes->fieldByName("PEDIDO").asInt();
        const qint64 antes = count("SELECT COUNT(*) FROM CABECERAS_ALBARANES");
        EXPECT_EQ(dm().Ventas().GeneraAlbaranPedido(), !QString(c.notas).isEmpty());
        EXPECT_TRUE(sinTransaccion());
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), antes + (QString(c.notas).isEmpty() ? 0 : 1));
        QStringList notas;
        db::Query q(conn(),
                    "SELECT CODIGO_RECAMBIO, UNIDADES FROM LINEAS_ALBARANES WHERE PEDIDO = :P "
                    "AND CODIGO_RECAMBIO NOT STARTING WITH 'cnn_' ORDER BY ID");
        q.setParam("P", pedidoN);
        q.execute();
        while (q.next()) notas << QString("%1:%2").arg(q.value(0).asString().trimmed()).arg(q.value(1).asDouble());
        EXPECT_EQ(notas.join(" "), c.notas);
        EXPECT_EQ(dm().TPedClientes->fieldByName("COMPLETO").asBool(), c.completo);
        // Every unit delivered is served on the order, and left the note's warehouse.
        EXPECT_DOUBLE_EQ(
            num("SELECT COALESCE(SUM(UNIDADES_SERVIDAS), 0) FROM LINEAS_PEDIDOS WHERE PEDIDO = :P", {{"P", pedidoN}}),
            num("SELECT COALESCE(SUM(UNIDADES), 0) FROM LINEAS_ALBARANES WHERE PEDIDO = :P "
                "AND CODIGO_RECAMBIO NOT STARTING WITH 'cnn_'",
                {{"P", pedidoN}}));
    }
    // The substitute's line: its own description and price.
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'F' AND UNIDADES = 2 "
                     "AND PEDIDO = 7")
                  .asString(),
              "Frigorífico");
    EXPECT_DOUBLE_EQ(stock("F"), 8);

    // The stock arrives: serving again sends the 2 units left of "5 asked, 3 in stock".
    exec("UPDATE ALMACENES SET STOCK = 10 WHERE CODIGO_ARTICULO = 'A'");
    ASSERT_TRUE(dm().TPedClientes->locate("PEDIDO", {2}));
    ASSERT_TRUE(dm().Ventas().GeneraAlbaranPedido());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE PEDIDO = 2 AND UNIDADES = 2"), 1);
    EXPECT_TRUE(dm().TPedClientes->fieldByName("COMPLETO").asBool());
    EXPECT_DOUBLE_EQ(stock("A"), 8);
    // Deleting that note gives its units back where it took them from.
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    ASSERT_TRUE(A.locate("ALBARAN", {db::Value(count("SELECT MAX(ALBARAN) FROM CABECERAS_ALBARANES"))}));
    DB_ASSERT_NO_THROW(A.deleteRecord());
    EXPECT_DOUBLE_EQ(stock("A"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = 2"), 3);
}

// Serving an order that holds an article and its substitute as two lines:
// the substitute sent for the replaced article's line serves that line,
// and what the stock left for the substitute's own line waits on it.
TEST_F(ConversionsTest, TheSubstituteSentForAReplacedArticleServesItsLine) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, PRECIO, SUSTITUTO) "
        "VALUES ('X', 'Viejo', TRUE, 30, 'F')");
    exec("UPDATE ALMACENES SET STOCK = 2 WHERE CODIGO_ARTICULO = 'F'");
    pedido({{"X", 2}, {"F", 3}});
    const qint64 numero = dm().TPedClientes->fieldByName("PEDIDO").asInt();
    ASSERT_TRUE(dm().Ventas().GeneraAlbaranPedido());
    auto servidas = [&](const char* a) {
        return num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = :P AND CODIGO_RECAMBIO = :C",
                   {{"P", numero}, {"C", a}});
    };
    EXPECT_DOUBLE_EQ(servidas("X"), 2);
    EXPECT_DOUBLE_EQ(servidas("F"), 0);
    EXPECT_DOUBLE_EQ(stock("F"), 0);
    EXPECT_FALSE(dm().TPedClientes->fieldByName("COMPLETO").asBool());

    // The stock arrives: the substitute's own line is served now.
    exec("UPDATE ALMACENES SET STOCK = 10 WHERE CODIGO_ARTICULO = 'F'");
    ASSERT_TRUE(dm().Ventas().GeneraAlbaranPedido());
    EXPECT_DOUBLE_EQ(servidas("X"), 2);
    EXPECT_DOUBLE_EQ(servidas("F"), 3);
    EXPECT_TRUE(dm().TPedClientes->fieldByName("COMPLETO").asBool());
    EXPECT_TRUE(sinTransaccion());
}

// A line that cannot be written stops the conversion: nothing of it stays,
// the source is not marked, stock, reservations and sales as they were.
TEST_F(ConversionsTest, AFailurePartWayLeavesNothing) {
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, PRECIO) VALUES ('B', FALSE, 5)");
    struct Caso {
        const char* que;
        QString tablaLineas;  // refuses a line of B
        std::function<void()> prepara;
        std::function<bool()> convierte;
        QString escrito;   // SQL: how many rows the conversion made
        QString marcado;   // SQL: the source marked converted
        QString contador;  // SQL: the counter of the number it took, which stays used
    };
    const Caso casos[] = {
        {"an order served", "LINEAS_ALBARANES",
         [&] {
             pedido({{"A", 2}, {"B", 1}});
         },
         [&] { return dm().Ventas().GeneraAlbaranPedido(); },
         "SELECT (SELECT COUNT(*) FROM CABECERAS_ALBARANES) + (SELECT COUNT(*) FROM LINEAS_ALBARANES) FROM RDB$DATABASE",
         "SELECT COUNT(*) FROM CABECERAS_PEDIDOS WHERE COMPLETO",
         "SELECT COALESCE(MAX(SIGUIENTE), 0) FROM CONTADORES WHERE DOCUMENTO = 'ALBARAN VENTAS'"},
        {"a note invoiced", "LINEAS_FACTURAS",
         [&] {
             exec(
                 "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, BRUTO) "
                 "VALUES (1, 'A', '01', 'C', 0)");
             exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES, PRECIO) VALUES (1, 'A', 2, 10)");
             exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES, PRECIO) VALUES (1, 'B', 1, 5)");
             dm().TAlbVentas->open();
         },
         [&] { return dm().Ventas().GeneraFacturaAlbaran(); },
         "SELECT (SELECT COUNT(*) FROM CABECERAS_FACTURAS) + (SELECT COUNT(*) FROM LINEAS_FACTURAS) FROM RDB$DATABASE",
         "SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE FACTURADA",
         "SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'A'"},
        {"a quote made an order", "LINEAS_PEDIDOS",
         [&] {
             exec("INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO, ACEPTADO) VALUES (1, 'C', 0, TRUE)");
             dm().TPresupuestos->open();
             dm().TLineasPresupuestos->open();
             linea(*dm().TLineasPresupuestos, "A", 2, 10);
             linea(*dm().TLineasPresupuestos, "B", 1, 5);
         },
         [&] { return dm().Ventas().GeneraPedidoPresupuesto(); },
         "SELECT (SELECT COUNT(*) FROM CABECERAS_PEDIDOS) + (SELECT COUNT(*) FROM LINEAS_PEDIDOS) FROM RDB$DATABASE",
         "SELECT COUNT(*) FROM CABECERAS_PRESUPUESTOS WHERE FACTURADO",
         "SELECT COALESCE(MAX(SIGUIENTE), 0) FROM CONTADORES WHERE DOCUMENTO = 'PEDIDO VENTAS'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        c.prepara();
        const qint64 escritos = count(c.escrito), siguiente = count(c.contador);
        const double stockA = stock("A"), reservadasA = reservadas("A"), ventasA = ventas("A");
        exec(QString("ALTER TABLE %1 ADD CONSTRAINT CHK_PRUEBA CHECK (CODIGO_RECAMBIO <> 'B')").arg(c.tablaLineas));
        EXPECT_THROW(c.convierte(), db::Error);
        EXPECT_TRUE(sinTransaccion());
        EXPECT_EQ(count(c.escrito), escritos);
        EXPECT_EQ(count(c.marcado), 0);
        EXPECT_GT(count(c.contador), siguiente);
        EXPECT_DOUBLE_EQ(stock("A"), stockA);
        EXPECT_DOUBLE_EQ(reservadas("A"), reservadasA);
        EXPECT_DOUBLE_EQ(ventas("A"), ventasA);
        EXPECT_DOUBLE_EQ(servidas("A"), 0);
        for (db::Dataset* d : {static_cast<db::Dataset*>(dm().TAlbVentas), static_cast<db::Dataset*>(dm().TFacturas),
                               static_cast<db::Dataset*>(dm().TPedClientes)})
            EXPECT_FALSE(d->isEditing());
        exec(QString("ALTER TABLE %1 DROP CONSTRAINT CHK_PRUEBA").arg(c.tablaLineas));
    }
}

// Another workstation serves the order and holds its change open; this one
// serves meanwhile, waits for it, and finds nothing left to serve. Then two
// data modules in turn, the second one showing the order and the note as
// they were: it serves nothing and its invoicing is refused.
TEST_F(ConversionsTest, TwoWorkstationsServingOneOrderServeItOnce) {
    pedido({{"A", 4}});
    test::PuestoQueRetiene otro(
        params(), dm().DatabaseMAESTROS.attachmentId(), [](db::Connection& c, db::Transaction& t) {
            db::Query::scalar(c, "SELECT PEDIDO FROM CABECERAS_PEDIDOS WHERE PEDIDO = 1 WITH LOCK", {}, &t);
            db::Query::exec(c, "UPDATE LINEAS_PEDIDOS SET UNIDADES_SERVIDAS = 4 WHERE PEDIDO = 1", {}, &t);
        });
    bool servido = true;
    DB_ASSERT_NO_THROW(servido = dm().Ventas().GeneraAlbaranPedido());
    ASSERT_TRUE(otro.termina());
    EXPECT_FALSE(servido);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 0);
    EXPECT_DOUBLE_EQ(stock("A"), 10);

    // Two data modules in turn, the second still showing the order unserved.
    exec("UPDATE LINEAS_PEDIDOS SET UNIDADES_SERVIDAS = 0");
    auto segundo = otroPuesto();
    segundo->TPedClientes->open();
    segundo->TLinPedClientes->open();
    ASSERT_TRUE(segundo->TPedClientes->locate("PEDIDO", {1}));
    dm().TPedClientes->refresh();
    ASSERT_TRUE(dm().TPedClientes->locate("PEDIDO", {1}));
    ASSERT_TRUE(dm().Ventas().GeneraAlbaranPedido());
    EXPECT_FALSE(segundo->Ventas().GeneraAlbaranPedido());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_DOUBLE_EQ(servidas("A"), 4);

    // The note invoiced here; the other workstation, still showing it not
    // invoiced, is refused.
    segundo->TAlbVentas->open();
    ASSERT_TRUE(segundo->TAlbVentas->locate("ALBARAN", {1}));
    EXPECT_FALSE(segundo->TAlbVentas->fieldByName("FACTURADA").asBool());
    dm().TAlbVentas->open();
    ASSERT_TRUE(dm().TAlbVentas->locate("ALBARAN", {1}));
    ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
    msgs->expect(ui::MessageKind::Error, "El albarán ya está facturado", ui::Result::Ok);
    EXPECT_FALSE(segundo->Ventas().GeneraFacturaAlbaran());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);
    EXPECT_DOUBLE_EQ(ventas("A"), 4);
    EXPECT_TRUE(segundo->TAlbVentas->fieldByName("FACTURADA").asBool());
}

// Another workstation invoicing the same note holds it locked: this one
// waits for it, finds the note invoiced and takes no number; a note on
// screen as not invoiced is refused as well, and shown as it is now.
TEST_F(ConversionsTest, ANoteBeingInvoicedElsewhereIsWaitedForAndRefused) {
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, BRUTO) VALUES (1, 'A', '01', 'C', 0)");
    exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES, PRECIO) VALUES (1, 'A', 2, 10)");
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    ASSERT_TRUE(A.locate("ALBARAN", {1}));
    test::PuestoQueRetiene otro(
        params(), dm().DatabaseMAESTROS.attachmentId(), [](db::Connection& c, db::Transaction& t) {
            db::Query::scalar(c, "SELECT ALBARAN FROM CABECERAS_ALBARANES WHERE ALBARAN = 1 WITH LOCK", {}, &t);
            db::Query::exec(c, "UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = 70 WHERE ALBARAN = 1", {},
                            &t);
        });
    msgs->expect(ui::MessageKind::Error, "El albarán ya está facturado", ui::Result::Ok);
    bool hecha = true;
    DB_ASSERT_NO_THROW(hecha = dm().Ventas().GeneraFacturaAlbaran());
    ASSERT_TRUE(otro.termina());
    EXPECT_FALSE(hecha);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
    EXPECT_EQ(count("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'A'"), 1);
    EXPECT_DOUBLE_EQ(ventas("A"), 0);
    EXPECT_EQ(msgs->pending(), 0);
}

// The note's invoice takes a number whose bills a remittance still holds
// (an invoice of that number was deleted with its bill remitted): its
// instalments and bills go through their rows' rules, the remitted bill
// following its instalment and its remittance's total; a customer with no
// card is offered one, as when the invoice is typed.
TEST_F(ConversionsTest, ANoteInvoicedOverARemittedBillGoesThroughTheRowsRules) {
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, RAZON_SOCIAL, FORMA_PAGO, PLAZO1, "
        "PLAZO2, PLAZO3, BRUTO) VALUES (1, 'A', '01', 'SIN FICHA', 'Sin Ficha SL', 'RECIBO', 30, 60, 90, 0)");
    exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES, PRECIO) VALUES (1, 'A', 10, 10)");
    exec("INSERT INTO REMESAS (REMESA, T_REMESA, GASTOS_REMESA, GASTOS_DEVOLUCION) VALUES ('R1', 50, 0, 0)");
    exec(
        "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, LIQUIDO, ESTADO, REMESA) "
        "VALUES (GEN_ID(EFECTOS_ID_GEN, 1), 'A', 1, 1, 50, '5', 'R1')");
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    ASSERT_TRUE(A.locate("ALBARAN", {1}));
    msgs->expect(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Cancel);
    DB_ASSERT_NO_THROW(ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran()));
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(msgs->pending(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'SIN FICHA'"), 0);
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 100);
    EXPECT_EQ(vencimientos(), 3);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND NUMERO = 1"),
                     deFactura("LIQUIDO"));
    // One bill per instalment, of its amount and date; the remitted one kept
    // in its remittance, the new ones pending.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS E JOIN FACTURAS_CLIENTES_VENCIMIENTOS V ON V.SERIE = "
                    "E.SERIE_FACTURA AND V.NUMERO = E.FACTURA AND V.NEFECTO = E.NEFECTO WHERE E.LIQUIDO = V.IMPORTE "
                    "AND E.VENCIMIENTO = V.VENCIMIENTO"),
              3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 3);
    EXPECT_EQ(scalar("SELECT ESTADO || REMESA FROM EFECTOS WHERE NEFECTO = 1").asString(), "5R1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE NEFECTO > 1 AND ESTADO = '1' AND REMESA IS NULL"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), num("SELECT LIQUIDO FROM EFECTOS WHERE NEFECTO = 1"));
    EXPECT_TRUE(A["FACTURADA"].asBool());
    EXPECT_EQ(A["FACTURA"].asInt(), 1);
}
