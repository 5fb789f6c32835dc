// The document-line families: every line dataset runs the same table of
// operations, and after each one its stock, accumulators, reservations and
// header totals are what the lines stored say; a failure part way leaves
// nothing of the change.

#include "lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_families.h"

#include <functional>
#include <tuple>
#include <vector>

using test::LinesTest;

namespace {

class FamiliesTest : public LinesTest {
public:
    // The preparations in miembros() and the helper abreFactura are not members of the fixture, so
    // they reach its exec() through this public wrapper.
    void execSql(const QString& sql) { exec(sql); }
};

using Medidas = std::vector<double>;

// One line dataset of the table: its document, how a line of `unidades` of
// an article is typed in, what is measured and what it should read with
// `a` units of A and `b` units of B stored in the document.
struct Miembro {
    // Also becomes the name of the test, so it must be unique and made only of letters and digits.
    const char* nombre;
    // Stores the header the lines hang from and opens it. It runs once, before any step.
    std::function<void(FamiliesTest&, TDM&)> prepara;
    // The lambdas spell out their db::Dataset& return type; without it they would try to return
    // the dataset by value.
    std::function<db::Dataset&(TDM&)> lineas;
    // Only fills in fields: the caller must have put the dataset in insert or edit beforehand, and
    // posts or cancels afterwards.
    std::function<void(db::Dataset&, const QString& articulo, double unidades)> pon;
    QStringList medidas;  // SQL of one value each
    // Values in the order of medidas, at least as many as there are queries, because the test
    // pairs them by index. They are absolute figures, so they include the 10 units of stock each
    // article starts with.
    std::function<Medidas(double a, double b)> espera;
    // Left empty when cancelling a line asks nothing.
    QString preguntaCancelar = {};
};

// The two prices differ so that changing a line from A to B moves the money totals even when the
// units stay the same.
double precio(const QString& art) { return art == "A" ? 10 : 20; }

void articuloUnidades(db::Dataset& l, const QString& art, double u) {
    l["CODIGO_RECAMBIO"].setAsString(art);
    l["UNIDADES"].setAsDouble(u);
    l["PRECIO"].setAsMoney(precio(art));
}

const QString kStockA01 = "SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'A'";
const QString kStockB01 = "SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'B'";
QString deArticulo(const char* columna, const char* art) {
    return QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = '%2'").arg(columna, art);
}

// Builds the table anew on every call, so the data module is passed to the lambdas instead of
// being captured: none exists yet when the tests are being named.
std::vector<Miembro> miembros() {
    return {
        {"TLineasFactura",
         [](FamiliesTest& t, TDM& d) {
             // A sale from warehouse 01. With 4 units of A stored, stock falls to 6, the article's
             // sales rise to 4 units and 40 in money, and the invoice's gross total is 40.
             t.execSql(
                 "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, BRUTO) VALUES ('A', 1, '01', 0)");
             d.TFacturas->open();
             d.TFacturas->locate("SERIE_FACTURA;FACTURA", {QString("A"), 1});
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasFactura; },
         articuloUnidades,
         {kStockA01, kStockB01, deArticulo("VENTAS_UNIDADES", "A"), deArticulo("VENTAS_UNIDADES", "B"),
          deArticulo("VENTAS_PESETAS", "A"), "SELECT BRUTO FROM CABECERAS_FACTURAS"},
         [](double a, double b) { return Medidas{10 - a, 10 - b, a, b, 10 * a, 10 * a + 20 * b}; }},
        {"TLinPedClientes",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (1, 'C')");
             d.TPedClientes->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLinPedClientes; },
         articuloUnidades,
         {deArticulo("UNIDADES_RESERVADAS", "A"), deArticulo("UNIDADES_RESERVADAS", "B")},
         [](double a, double b) {
             // An order from a customer only reserves: its lines are measured by the units
             // reserved and by nothing else.
             return Medidas{a, b};
         }},
        {"TLinAlbSalida",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO ALBARANES_SALIDA (NUMERO, BULTOS, KILOS) VALUES (1, 0, 0)");
             d.TAlbSalida->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLinAlbSalida; },
         [](db::Dataset& l, const QString& art, double u) {
             // These lines carry no article, so A and B differ only in weight. Going from 6 of A
             // to 6 of B leaves 6 parcels but brings the weight from 15 down to 6.
             l["BULTOS"].setAsInt(qint64(u));
             l["KILOS"].setAsDouble(u * (art == "A" ? 2.5 : 1));
         },
         {"SELECT BULTOS FROM ALBARANES_SALIDA", "SELECT KILOS FROM ALBARANES_SALIDA"},
         [](double a, double b) {
             return Medidas{a + b, 2.5 * a + b};
         }},
        {"TLineasFacProv",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, BRUTO, GASTOS) VALUES ('A', 1, 0, 0)");
             d.TFacProv->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasFacProv; },
         [](db::Dataset& l, const QString& art, double u) {
             articuloUnidades(l, art, u);
             // The VAT type decides which header total the line adds to. Changing 6 units of A
             // into 6 of B must take 60 out of BRUTO and put 120 into GASTOS, while both kinds
             // count towards the article's entries.
             l["TIPO_IVA"].setAsString(art == "A" ? "1" : "0");  // B is an expense
         },
         {"SELECT BRUTO FROM FACTURAS_PROVEEDORES", "SELECT GASTOS FROM FACTURAS_PROVEEDORES",
          deArticulo("ACUMULADO_ENTRADAS", "A"), deArticulo("ACUMULADO_ENTRADAS", "B")},
         [](double a, double b) {
             return Medidas{10 * a, 20 * b, a, b};
         }},
        {"TLineasAlbProv",
         [](FamiliesTest& t, TDM& d) {
             // The one member of the table whose lines ask before cancelling, so its entry ends
             // with the question to answer.
             t.execSql(
                 "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, ALMACEN, NOMBRE, BRUTO, GASTOS) "
                 "VALUES (1, '01', 'PROV', 0, 0)");
             d.TAlbProv->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasAlbProv; },
         [](db::Dataset& l, const QString& art, double u) {
             articuloUnidades(l, art, u);
             // The same type for both articles, so that every line goes into the gross total and
             // none into expenses.
             l["TIPO_IVA"].setAsString("1");
         },
         {kStockA01, kStockB01, deArticulo("ACUMULADO_ENTRADAS", "A"), deArticulo("ACUMULADO_ENTRADAS", "B"),
          "SELECT BRUTO FROM CABECERAS_ALBARANES_ENTRADA"},
         [](double a, double b) {
             return Medidas{10 + a, 10 + b, a, b, 10 * a + 20 * b};
         },
         "Anular los cambios efectuados?"},
        {"TLineasPresupuestos",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO) VALUES (1, 'C', 0)");
             d.TPresupuestos->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasPresupuestos; },
         articuloUnidades,
         {deArticulo("UNIDADES_RESERVADAS", "A"), deArticulo("UNIDADES_RESERVADAS", "B"),
          "SELECT BRUTO FROM CABECERAS_PRESUPUESTOS"},
         [](double a, double b) {
             // A quote reserves units like an order but also keeps a total: 6 units of B read as
             // 0, 6 and 120.
             return Medidas{a, b, 10 * a + 20 * b};
         }},
        {"TLineasAlbaran",
         [](FamiliesTest& t, TDM& d) {
             // The origin and destination must be different warehouses; each unit taken from 01
             // has to turn up in 02, so the two stocks of an article always add up to 20.
             t.execSql(
                 "INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, ALMACEN_ORIGEN, ALMACEN_DESTINO) "
                 "VALUES (1, '01', '02')");
             d.TAlbaranes->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasAlbaran; },
         [](db::Dataset& l, const QString& art, double u) {
             l["CODIGO_RECAMBIO"].setAsString(art);
             l["UNIDADES"].setAsDouble(u);
         },
         {kStockA01, "SELECT STOCK FROM ALMACENES WHERE ALMACEN = '02' AND CODIGO_ARTICULO = 'A'", kStockB01,
          "SELECT STOCK FROM ALMACENES WHERE ALMACEN = '02' AND CODIGO_ARTICULO = 'B'", deArticulo("PRECIO", "A")},
         // An empty price on the line leaves the article's.
         [](double a, double b) {
             return Medidas{10 - a, 10 + a, 10 - b, 10 + b, 10};
         }},
        {"TLineasPedidos",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, ALMACEN) VALUES (1, '01')");
             d.TPedidos->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasPedidos; },
         [](db::Dataset& l, const QString& art, double u) {
             l["CODIGO_RECAMBIO"].setAsString(art);
             l["UNIDADES"].setAsDouble(u);
             // Keeps what was received apart from what is pending: 4 units ordered put 3 into
             // stock and leave 1 on order.
             l["RECIBIDAS"].setAsDouble(u - 1);  // one unit still to come
         },
         {kStockA01, kStockB01, deArticulo("UNIDADES_EN_PEDIDO", "A"), deArticulo("UNIDADES_EN_PEDIDO", "B")},
         [](double a, double b) {
             // With no units there is no line at all, so nothing is received or pending. Without
             // the condition the formula would expect a stock of 9 and one unit on order after the
             // delete.
             return Medidas{10 + (a > 0 ? a - 1 : 0), 10 + (b > 0 ? b - 1 : 0), a > 0 ? 1.0 : 0.0, b > 0 ? 1.0 : 0.0};
         }},
        {"TLinAlbVentas",
         [](FamiliesTest& t, TDM& d) {
             t.execSql("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, BRUTO) VALUES (1, '01', 0)");
             d.TAlbVentas->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLinAlbVentas; },
         articuloUnidades,
         {kStockA01, kStockB01, "SELECT BRUTO FROM CABECERAS_ALBARANES"},
         [](double a, double b) {
             return Medidas{10 - a, 10 - b, 10 * a + 20 * b};
         }},
        {"TEfectos",
         [](FamiliesTest& t, TDM& d) {
             // Two rows, because here the totals belong to the REMESA that each record names and
             // not to a header that is open.
             t.execSql("INSERT INTO REMESAS (REMESA, T_REMESA, GASTOS_DEVOLUCION) VALUES ('RA', 0, 0)");
             t.execSql("INSERT INTO REMESAS (REMESA, T_REMESA, GASTOS_DEVOLUCION) VALUES ('RB', 0, 0)");
             d.TEfectos->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TEfectos; },
         [](db::Dataset& l, const QString& art, double u) {
             // The article picks the REMESA, so the step that changes A into B moves the amount
             // from RA to RB and both totals have to follow.
             l["REMESA"].setAsString("R" + art);
             l["LIQUIDO"].setAsMoney(10 * u);
             l["GASTOS_DEVOLUCION"].setAsMoney(u);
         },
         {"SELECT T_REMESA FROM REMESAS WHERE REMESA = 'RA'", "SELECT T_REMESA FROM REMESAS WHERE REMESA = 'RB'",
          "SELECT GASTOS_DEVOLUCION FROM REMESAS WHERE REMESA = 'RA'"},
         [](double a, double b) {
             return Medidas{10 * a, 10 * b, a};
         }},
    };
}

}  // namespace

// The parameter is an index into miembros() and not the entry itself, whose functions could not be
// printed in a readable way.
class FamilyTableTest : public FamiliesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FamilyTableTest, StockAccumulatorsAndTotalsFollowTheStoredLines) {
    struct Paso {
        const char* que;
        std::function<void(db::Dataset&, const Miembro&)> hace;
        // What the whole document holds after the step, not what the step adds.
        double a, b;  // units of A and B stored afterwards
    };
    // Returns a function that types into the line without saving it, so the same helper serves the
    // steps that post and those that cancel. Both values are captured by copy because the function
    // outlives this call.
    auto pon = [](const QString& art, double u) {
        return [art, u](db::Dataset& l, const Miembro& m) {
            if (!l.isEditing()) l.edit();
            m.pon(l, art, u);
        };
    };
    // Queued just before the cancel it answers; for a member that asks nothing, an unexpected
    // question would have no answer waiting.
    auto pregunta = [this](const Miembro& m) {
        if (!m.preguntaCancelar.isEmpty())
            msgs->expect(ui::MessageKind::Confirmation, m.preguntaCancelar, ui::Result::Yes);
    };
    // The steps build on one another and must run in this order: 4 of A, 6 of A, 6 of B, two
    // cancelled changes that leave 6 of B, and an empty document.
    const Paso pasos[] = {
        {"alta de 4 de A",
         [](db::Dataset& l, const Miembro& m) {
             l.append();
             m.pon(l, "A", 4);
             l.post();
         },
         4, 0},
        {"unidades a 6",
         [pon](db::Dataset& l, const Miembro& m) {
             // The save has to replace the old 4 units, not add to them: an invoice leaves 4 of A
             // in stock, where counting both would leave 0.
             pon("A", 6)(l, m);
             l.post();
         },
         6, 0},
        {"artículo a B",
         [pon](db::Dataset& l, const Miembro& m) {
             // Both articles change in one save: A gets back its 6 units and B gives 6, along with
             // their accumulators and amounts.
             pon("B", 6)(l, m);
             l.post();
         },
         0, 6},
        {"alta cancelada",
         [pregunta](db::Dataset& l, const Miembro& m) {
             l.append();
             m.pon(l, "A", 3);
             pregunta(m);
             l.cancel();
         },
         0, 6},
        {"edición cancelada",
         [pon, pregunta](db::Dataset& l, const Miembro& m) {
             l.first();
             // Typing over a stored line must not touch stock or totals by itself; the figures
             // still have to be those of 6 units after the cancel.
             pon("B", 9)(l, m);
             pregunta(m);
             l.cancel();
         },
         0, 6},
        {"borrado",
         [](db::Dataset& l, const Miembro&) {
             l.first();
             l.deleteRecord();
         },
         0, 0},
    };
    {
        // A copy, because the vector miembros() returns is gone at the end of this statement and a
        // reference into it would dangle.
        const Miembro m = miembros()[size_t(GetParam())];
        m.prepara(*this, dm());
        db::Dataset& l = m.lineas(dm());
        // TEfectos is its own header, so its preparation has already opened it.
        if (!l.isActive()) l.open();
        for (const Paso& p : pasos) {
            SCOPED_TRACE(p.que);
            DB_ASSERT_NO_THROW(p.hace(l, m));
            EXPECT_FALSE(l.isEditing());
            EXPECT_TRUE(sinTransaccion());
            const Medidas esperadas = m.espera(p.a, p.b);
            // The measures are read from the database and not from the open datasets, so they show
            // what was stored and not what the screen holds.
            for (int i = 0; i < m.medidas.size(); ++i)
                EXPECT_DOUBLE_EQ(num(m.medidas[i]), esperadas[size_t(i)]) << m.medidas[i].toStdString();
            // No step leaves more than one line, so any units at all mean exactly one record.
            EXPECT_EQ(l.recordCount(), p.a + p.b > 0 ? 1 : 0);
        }
        // An expected question that was never asked would still be waiting here.
        EXPECT_EQ(msgs->pending(), 0);
    }
}

// The range follows the size of the table, so an entry added to miembros() is tested without any
// change here.
INSTANTIATE_TEST_SUITE_P(Lineas, FamilyTableTest, ::testing::Range(0, int(miembros().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(miembros()[size_t(i.param)].nombre);
                         });

namespace {

// An invoice of warehouse 01 open with its lines.
void abreFactura(FamiliesTest& t, TDM& d) {
    // The gross total is written as 0, the starting point for the sums that the tests check.
    t.execSql("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, BRUTO) VALUES ('A', 1, '01', 0)");
    d.TFacturas->open();
    d.TLineasFactura->open();
}

}  // namespace

TEST_F(FamiliesTest, AFailureAfterTheLineIsWrittenLeavesNothingAndKeepsWhatWasTyped) {
    abreFactura(*this, dm());
    db::Dataset& l = *dm().TLineasFactura;
    bool falla = true;
    // The hook runs inside the save, so throwing from it makes the save fail part way. It holds
    // falla by reference, which lets the test turn the failure on and off without installing the
    // hook again.
    dm().LineasStock().FamiliaLineas(l)->alGuardar = [&falla](dm::Linea&) {
        if (falla) throw db::Error("Fallo a propósito");
    };
    // Reads stock, sales, total and line count together, so that no single one of them can be left
    // out when a save is undone. The last check makes sure the header is not left half edited.
    auto estado = [this](double stockA, double ventas, double bruto, int lineas) {
        EXPECT_DOUBLE_EQ(stock("01", "A"), stockA);
        EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", "A"), ventas);
        EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), bruto);
        EXPECT_EQ(num("SELECT COUNT(*) FROM LINEAS_FACTURAS"), lineas);
        EXPECT_TRUE(sinTransaccion());
        EXPECT_FALSE(dm().TFacturas->isEditing());
    };

    l.append();
    articuloUnidades(l, "A", 4);
    EXPECT_THROW(l.post(), db::Error);
    estado(10, 0, 0, 0);
    // The record is still being inserted with its 4 units, so the user can simply save again; the
    // retry below does so and is counted once.
    EXPECT_EQ(l.state(), db::DatasetState::Insert);
    EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 4);
    falla = false;
    DB_ASSERT_NO_THROW(l.post());
    estado(6, 4, 40, 1);

    falla = true;
    l.edit();
    // The save has to replace the stored 4 units with 7 before it fails, so undoing it must
    // restore the 4 as well as drop the 7.
    l["UNIDADES"].setAsDouble(7);
    EXPECT_THROW(l.post(), db::Error);
    estado(6, 4, 40, 1);
    EXPECT_EQ(l.state(), db::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 7);
    // The header on screen has to go back too, not just the stored row; otherwise it would show
    // 70.
    EXPECT_DOUBLE_EQ(dm().TFacturas->fieldByName("BRUTO").asDouble(), 40);
    l.cancel();
    estado(6, 4, 40, 1);
    EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 4);
}

TEST_F(FamiliesTest, ARefusedWriteGivesBackWhatTheSaveHadTakenOut) {
    exec("CREATE EXCEPTION DEMASIADAS 'Demasiadas unidades'");
    // Here the database itself refuses the row, in a trigger that runs before the line is written,
    // unlike the previous test, where the failure comes after the write.
    exec(
        "CREATE TRIGGER LF_LIMITE FOR LINEAS_FACTURAS BEFORE INSERT OR UPDATE AS "
        "BEGIN IF (NEW.UNIDADES > 100) THEN EXCEPTION DEMASIADAS; END");
    abreFactura(*this, dm());
    db::Dataset& l = *dm().TLineasFactura;
    l.append();
    articuloUnidades(l, "A", 4);
    l.post();
    l.edit();
    l["UNIDADES"].setAsDouble(200);
    try {
        l.post();
        // Reached only if the post succeeds, which would mean that the trigger did not stop the
        // line.
        FAIL() << "el disparador debía negarse";
    } catch (const db::Error& e) {
        // The error raised by the trigger must be recognisable as the database's own exception,
        // apart from other failures.
        EXPECT_TRUE(e.isUserException());
    }
    EXPECT_TRUE(sinTransaccion());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 6);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), 40);
    EXPECT_DOUBLE_EQ(dm().TFacturas->fieldByName("BRUTO").asDouble(), 40);
    EXPECT_EQ(l.state(), db::DatasetState::Edit);
    // The corrected save has to start from the 4 units stored, not from the refused 200: 6 + 4 - 5
    // leaves 5 in stock, and the total goes from 40 to 50.
    l["UNIDADES"].setAsDouble(5);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 5);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), 50);
}

TEST_F(FamiliesTest, InvoiceLinesFromARepairOrAnOrderMoveNoStock) {
    abreFactura(*this, dm());
    db::Dataset& l = *dm().TLineasFactura;
    struct Caso {
        const char* que;
        const char* campo;
        // Both origins leave the stock at 10, but only the line from an order still counts as a
        // sale of 2 units.
        double stockA, ventas;
    } casos[] = {{"de una reparación", "REPARACION", 10, 0}, {"de un pedido", "PEDIDO", 10, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        l.append();
        articuloUnidades(l, "A", 2);
        // The line only has to carry a number in that field; the test creates no repair or order
        // 7.
        l[c.campo].setAsInt(7);
        l.post();
        EXPECT_DOUBLE_EQ(stock("01", "A"), c.stockA);
        EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", "A"), c.ventas);
        // Follows the post directly, so it deletes the line just added. The delete must take back
        // only what that kind of line had counted, or the sales would not return to 0.
        l.deleteRecord();
        EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", "A"), 0);
    }
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), 0);
}

TEST_F(FamiliesTest, ADeliveryNoteServesTheCustomerOrderLineAndItsReservation) {
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (7, 'C')");
    dm().TPedClientes->open();
    dm().TLinPedClientes->open();
    dm().TLinPedClientes->append();
    articuloUnidades(*dm().TLinPedClientes, "A", 5);
    dm().TLinPedClientes->post();
    EXPECT_DOUBLE_EQ(articulo("UNIDADES_RESERVADAS", "A"), 5);

    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, BRUTO) VALUES (1, '01', 0)");
    dm().TAlbVentas->open();
    db::Dataset& l = *dm().TLinAlbVentas;
    l.open();
    l.append();
    articuloUnidades(l, "A", 3);
    l["PEDIDO"].setAsInt(7);
    DB_ASSERT_NO_THROW(l.post());
    // Serving 3 of the 5 ordered units leaves 2 reserved and takes 3 from stock. The order
    // dataset, open all along, must show the 3 served as well.
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS"), 3);
    EXPECT_DOUBLE_EQ(dm().TLinPedClientes->fieldByName("UNIDADES_SERVIDAS").asDouble(), 3);
    EXPECT_DOUBLE_EQ(articulo("UNIDADES_RESERVADAS", "A"), 2);
    EXPECT_DOUBLE_EQ(stock("01", "A"), 7);
    // Takes back all three effects: nothing served, the 5 units reserved again and the stock at
    // 10.
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS"), 0);
    EXPECT_DOUBLE_EQ(articulo("UNIDADES_RESERVADAS", "A"), 5);
    EXPECT_DOUBLE_EQ(stock("01", "A"), 10);
}

TEST_F(FamiliesTest, APurchaseDeliveryReceivesIntoItsOrderLine) {
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, ALMACEN) VALUES (1, '01')");
    dm().TPedidos->open();
    dm().TLineasPedidos->open();
    dm().TLineasPedidos->append();
    dm().TLineasPedidos->fieldByName("CODIGO_RECAMBIO").setAsString("A");
    dm().TLineasPedidos->fieldByName("UNIDADES").setAsDouble(5);
    dm().TLineasPedidos->post();
    // RECIBIDAS was left blank, so the whole line of 5 is still to come.
    EXPECT_DOUBLE_EQ(articulo("UNIDADES_EN_PEDIDO", "A"), 5);

    // The note names warehouse 02 while the order was for 01, so the checks can tell which of the
    // two receives the units.
    exec(
        "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, ALMACEN, NOMBRE, BRUTO, GASTOS) VALUES (1, '02', 'PROV', 0, 0)");
    dm().TAlbProv->open();
    db::Dataset& l = *dm().TLineasAlbProv;
    l.open();
    auto recepcion = [this](double recibidas, double stock01, double enPedido, double entradas) {
        EXPECT_DOUBLE_EQ(num("SELECT RECIBIDAS FROM LINEAS_PEDIDOS_MAT"), recibidas);
        EXPECT_DOUBLE_EQ(stock("01", "A"), stock01);  // the order's warehouse, not the note's
        EXPECT_DOUBLE_EQ(stock("02", "A"), 10);
        EXPECT_DOUBLE_EQ(articulo("UNIDADES_EN_PEDIDO", "A"), enPedido);
        EXPECT_DOUBLE_EQ(articulo("ACUMULADO_ENTRADAS", "A"), entradas);
    };
    l.append();
    articuloUnidades(l, "A", 3);
    l["PEDIDO"].setAsInt(1);
    DB_ASSERT_NO_THROW(l.post());
    // Receiving 3 of 5 gives 10 + 3 = 13 in warehouse 01 and leaves 2 on order.
    recepcion(3, 13, 2, 3);
    // The purchase also sets the article's cost, from the price of the line.
    EXPECT_DOUBLE_EQ(articulo("COSTE", "A"), 10);
    l.edit();
    l["UNIDADES"].setAsDouble(5);
    DB_ASSERT_NO_THROW(l.post());
    // The change from 3 to 5 units must add only the difference of 2: 15 in stock, nothing pending
    // and 5 entered.
    recepcion(5, 15, 0, 5);
    DB_ASSERT_NO_THROW(l.deleteRecord());
    recepcion(0, 10, 5, 0);
}

TEST_F(FamiliesTest, AShippedRepairHasTheServiceAsTechnicianUntilItsLineGoes) {
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (1)");
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (2)");
    exec("INSERT INTO ALBARANES_ENVIO (NUMERO, SAT, OBSERVACIONES) VALUES (1, 'SERVICIO', '')");
    dm().TAlbEnvio->open();
    db::Dataset& l = *dm().TLinAlbEnvio;
    l.open();
    auto operarios = [this](const char* de1, const char* de2) {
        EXPECT_EQ(scalar("SELECT OPERARIO FROM REPARACIONES WHERE NUMERO = 1").asString(), de1);
        EXPECT_EQ(scalar("SELECT OPERARIO FROM REPARACIONES WHERE NUMERO = 2").asString(), de2);
    };
    l.append();
    // RESGUARDO holds the number of the repair being shipped, which is how the line finds the
    // repair to update.
    l["RESGUARDO"].setAsInt(1);
    l.post();
    operarios("SERVICIO", "");
    l.edit();
    l["RESGUARDO"].setAsInt(2);
    l.post();
    // The technician has to be removed from the repair the line has left as well as set on the new
    // one.
    operarios("", "SERVICIO");
    // A cancelled change of a line is saved.
    l.edit();
    l["RESGUARDO"].setAsInt(1);
    // Unlike the lines in miembros(), this dataset stores the change when cancelled, with the same
    // effects as a post, so it would fail the cancelled steps of FamilyTableTest.
    l.cancel();
    operarios("SERVICIO", "");
    EXPECT_EQ(scalar("SELECT RESGUARDO FROM LINEAS_ALBARANES_ENV").asInt(), 1);
    l.deleteRecord();
    operarios("", "");
}

TEST_F(FamiliesTest, NewLinesTakeTheHeaderDiscountOnlyWhenAsked) {
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, DESCUENTO) VALUES (1, 10)");
    exec("INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, DESCUENTO) VALUES (1, 10)");
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, DESCUENTO) VALUES (1, 10)");
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, DESCUENTO) VALUES ('A', 1, 10)");
    for (db::Dataset* cab : {static_cast<db::Dataset*>(dm().TAlbVentas), static_cast<db::Dataset*>(dm().TPresupuestos),
                             static_cast<db::Dataset*>(dm().TPedClientes), static_cast<db::Dataset*>(dm().TFacturas)})
        cab->open();
    for (bool porLinea : {true, false}) {
        // Changed before each append(), the moment at which the new line takes its discount. When
        // it is off the field must stay null, not become 0.
        Parametros.DescuentoALinea = porLinea;
        for (db::Dataset* l :
             {static_cast<db::Dataset*>(dm().TLinAlbVentas), static_cast<db::Dataset*>(dm().TLineasPresupuestos),
              static_cast<db::Dataset*>(dm().TLinPedClientes), static_cast<db::Dataset*>(dm().TLineasFactura)}) {
            SCOPED_TRACE(l->name().toStdString() + (porLinea ? " por línea" : " sin"));
            l->open();
            l->append();
            if (porLinea) EXPECT_DOUBLE_EQ(l->fieldByName("DESCUENTO").asDouble(), 10);
            else EXPECT_TRUE(l->fieldByName("DESCUENTO").isNull());
            l->cancel();
        }
    }
}

TEST_F(FamiliesTest, InTicketModeANewInvoiceLineTakesTheTicketNumber) {
    abreFactura(*this, dm());
    db::Dataset& l = *dm().TLineasFactura;
    for (bool modo : {true, false}) {
        SCOPED_TRACE(modo ? "modo ticket" : "sin modo ticket");
        dm().Ventas().ModoTicketFacturas = modo;
        // The number is set in both passes, so the null ticket in the second shows that the mode
        // decides and not the lack of a number.
        dm().Ventas().NumeroTicketFacturas = 27;
        l.append();
        if (modo) EXPECT_EQ(l["TICKET"].asInt(), 27);
        else EXPECT_TRUE(l["TICKET"].isNull());
        l.cancel();
    }
}

TEST_F(FamiliesTest, AHeaderWarehouseIsLockedWhileTheDocumentHasLines) {
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN) VALUES (1, '01')");
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN) VALUES ('A', 1, '01')");
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, ALMACEN) VALUES (1, '01')");
    exec("INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, ALMACEN_ORIGEN, ALMACEN_DESTINO) VALUES (1, '01', '02')");
    struct Caso {
        db::Dataset* cabecera;
        db::Dataset* lineas;
        // A transfer between warehouses has two of them, and both must be locked.
        QStringList campos;
    } casos[] = {
        {dm().TAlbVentas, dm().TLinAlbVentas, {"ALMACEN"}},
        {dm().TFacturas, dm().TLineasFactura, {"ALMACEN"}},
        {dm().TPedidos, dm().TLineasPedidos, {"ALMACEN"}},
        {dm().TAlbaranes, dm().TLineasAlbaran, {"ALMACEN_ORIGEN", "ALMACEN_DESTINO"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cabecera->name().toStdString());
        c.cabecera->open();
        c.lineas->open();
        auto bloqueado = [&c](bool si) {
            for (const QString& campo : c.campos) EXPECT_EQ(c.cabecera->fieldByName(campo).isReadOnly(), si);
        };
        // A document without lines has moved no stock yet, so its warehouse can still be changed.
        bloqueado(false);
        c.lineas->append();
        c.lineas->fieldByName("CODIGO_RECAMBIO").setAsString("A");
        c.lineas->fieldByName("UNIDADES").setAsDouble(1);
        c.lineas->post();
        // From here on the line's units have been counted against that warehouse; another one in
        // the header would no longer match where they were moved.
        bloqueado(true);
        c.lineas->close();
        c.lineas->open();
        // The lock must also come from the lines found on opening, not only from having saved one
        // in this session.
        bloqueado(true);
        c.lineas->deleteRecord();
        // Deleting the last line gives its units back, so the warehouse is free again.
        bloqueado(false);
    }
}

// Two workstations show the same invoice; each adds a line. The header's
// running total counts both, whatever the other one's screen showed.
TEST_F(FamiliesTest, TwoWorkstationsAddingLinesToOneDocumentKeepBothInItsTotal) {
    abreFactura(*this, dm());
    auto otro = otroPuesto();
    // Opened before either line exists, so both workstations begin with a total of 0 on screen.
    otro->TFacturas->open();
    otro->TLineasFactura->open();
    // The first workstation adds 4 of A, worth 40, and the second 1 of B, worth 20. If the second
    // added to the 0 it was showing, the stored total would end at 20.
    for (auto [d, art, u] : {std::tuple{&dm(), "A", 4.0}, std::tuple{otro.get(), "B", 1.0}}) {
        db::Dataset& l = *d->TLineasFactura;
        l.append();
        articuloUnidades(l, art, u);
        DB_ASSERT_NO_THROW(l.post());
    }
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), 60);
    EXPECT_DOUBLE_EQ(otro->TFacturas->fieldByName("BRUTO").asDouble(), 60);
    // The first one's next change starts from the stored total too.
    db::Dataset& l = *dm().TLineasFactura;
    l.first();
    l.deleteRecord();
    // The line of 40 comes off the stored 60. Subtracting from the 40 of its own first save would
    // give 0 and lose the other workstation's line.
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS"), 20);
    EXPECT_DOUBLE_EQ(stock("01", "A"), 10);
    // The other workstation's line is still there, so its unit of B stays out of stock.
    EXPECT_DOUBLE_EQ(stock("01", "B"), 9);
}
