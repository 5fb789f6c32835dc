// Serial numbers: a line with SERIES has one serial row per unit, numbered
// from the counter "SERIE ARTICULO" until the user types the real one, and
// each row stands in the register ARTICULOS_SERIES; units come in through
// purchases and warehouse notes, a sale takes one from the register, and
// they go out with their line or with the repair that used them.

#include "purchasing_fixture.h"

#include "datamodule/areas/articles.h"

#include <QDate>

namespace {

class SerialsTest : public test::PurchasingTest {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        exec("UPDATE ARTICULOS SET SERIES = TRUE");
        exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE ARTICULO', 100)");
        msgs->acknowledgeNotices();
    }
    // The serial numbers of `tabla` matching `donde`, in order.
    QStringList series(const QString& tabla, const QString& donde = "1 = 1", const db::Params& p = {}) {
        db::Query q(conn(), QString("SELECT TRIM(NSERIE) FROM %1 WHERE %2 ORDER BY NSERIE").arg(tabla, donde));
        q.setParams(p);
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
    // The register: "article/serial/stock", in order.
    QStringList registro() {
        db::Query q(conn(),
                    "SELECT TRIM(CODIGO_ARTICULO) || '/' || TRIM(SERIE) || '/' || CAST(STOCK AS INTEGER) "
                    "FROM ARTICULOS_SERIES ORDER BY CODIGO_ARTICULO, SERIE");
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
    // A warehouse note into warehouse 02, open with its lines.
    void nuevoAlbaranAlmacen(const QDate& fecha) {
        db::Dataset& A = *dm().TAlbaranes;
        A.open();
        A.append();
        A["FECHA"].setAsDate(fecha);
        A["ALMACEN_DESTINO"].setAsString("02");
        A.post();
        dm().TLineasAlbaran->open();
        dm().TLineasAlbaran->applyMasterChange();
    }
    int lineaAlmacen(const QString& articulo, double unidades, bool conSeries = true) {
        db::Dataset& L = *dm().TLineasAlbaran;
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(articulo);
        L["UNIDADES"].setAsDouble(unidades);
        L["PRECIO_GARANTIA"].setAsMoney(8);
        L["SERIES"].setAsBool(conSeries);
        L.post();
        return int(L["ID"].asInt());
    }
    void edita(db::Dataset& L, int id, const std::function<void(db::Dataset&)>& cambio) {
        ASSERT_TRUE(L.locate("ID", {id}));
        L.edit();
        cambio(L);
        L.post();
    }
};

// A warehouse note line: its units' serial rows, the excess only reported,
// its flag cleared taking the rows and their register rows with it.
TEST_F(SerialsTest, LineaDeAlbaranDeAlmacen) {
    const QDate fecha = QDate::currentDate().addDays(-3);
    nuevoAlbaranAlmacen(fecha);
    const int id = lineaAlmacen("A", 3);
    EXPECT_EQ(series("LINEAS_ALBARANES_ALM_SER"), (QStringList{"100", "101", "102"}));
    EXPECT_EQ(registro(), (QStringList{"A/100/1", "A/101/1", "A/102/1"}));
    EXPECT_EQ(scalar("SELECT F_ENTRADA FROM ARTICULOS_SERIES WHERE SERIE = '100'").asDate(), fecha);
    EXPECT_EQ(num("SELECT PRECIO_GARANTIA FROM ARTICULOS_SERIES WHERE SERIE = '100'"), 8);

    msgs->acknowledgeNotices(false);
    msgs->expect(ui::MessageKind::Notice, QStringLiteral("Debe eliminar 1 Números de Serie del albarán"),
                 ui::Result::Ok);
    edita(*dm().TLineasAlbaran, id, [](db::Dataset& L) { L["UNIDADES"].setAsDouble(2); });
    EXPECT_EQ(series("LINEAS_ALBARANES_ALM_SER").size(), 3);

    edita(*dm().TLineasAlbaran, id, [](db::Dataset& L) { L["SERIES"].setAsBool(false); });
    EXPECT_TRUE(series("LINEAS_ALBARANES_ALM_SER").isEmpty());
    EXPECT_TRUE(registro().isEmpty());
    EXPECT_EQ(stock("A", "02"), 2);
    EXPECT_TRUE(sinTransaccion());
}

// The real number typed over a provisional one renames its register row; a
// row added after an edit that was cancelled gets a row of its own; a unit
// that has left is not brought back by an edit of its document's row.
TEST_F(SerialsTest, EdicionesDeLasFilasDeSerie) {
    nuevoAlbaran();
    lineaAlbaran("A", 0, 5);
    db::Dataset& L = *dm().TLineasAlbProv;
    L.edit();
    L["SERIES"].setAsBool(true);
    L["UNIDADES"].setAsDouble(2);
    L.post();
    ASSERT_EQ(registro(), (QStringList{"A/100/1", "A/101/1"}));
    EXPECT_EQ(num("SELECT PRECIO_GARANTIA FROM ARTICULOS_SERIES WHERE SERIE = '100'"), 5);

    db::Dataset& S = *dm().TLineasAlbProv_Series;
    S.open();
    S.applyMasterChange();
    ASSERT_EQ(S.recordCount(), 2);
    ASSERT_TRUE(S.locate("NSERIE", {QString("100")}));
    S.edit();
    S["NSERIE"].setAsString("SN-REAL");
    S["OBSERVACIONES"].setAsString("caja abierta");
    DB_ASSERT_NO_THROW(S.post());
    EXPECT_EQ(registro(), (QStringList{"A/101/1", "A/SN-REAL/1"}));
    EXPECT_EQ(scalar("SELECT OBSERVACIONES FROM ARTICULOS_SERIES WHERE SERIE = 'SN-REAL'").asString(), "caja abierta");

    // An edit cancelled, then a new row: the new row is a unit of its own.
    ASSERT_TRUE(S.locate("NSERIE", {QString("101")}));
    S.edit();
    S["NSERIE"].setAsString("X");
    S.cancel();
    S.append();
    S["NSERIE"].setAsString("SN-3");
    DB_ASSERT_NO_THROW(S.post());
    EXPECT_EQ(registro(), (QStringList{"A/101/1", "A/SN-3/1", "A/SN-REAL/1"}));

    // The unit has left: its row edited on the note keeps it out.
    exec("UPDATE ARTICULOS_SERIES SET STOCK = 0 WHERE SERIE = 'SN-REAL'");
    exec("DELETE FROM ARTICULOS_SERIES WHERE SERIE = '101'");
    for (const char* serie : {"SN-REAL", "101"}) {
        ASSERT_TRUE(S.locate("NSERIE", {QString(serie)}));
        S.edit();
        S["OBSERVACIONES"].setAsString("revisado");
        DB_ASSERT_NO_THROW(S.post());
    }
    EXPECT_EQ(registro(), (QStringList{"A/SN-3/1", "A/SN-REAL/0"}));

    // A deleted row takes its unit out of the register.
    ASSERT_TRUE(S.locate("NSERIE", {QString("SN-3")}));
    DB_ASSERT_NO_THROW(S.deleteRecord());
    EXPECT_EQ(registro(), QStringList{"A/SN-REAL/0"});
    EXPECT_TRUE(sinTransaccion());
}

// Two lines of one article on one purchase document keep their own
// serials: each is topped up to its own units and goes with its own line.
TEST_F(SerialsTest, CadaLineaDeCompraTieneSusSeries) {
    const int albaran = nuevoAlbaran();
    db::Dataset& L = *dm().TLineasAlbProv;
    auto lineaConSeries = [&](double unidades) {
        L.append();
        L["CODIGO_RECAMBIO"].setAsString("A");
        L["UNIDADES"].setAsDouble(unidades);
        L["PRECIO"].setAsMoney(4);
        L["SERIES"].setAsBool(true);
        L.post();
        return int(L["ID"].asInt());
    };
    const int primera = lineaConSeries(2);
    const int segunda = lineaConSeries(3);
    auto deLinea = [&](int id) {
        return series("LINEAS_ALBARANES_ENT_SER", "NUMERO = :N AND FACTURA = :F", {{"N", albaran}, {"F", id}});
    };
    EXPECT_EQ(deLinea(primera), (QStringList{"100", "101"}));
    EXPECT_EQ(deLinea(segunda), (QStringList{"102", "103", "104"}));
    ASSERT_TRUE(L.locate("ID", {segunda}));
    db::Dataset& S = *dm().TLineasAlbProv_Series;
    S.open();
    S.applyMasterChange();
    EXPECT_EQ(S.recordCount(), 3);

    ASSERT_TRUE(L.locate("ID", {primera}));
    DB_ASSERT_NO_THROW(L.deleteRecord());
    EXPECT_TRUE(deLinea(primera).isEmpty());
    EXPECT_EQ(deLinea(segunda).size(), 3);
    EXPECT_EQ(registro(), (QStringList{"A/102/1", "A/103/1", "A/104/1"}));
    EXPECT_EQ(stock("A"), 13);

    // The same on an order: its received units have serials, line by line.
    const int pedido = nuevoPedido();
    const int p1 = lineaPedido("B", 10);
    const int p2 = lineaPedido("B", 1);
    exec("UPDATE LINEAS_PEDIDOS_MAT SET SERIES = TRUE");
    dm().TLineasPedidos->refresh();
    nuevoAlbaran();
    lineaAlbaran("B", 4, 1, pedido, 1);
    lineaAlbaran("B", 1, 1, pedido, 2);
    auto dePedido = [&](int id) {
        return series("LINEAS_PEDIDOS_MAT_SER", "NUMERO = :N AND FACTURA = :F", {{"N", pedido}, {"F", id}}).size();
    };
    EXPECT_EQ(dePedido(p1), 4);
    EXPECT_EQ(dePedido(p2), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = 'B' AND STOCK = 1"), 5);
    EXPECT_TRUE(sinTransaccion());
}

// A unit through its life: in with a purchase, taken by a sales line, a
// unit of a warehouse note in and out with its line, and the register row
// that has left cannot be edited.
TEST_F(SerialsTest, UnaUnidadEntraYSale) {
    nuevoAlbaran();
    db::Dataset& L = *dm().TLineasAlbProv;
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("A");
    L["UNIDADES"].setAsDouble(1);
    L["PRECIO"].setAsMoney(4);
    L["SERIES"].setAsBool(true);
    L.post();
    exec("UPDATE ARTICULOS_SERIES SET SERIE_FACTURA = 'A', NUMERO_FACTURA = 12");
    ASSERT_EQ(registro(), QStringList{"A/100/1"});

    // A sales line of the article takes the unit and its last invoice.
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, BRUTO) VALUES ('A', 1, '01', 0)");
    dm().TFacturas->open();
    dm().TLineasFactura->open();
    db::Dataset& V = *dm().TLineasFactura;
    V.append();
    dm().Articulos().CargaArticulo("A", V, 1);
    EXPECT_EQ(V["NSERIE"].asString(), "100");
    EXPECT_EQ(V["SERIE_ULTIMA_FACTURA"].asString().trimmed(), "A");
    EXPECT_EQ(V["NUMERO_ULTIMA_FACTURA"].asInt(), 12);
    EXPECT_EQ(V["UNIDADES"].asDouble(), 1);
    V.cancel();

    // A warehouse note's unit comes in with its line and goes with it.
    nuevoAlbaranAlmacen(QDate::currentDate());
    const int id = lineaAlmacen("B", 1);
    EXPECT_EQ(registro(), (QStringList{"A/100/1", "B/101/1"}));
    ASSERT_TRUE(dm().TLineasAlbaran->locate("ID", {id}));
    DB_ASSERT_NO_THROW(dm().TLineasAlbaran->deleteRecord());
    EXPECT_EQ(registro(), QStringList{"A/100/1"});
    EXPECT_TRUE(series("LINEAS_ALBARANES_ALM_SER").isEmpty());

    // The register's own rows: a new one enters today; one that left is history.
    db::Dataset& R = *dm().TArtSeries;
    dm().TArticulos->open();
    ASSERT_TRUE(dm().TArticulos->findKey({QString("A")}));
    R.open();
    R.applyMasterChange();
    R.append();
    EXPECT_EQ(R["F_ENTRADA"].asDate(), QDate::currentDate());
    R.cancel();
    exec("UPDATE ARTICULOS_SERIES SET STOCK = 0");
    R.refresh();
    ASSERT_FALSE(R.isEmpty());
    EXPECT_THROW(R.edit(), db::Abort);
    EXPECT_FALSE(R.isEditing());
}

}  // namespace
