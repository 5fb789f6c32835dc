// Recycling-fee lines of invoices, quotes and delivery notes: each document
// runs the same cases.

#include "sales_fixture.h"
#include "support/statement_count.h"

#include <gtest/gtest.h>

#include <functional>

using test::SalesTest;

namespace {

struct Documento {
    const char* nombre;
    std::function<void(SalesTest&, TDM&)> abre;
    std::function<db::Dataset&(TDM&)> lineas;
    QString tablaLineas;
    QString bruto;  // SQL of the header's gross amount
};

class FeesTest : public SalesTest, public ::testing::WithParamInterface<int> {
public:
    void ejecuta(const QString& sql) { exec(sql); }
    void factura() { nuevaFactura(1); }
};

std::vector<Documento> documentos() {
    return {
        {"invoice", [](SalesTest& t, TDM&) { static_cast<FeesTest&>(t).factura(); },
         [](TDM& d) -> db::Dataset& { return *d.TLineasFactura; }, "LINEAS_FACTURAS",
         "SELECT BRUTO FROM CABECERAS_FACTURAS"},
        {"quote",
         [](SalesTest& t, TDM& d) {
             static_cast<FeesTest&>(t).ejecuta(
                 "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, FECHA, BRUTO) VALUES (1, 'C', CURRENT_DATE, 0)");
             d.TPresupuestos->open();
             d.TLineasPresupuestos->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLineasPresupuestos; }, "LINEAS_PRESUPUESTOS",
         "SELECT BRUTO FROM CABECERAS_PRESUPUESTOS"},
        {"delivery_note",
         [](SalesTest& t, TDM& d) {
             static_cast<FeesTest&>(t).ejecuta(
                 "INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, FECHA, BRUTO) VALUES (1, '01', CURRENT_DATE, 0)");
             d.TAlbVentas->open();
             d.TLinAlbVentas->open();
         },
         [](TDM& d) -> db::Dataset& { return *d.TLinAlbVentas; }, "LINEAS_ALBARANES",
         "SELECT BRUTO FROM CABECERAS_ALBARANES"},
    };
}

}  // namespace

TEST_P(FeesTest, AFeeLineGoesInAndOutWithItsArticleLine) {
    const Documento doc = documentos()[size_t(GetParam())];
    doc.abre(*this, dm());
    db::Dataset& l = doc.lineas(dm());
    const QString fees = QString(
                             "SELECT COUNT(*), COALESCE(SUM(IMPORTE), 0), COALESCE(SUM(UNIDADES), 0) FROM %1 "
                             "WHERE CODIGO_RECAMBIO = 'cnn_F'")
                             .arg(doc.tablaLineas);
    auto canon = [&](qint64 lineas, double importe, double unidades) {
        db::Query q(conn(), fees);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).asInt(), lineas);
        EXPECT_DOUBLE_EQ(q.value(1).asDouble(), importe);
        EXPECT_DOUBLE_EQ(q.value(2).asDouble(), unidades);
        EXPECT_TRUE(sinTransaccion());
    };

    linea(l, "F", 3, 20);
    canon(1, 1.5, 3);
    EXPECT_DOUBLE_EQ(num(doc.bruto), 61.5);
    EXPECT_EQ(
        scalar(QString("SELECT DESCRIPCION FROM %1 WHERE CODIGO_RECAMBIO = 'cnn_F'").arg(doc.tablaLineas)).asString(),
        "Canon Reciclaje Línea F");
    EXPECT_DOUBLE_EQ(num(QString("SELECT PRECIO FROM %1 WHERE CODIGO_RECAMBIO = 'cnn_F'").arg(doc.tablaLineas)), 0.5);
    EXPECT_DOUBLE_EQ(num(QString("SELECT DESCUENTO FROM %1 WHERE CODIGO_RECAMBIO = 'cnn_F'").arg(doc.tablaLineas)), 0);
    // The dataset shows the fee line and stays on the article line.
    EXPECT_EQ(l.recordCount(), 2);
    EXPECT_EQ(l["CODIGO_RECAMBIO"].asString(), "F");

    // Units 3 -> 5: the old fee line goes, one for 5 units comes.
    l.edit();
    l["UNIDADES"].setAsDouble(5);
    DB_ASSERT_NO_THROW(l.post());
    canon(1, 2.5, 5);
    EXPECT_DOUBLE_EQ(num(doc.bruto), 102.5);

    // A second line of the same article; deleting one keeps the other's fee.
    linea(l, "F", 1, 20);
    canon(2, 3, 6);
    EXPECT_DOUBLE_EQ(num(doc.bruto), 123);
    ASSERT_TRUE(l.locate("CODIGO_RECAMBIO;UNIDADES", {QString("F"), 5.0}));
    DB_ASSERT_NO_THROW(l.deleteRecord());
    canon(1, 0.5, 1);
    EXPECT_DOUBLE_EQ(num(doc.bruto), 20.5);

    // An article without a fee gets none, and a fee line none of its own.
    linea(l, "A", 2, 10);
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE CODIGO_RECAMBIO STARTING WITH 'cnn_'").arg(doc.tablaLineas)),
              1);
    EXPECT_DOUBLE_EQ(num(doc.bruto), 40.5);
}

// The fee line a save writes is shown as written: its insert goes in the
// block the article line's save writes its header with, so it adds no
// statement (the lines are not read again), and the rows shown are those
// stored, the article line current.
TEST_P(FeesTest, AFeeLineIsShownAsStoredWithoutReadingTheLinesAgain) {
    const Documento doc = documentos()[size_t(GetParam())];
    doc.abre(*this, dm());
    db::Dataset& l = doc.lineas(dm());
    linea(l, "A", 1, 10);
    linea(l, "F", 1, 20);
    quint64 sinCanon = 0, conCanon = 0;
    DB_ASSERT_NO_THROW(sinCanon = test::sentenciasDe([&] { linea(l, "A", 2, 10); }));
    DB_ASSERT_NO_THROW(conCanon = test::sentenciasDe([&] { linea(l, "F", 3, 20); }));
    EXPECT_EQ(conCanon, sinCanon) << "a line with a fee ran " << conCanon << ", one without " << sinCanon;
    EXPECT_EQ(l["CODIGO_RECAMBIO"].asString(), "F");
    EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 3);

    auto filas = [](db::Dataset& ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << QString("%1 %2 %3 %4 %5")
                       .arg(ds["ID"].asString(), ds["CODIGO_RECAMBIO"].asString().trimmed(),
                            ds["DESCRIPCION"].asString().trimmed(), QString::number(ds["UNIDADES"].asDouble()),
                            QString::number(ds["IMPORTE"].asDouble()));
        return out;
    };
    const QStringList mostradas = filas(l);
    db::Query q(
        conn(),
        QString("SELECT ID, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, IMPORTE FROM %1 ORDER BY ID").arg(doc.tablaLineas));
    q.execute();
    QStringList guardadas;
    while (q.next())
        guardadas << QString("%1 %2 %3 %4 %5")
                         .arg(q.value(0).asString(), q.value(1).asString().trimmed(), q.value(2).asString().trimmed(),
                              QString::number(q.value(3).asDouble()), QString::number(q.value(4).asDouble()));
    EXPECT_EQ(mostradas.size(), 6);
    EXPECT_EQ(mostradas.join('\n').toStdString(), guardadas.join('\n').toStdString());
    l.refresh();
    EXPECT_EQ(filas(l), mostradas);
}

INSTANTIATE_TEST_SUITE_P(Documentos, FeesTest, ::testing::Range(0, int(documentos().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(documentos()[size_t(i.param)].nombre);
                         });
