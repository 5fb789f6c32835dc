// Quotes, delivery notes, customer orders and carrier notes: their numbers
// and defaults, no header stored without a number, a header's deletion
// with its lines, the served units of an order, the substitute article,
// the quote's reservations and the customer card of a new order.

#include "sales_fixture.h"

#include "common/parameters.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

using test::SalesTest;

namespace {

struct Cabecera {
    const char* nombre;
    std::function<db::Dataset&(TDM&)> cabecera;
    std::function<db::Dataset&(TDM&)> lineas;
    QString campo;  // its number
    QString contador;
    QString tabla;
    QString error;       // no number
    QString incidencia;  // document code of its deletion, empty when none
};

std::vector<Cabecera> cabeceras() {
    return {
        {"quote", [](TDM& d) -> db::Dataset& { return *d.TPresupuestos; },
         [](TDM& d) -> db::Dataset& { return *d.TLineasPresupuestos; }, "NUMERO", "PRESUPUESTO VENTAS",
         "CABECERAS_PRESUPUESTOS", "No puedo obtener Número de Presupuesto", "PR 7 BORRADO PRESUPUESTO DE VENTAS"},
        {"delivery_note", [](TDM& d) -> db::Dataset& { return *d.TAlbVentas; },
         [](TDM& d) -> db::Dataset& { return *d.TLinAlbVentas; }, "ALBARAN", "ALBARAN VENTAS", "CABECERAS_ALBARANES",
         "No puedo obtener Número de Albarán", "AV 7 BORRADO ALBARAN DE VENTAS"},
        {"customer_order", [](TDM& d) -> db::Dataset& { return *d.TPedClientes; },
         [](TDM& d) -> db::Dataset& { return *d.TLinPedClientes; }, "PEDIDO", "PEDIDO VENTAS", "CABECERAS_PEDIDOS",
         "No puedo obtener Número de Pedido", "PV 7 BORRADO PEDIDO DE VENTAS"},
        {"carrier_note", [](TDM& d) -> db::Dataset& { return *d.TAlbSalida; },
         [](TDM& d) -> db::Dataset& { return *d.TLinAlbSalida; }, "NUMERO", "ALBARAN AGENCIA", "ALBARANES_SALIDA",
         "No puedo obtener Número de Albarán de Agencia", ""},
    };
}

class HeadersTest : public SalesTest, public ::testing::WithParamInterface<int> {
protected:
    Cabecera c() const { return cabeceras()[size_t(GetParam())]; }
};

}  // namespace

TEST_P(HeadersTest, ANewHeaderTakesTheNextNumberOfItsCounter) {
    const Cabecera k = c();
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES (:D, 7)", {{"D", k.contador}});
    Parametros.PlazoPresupuestosVenta = 15;
    Parametros.TipoREFactura = "2";
    Parametros.CuentaFactura = "700";
    Parametros.DescuentoFactura = 5;
    db::Dataset& h = k.cabecera(dm());
    h.open();
    h.append();
    EXPECT_EQ(h[k.campo].asInt(), 7);
    EXPECT_EQ(h["FECHA"].asDate(), QDate::currentDate());
    const QString nombre = k.nombre;
    if (nombre == "quote") {
        EXPECT_EQ(h["VALIDEZ"].asDate(), QDate::currentDate().addDays(15));
        EXPECT_EQ(h["TIPO_IVA"].asString(), "1");
        EXPECT_EQ(h["TIPO_RE"].asString(), "2");
    }
    if (nombre == "delivery_note") {
        EXPECT_EQ(h["ALMACEN"].asString(), "01");
        EXPECT_EQ(h["GRUPO_DE_VENTAS"].asString(), "700");
        EXPECT_EQ(h["FORMA_PAGO"].asString(), "RECIBO");
        EXPECT_DOUBLE_EQ(h["DESCUENTO"].asDouble(), 5);
    }
    if (nombre == "carrier_note") EXPECT_EQ(h["CERRADO"].asString(), "N");
    else EXPECT_EQ(h["SERIE_FACTURA"].asString(), "A");
    if (h.findField("NOMBRE")) h["NOMBRE"].setAsString("C");
    DB_ASSERT_NO_THROW(h.post());
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = 7").arg(k.tabla, k.campo)), 1);
    h.append();
    EXPECT_EQ(h[k.campo].asInt(), 8);
    EXPECT_EQ(msgs->count(), 0);
}

// The counter gives no number: the error is shown, the other defaults are
// set, and the header is refused when saved, still without a number.
TEST_P(HeadersTest, WithoutANumberTheHeaderIsNotStored) {
    const Cabecera k = c();
    exec(
        "CREATE OR ALTER PROCEDURE GET_NUMERO_DOCUMENTO (NOMBRE_DOCUMENTO TYPE OF NOMBRE_CORTO_DMN) "
        "RETURNS (NUMERO INTEGER, RESULTADO BOOLEAN, CREADO BOOLEAN) AS "
        "BEGIN NUMERO = NULL; RESULTADO = FALSE; CREADO = FALSE; END");
    db::Dataset& h = k.cabecera(dm());
    h.open();
    msgs->expect(ui::MessageKind::Error, k.error, ui::Result::Ok);
    h.append();
    EXPECT_TRUE(h[k.campo].isNull());
    if (QString(k.nombre) != "carrier_note") {
        EXPECT_EQ(h["SERIE_FACTURA"].asString(), "A");
    }
    if (h.findField("NOMBRE")) h["NOMBRE"].setAsString("C");
    QString error;
    try {
        h.post();
    } catch (const db::Error& e) {
        error = e.message();
    }
    EXPECT_EQ(error, k.error);
    EXPECT_TRUE(h.isEditing());
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(k.tabla)), 0);
    EXPECT_EQ(msgs->pending(), 0);
}

// Deleting a header deletes its lines through their rules (stock,
// reservations, served units and totals given back) and records one
// incident, all in one change.
TEST_P(HeadersTest, DeletingAHeaderTakesItsLinesWithItAndRecordsOneIncident) {
    const Cabecera k = c();
    QStringList incidencias;
    dm().Hooks.RegistraIncidencia = [&](const QString& doc, int num, const QString& texto, bool) {
        incidencias << QString("%1 %2 %3").arg(doc).arg(num).arg(texto);
    };
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES (:D, 7)", {{"D", k.contador}});
    db::Dataset& h = k.cabecera(dm());
    db::Dataset& l = k.lineas(dm());
    h.open();
    h.append();
    if (h.findField("NOMBRE")) h["NOMBRE"].setAsString("C");
    h.post();
    l.open();
    const bool carrier = QString(k.nombre) == "carrier_note";
    for (int i = 0; i < 3; ++i) {
        l.append();
        if (carrier) {
            l["BULTOS"].setAsInt(1);
        } else {
            l["CODIGO_RECAMBIO"].setAsString(i == 2 ? "F" : "A");
            l["UNIDADES"].setAsDouble(2);
            l["PRECIO"].setAsMoney(10);
        }
        DB_ASSERT_NO_THROW(l.post());
    }
    DB_ASSERT_NO_THROW(h.deleteRecord());
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(k.tabla)), 0);
    EXPECT_EQ(l.recordCount(), 0);
    for (const char* t : {"LINEAS_PRESUPUESTOS", "LINEAS_ALBARANES", "LINEAS_PEDIDOS", "LINEAS_ALBARANES_SAL"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(t)), 0) << t;
    EXPECT_DOUBLE_EQ(stock("A"), 10);
    EXPECT_DOUBLE_EQ(stock("F"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(COALESCE(UNIDADES_RESERVADAS, 0)) FROM ARTICULOS"), 0);
    EXPECT_EQ(incidencias, k.incidencia.isEmpty() ? QStringList() : QStringList{k.incidencia});
    EXPECT_TRUE(sinTransaccion());
}

INSTANTIATE_TEST_SUITE_P(Cabeceras, HeadersTest, ::testing::Range(0, int(cabeceras().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(cabeceras()[size_t(i.param)].nombre);
                         });

// A quote's lines keep their units reserved; marking it converted releases
// them, and deleting a converted quote releases nothing twice.
TEST_F(SalesTest, AQuoteReservesItsLinesUntilItIsConverted) {
    exec("INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO) VALUES (1, 'C', 0)");
    db::Dataset& P = *dm().TPresupuestos;
    db::Dataset& l = *dm().TLineasPresupuestos;
    P.open();
    l.open();
    auto reservadas = [&](const char* a) {
        return num("SELECT COALESCE(UNIDADES_RESERVADAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", a}});
    };
    linea(l, "A", 4, 10);
    EXPECT_DOUBLE_EQ(reservadas("A"), 4);
    l.edit();
    l["UNIDADES"].setAsDouble(6);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(reservadas("A"), 6);
    linea(l, "F", 2, 20);  // the article's units, not its fee line's
    EXPECT_DOUBLE_EQ(reservadas("F"), 2);
    ASSERT_TRUE(l.locate("CODIGO_RECAMBIO", {QString("A")}));
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(reservadas("A"), 0);

    P.edit();
    P["FACTURADO"].setAsBool(true);
    DB_ASSERT_NO_THROW(P.post());
    EXPECT_DOUBLE_EQ(reservadas("F"), 0);
    P.edit();
    P["FACTURADO"].setAsBool(false);
    DB_ASSERT_NO_THROW(P.post());
    EXPECT_DOUBLE_EQ(reservadas("F"), 2);
    P.edit();
    P["FACTURADO"].setAsBool(true);
    DB_ASSERT_NO_THROW(P.post());
    DB_ASSERT_NO_THROW(P.deleteRecord());
    EXPECT_DOUBLE_EQ(reservadas("F"), 0);
    EXPECT_TRUE(sinTransaccion());
}

// A delivery line served from an order counts on the order's line of the
// same article and work reference (an empty one only on an empty one).
TEST_F(SalesTest, ADeliveryLineServesItsOrderLine) {
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (15, 'C')");
    exec(
        "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, OT, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) "
        "VALUES (1, 15, 'R1', 'A', 5, 0)");
    exec(
        "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, OT, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) "
        "VALUES (2, 15, NULL, 'A', 5, 0)");
    exec("UPDATE ARTICULOS SET UNIDADES_RESERVADAS = 10 WHERE CODIGO_ARTICULO = 'A'");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, NOMBRE, BRUTO) VALUES (1, '01', 'C', 0)");
    dm().TAlbVentas->open();
    db::Dataset& l = *dm().TLinAlbVentas;
    l.open();
    auto servidas = [&](int id) {
        return num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE ID = :I", {{"I", id}});
    };
    auto reservadas = [&] { return num("SELECT UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'"); };
    struct Paso {
        const char* que;
        std::function<void()> hace;
        double servidas1, servidas2, reservadas, stock;
    };
    const Paso pasos[] = {
        {"a line of 2 without reference",
         [&] {
             l.append();
             l["CODIGO_RECAMBIO"].setAsString("A");
             l["UNIDADES"].setAsDouble(2);
             l["PRECIO"].setAsMoney(10);
             l["PEDIDO"].setAsInt(15);
             l.post();
         },
         0, 2, 8, 8},
        {"its units to 5",
         [&] {
             l.edit();
             l["UNIDADES"].setAsDouble(5);
             l.post();
         },
         0, 5, 5, 5},
        {"its reference to R1",
         [&] {
             l.edit();
             l["OT"].setAsString("R1");
             l.post();
         },
         5, 0, 5, 5},
        {"deleted", [&] { l.deleteRecord(); }, 0, 0, 10, 10},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        DB_ASSERT_NO_THROW(p.hace());
        EXPECT_DOUBLE_EQ(servidas(1), p.servidas1);
        EXPECT_DOUBLE_EQ(servidas(2), p.servidas2);
        EXPECT_DOUBLE_EQ(reservadas(), p.reservadas);
        EXPECT_DOUBLE_EQ(stock("A"), p.stock);
    }
}

namespace {

// Article X, replaced by F; customer order 15 with lines of X (ID 1) and
// of F (ID 2) as asked; delivery note 1 of customer C open on screen.
class SubstituteTest : public SalesTest {
protected:
    db::Dataset& notaConPedido(std::initializer_list<double> unidades) {
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, PRECIO, SUSTITUTO) "
            "VALUES ('X', 'Viejo', TRUE, 30, 'F')");
        exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (15, 'C')");
        int id = 0;
        for (double u : unidades) {
            ++id;
            exec(
                "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) "
                "VALUES (:I, 15, :C, :U, 0)",
                {{"I", id}, {"C", QString(id == 1 ? "X" : "F")}, {"U", u}});
        }
        exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, NOMBRE, BRUTO) VALUES (1, '01', 'C', 0)");
        dm().TAlbVentas->open();
        db::Dataset& l = *dm().TLinAlbVentas;
        l.open();
        return l;
    }
    // A note line of 2 units of X typed with order 15.
    void lineaDeX(db::Dataset& l) {
        l.append();
        l["CODIGO_RECAMBIO"].setAsString("X");
        l["DESCRIPCION"].setAsString("Viejo");
        l["UNIDADES"].setAsDouble(2);
        l["PRECIO"].setAsMoney(30);
        l["PEDIDO"].setAsInt(15);
        l.post();
    }
};

}  // namespace

// A line of an article replaced by another: the line keeps 0 units and no
// amount, the substitute's line takes its units at the customer's price,
// and the header's gross stays the sum of its lines whatever is done to
// the replaced line afterwards.
TEST_F(SubstituteTest, ASubstituteTakesTheUnitsOfTheReplacedArticle) {
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'X', 10)");
    exec("UPDATE ARTICULOS SET PRECIO_DISTRIBUIDOR = 15 WHERE CODIGO_ARTICULO = 'F'");
    exec("UPDATE CLIENTES SET DISTRIBUIDOR = TRUE WHERE NOMBRE = 'C'");
    db::Dataset& l = notaConPedido({3});
    DB_ASSERT_NO_THROW(lineaDeX(l));

    auto bruto = [&] { return num("SELECT BRUTO FROM CABECERAS_ALBARANES"); };
    auto lineas = [&] { return num("SELECT SUM(IMPORTE) FROM LINEAS_ALBARANES"); };
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES + IMPORTE + BRUTO FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'X'"), 0);
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'F'").asString(), "Frigorífico");
    EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'F'"), 15);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'F'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE CODIGO_RECAMBIO = 'cnn_F'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES"), 3);
    EXPECT_DOUBLE_EQ(bruto(), 31);  // 2 x 15 and the fee
    EXPECT_DOUBLE_EQ(stock("F"), 8);
    EXPECT_DOUBLE_EQ(stock("X"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE ID = 1"), 2);
    // The lines show it, on the replaced line.
    EXPECT_EQ(l.recordCount(), 3);
    EXPECT_EQ(l["CODIGO_RECAMBIO"].asString(), "X");
    EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 0);

    // The replaced line edited and deleted: the gross stays its lines'.
    l.edit();
    l["DESCRIPCION"].setAsString("Viejo modelo");
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(bruto(), lineas());
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(bruto(), 31);
    EXPECT_DOUBLE_EQ(bruto(), lineas());
    // The substitute's line deleted: stock, fee and served units back.
    ASSERT_TRUE(l.locate("CODIGO_RECAMBIO", {QString("F")}));
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(bruto(), 0);
    EXPECT_DOUBLE_EQ(stock("F"), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE ID = 1"), 0);
    EXPECT_TRUE(sinTransaccion());
}

// An order holding an article and its substitute as two lines: a delivery
// line typed with the replaced article serves that article's line, not the
// substitute's own, and takes its units back from it when it goes.
TEST_F(SubstituteTest, TheReplacedArticlesLineIsServedBesideItsSubstitutesOwn) {
    db::Dataset& l = notaConPedido({3, 4});
    auto servidas = [&](int id) {
        return num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE ID = :I", {{"I", id}});
    };
    DB_ASSERT_NO_THROW(lineaDeX(l));
    EXPECT_DOUBLE_EQ(servidas(1), 2);
    EXPECT_DOUBLE_EQ(servidas(2), 0);
    EXPECT_DOUBLE_EQ(stock("F"), 8);

    ASSERT_TRUE(l.locate("CODIGO_RECAMBIO", {QString("F")}));
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(servidas(1), 0);
    EXPECT_DOUBLE_EQ(servidas(2), 0);
    EXPECT_DOUBLE_EQ(stock("F"), 10);
    EXPECT_TRUE(sinTransaccion());
}

// A new order of a customer not on file tells the user and makes the card
// from the order (its notes stay the order's), and keeps a new postcode,
// all with the order.
TEST_F(SalesTest, ANewOrderMakesTheCustomerCardItNames) {
    const QString aviso = "Se va ha crear una ficha para este cliente";
    db::Dataset& P = *dm().TPedClientes;
    P.open();
    for (const char* nombre : {"NUEVO1", "NUEVO2"}) {
        SCOPED_TRACE(nombre);
        P.append();
        P["NOMBRE"].setAsString(nombre);
        P["DISTRITO"].setAsString("42001");
        P["CIUDAD"].setAsString("Soria");
        P["NOTAS"].setAsString("Del pedido");
        msgs->expect(ui::MessageKind::Information, aviso, ui::Result::Ok);
        DB_ASSERT_NO_THROW(P.post());
        EXPECT_EQ(msgs->pending(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N AND CIUDAD = 'Soria' AND NOTAS IS NULL",
                        {{"N", nombre}}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_PEDIDOS WHERE NOMBRE = :N", {{"N", nombre}}), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '42001' AND CIUDAD = 'Soria'"), 1);
    // Saved again, it asks nothing.
    P.edit();
    P["NOTAS"].setAsString("Urgente");
    DB_ASSERT_NO_THROW(P.post());
    EXPECT_EQ(msgs->pending(), 0);
    EXPECT_TRUE(sinTransaccion());
}

TEST_F(SalesTest, ARepairShippingNoteIsSavedWithoutItsRemark) {
    db::Dataset& A = *dm().TAlbEnvio;
    A.open();
    A.append();
    A["NUMERO"].setAsInt(1);
    DB_ASSERT_NO_THROW(A.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_ENVIO WHERE OBSERVACIONES = ''"), 1);
}
