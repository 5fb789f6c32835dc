// Batch invoicing of delivery notes through its window: the selection, the
// grouping into invoices with correlative numbers, the heading lines, the
// marks on the notes, the options, the customer-type filter, a stop between
// invoices, and two workstations invoicing the same notes at once.

#include "invoicing_fixture.h"

#include "invoicing/batch_invoicing.h"
#include "invoicing/batch_window.h"
#include "datamodule/areas/sales.h"
#include "core/utils/regional.h"

#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/marked_rows.h"
#include "platform/ui/progress_window.h"
#include "support/statement_count.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using invoicing::TFFacturacion;

class LoteTest : public test::InvoicingTest {
protected:
    // Two notes of ANA, one of BERTA, one of CARLOS (surcharge type 1).
    void cuatroAlbaranes() {
        n1 = albaran("ANA", {{"A", 2, 10}});
        n2 = albaran("BERTA", {{"B", 1, 25.5}});
        n3 = albaran("ANA", {{"A", 1, 10}, {"B", 2, 25.5}});
        n4 = albaran("CARLOS", {{"A", 3, 10}}, "A", "1");
    }
    QStringList lineas(int factura) {
        QStringList out;
        db::Query q(conn(),
                    "SELECT CODIGO_RECAMBIO, DESCRIPCION, REPARACION, IMPORTE FROM LINEAS_FACTURAS "
                    "WHERE SERIE_FACTURA = 'A' AND FACTURA = :F ORDER BY ID");
        q.setParam("F", factura);
        q.execute();
        while (q.next())
            out << QString("%1|%2|%3|%4")
                       .arg(q.value(0).asString(), q.value(1).asString())
                       .arg(q.value(2).asInt())
                       .arg(q.value(3).asDouble(), 0, 'f', 2);
        return out;
    }
    QString marca(int albaran) {
        db::Query q(conn(), "SELECT FACTURADA, FACTURA, SERIE_FACTURA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A");
        q.setParam("A", albaran);
        q.execute();
        if (!q.next()) return "?";
        return QString("%1/%2/%3").arg(q.value(0).asBool()).arg(q.value(1).asInt()).arg(q.value(2).asString());
    }
    QString cabecera(int n) {
        return invoicing::CabeceraAlbaran(
            n, scalar("SELECT FECHA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A", {{"A", n}}).asDate());
    }
    qint64 siguiente() {
        return count("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'A'");
    }
    int filasLista(TFFacturacion& v) {
        db::QueryDataset* q = v.albaranes();
        return q->isActive() ? q->recordCount() : 0;
    }
    int n1 = 0, n2 = 0, n3 = 0, n4 = 0;
};

// Four notes of three customers give three invoices numbered 1 to 3, each
// note's lines after its heading line, the notes marked with their invoice
// (their series kept), the stock not moved again; a second run finds nothing.
TEST_F(LoteTest, NotesOfThreeCustomersBecomeThreeInvoicesAndASecondRunFindsNothing) {
    cuatroAlbaranes();
    const double stockA = stock("A"), stockB = stock("B");
    TFFacturacion v(dm());
    v.opcion("cbPagadas")->setChecked(true);
    DB_ASSERT_NO_THROW(v.Selecciona());
    ASSERT_EQ(filasLista(v), 4);
    EXPECT_TRUE(v.boton("btnGenerar")->isEnabled());
    EXPECT_EQ(v.importeAlbaranes()->text(), QStringLiteral("166,73€"));
    QTest::mouseClick(v.boton("btnSumar"), Qt::LeftButton);
    EXPECT_EQ(v.importeMarcados()->text(), QStringLiteral("0,00€")) << "nothing marked sums zero";

    invoicing::ResultadoFacturacion r;
    DB_ASSERT_NO_THROW(r = v.Genera());
    EXPECT_EQ(r.albaranes, 4);
    EXPECT_FALSE(r.parada);
    // ANA 2x10 + 1x10 + 2x25.50 = 81.00 + 21 % = 98.01; BERTA 25.50 -> 30.86;
    // CARLOS 30.00 with 21 % VAT and 5.2 % surcharge -> 37.86.
    EXPECT_EQ(facturas(), (QStringList{"1:ANA:98.01", "2:BERTA:30.86", "3:CARLOS:37.86"}));
    EXPECT_EQ(siguiente(), 4);
    const QString asteriscos(15, '*');
    EXPECT_EQ(lineas(1), (QStringList{asteriscos + "|" + cabecera(n1) + "|" + QString::number(-n1) + "|0.00",
                                      QString("A|Línea A|%1|20.00").arg(-n1),
                                      asteriscos + "|" + cabecera(n3) + "|" + QString::number(-n3) + "|0.00",
                                      QString("A|Línea A|%1|10.00").arg(-n3), QString("B|Línea B|%1|51.00").arg(-n3)}));
    EXPECT_TRUE(cabecera(n1).startsWith(QStringLiteral("Albarán Nº: %1  Fecha: ").arg(n1)));
    EXPECT_EQ(marca(n1), "1/1/A");
    EXPECT_EQ(marca(n2), "1/2/A");
    EXPECT_EQ(marca(n3), "1/1/A");
    EXPECT_EQ(marca(n4), "1/3/A");
    EXPECT_DOUBLE_EQ(stock("A"), stockA) << "the notes moved the stock already";
    EXPECT_DOUBLE_EQ(stock("B"), stockB);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE PAGADA = TRUE"), 3);
    EXPECT_DOUBLE_EQ(num("SELECT RE FROM CABECERAS_FACTURAS WHERE FACTURA = 3"), 5.2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE CODIGO_ENVIO IS NULL"), 3)
        << "notes without a shipping address give invoices without one";
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND NUMERO = 1"), 2)
        << "ANA pays in 30 and 60 days";
    EXPECT_FALSE(v.boton("btnGenerar")->isEnabled()) << "a new selection is needed for another run";

    msgs->expect(ui::MessageKind::Information, QStringLiteral("No hay albaranes de estas características."),
                 ui::Result::Ok);
    DB_ASSERT_NO_THROW(v.Selecciona());
    EXPECT_FALSE(v.boton("btnGenerar")->isEnabled());
    EXPECT_EQ(facturas().size(), 3);
}

// The statements one invoice of two notes runs: the customer's card, the
// notes locked and read with their lines and the invoice's number as one
// statement; the header, its instalments and bills and both notes' lines
// as one (counted through the data layer, not timed).
TEST_F(LoteTest, StatementsOfAnInvoiceOfTwoNotes) {
    n1 = albaran("ANA", {{"A", 2, 10}});
    n3 = albaran("ANA", {{"A", 1, 10}, {"B", 2, 25.5}});
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    ASSERT_EQ(filasLista(v), 2);
    invoicing::ResultadoFacturacion r;
    quint64 n = 0;
    DB_ASSERT_NO_THROW(n = test::sentenciasDe([&] { r = v.Genera(); }));
    EXPECT_EQ(r.albaranes, 2);
    EXPECT_EQ(facturas(), (QStringList{"1:ANA:98.01"}));
    EXPECT_LE(n, 10u) << "an invoice of two notes ran " << n << " statements";
}

// A customer's notes past what one reading locks, or with more lines than
// one statement writes, go into the same invoice: every note whole after
// its heading and marked (the one whose lines run past the first statement
// too), every sale counted.
TEST_F(LoteTest, ManyNotesOfOneCustomerAreOneInvoice) {
    const struct {
        const char* que;
        int notas, lineas;
        const char* factura;
    } casos[] = {
        {"twelve notes: past one reading", 12, 1, "1:ANA:145.20"},              // 12 x 10.00 + 21 %
        {"six notes of nine lines: past one statement", 6, 9, "2:ANA:653.40"},  // 54 x 10.00 + 21 %
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const double ventas = num("SELECT COALESCE(VENTAS_UNIDADES, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'");
        std::vector<int> notas;
        for (int i = 0; i < c.notas; ++i)
            notas.push_back(albaran("ANA", QList<test::LineaPrueba>(c.lineas, {"A", 1, 10})));
        TFFacturacion v(dm());
        DB_ASSERT_NO_THROW(v.Selecciona());
        ASSERT_EQ(filasLista(v), c.notas);
        invoicing::ResultadoFacturacion r;
        DB_ASSERT_NO_THROW(r = v.Genera());
        EXPECT_EQ(r.albaranes, c.notas);
        ASSERT_EQ(r.facturas.size(), 1);
        EXPECT_EQ(facturas().last(), c.factura);
        const int factura = r.facturas.front().second;
        const QStringList l = lineas(factura);
        const qsizetype porNota = c.lineas + 1;
        ASSERT_EQ(l.size(), c.notas * porNota);
        for (size_t k = 0; k < notas.size(); ++k) {
            SCOPED_TRACE(notas[k]);
            EXPECT_TRUE(l[qsizetype(k) * porNota].contains(cabecera(notas[k])));
            for (qsizetype j = 1; j < porNota; ++j)
                EXPECT_EQ(l[qsizetype(k) * porNota + j], QString("A|Línea A|%1|10.00").arg(-notas[k]));
            EXPECT_EQ(marca(notas[k]), QString("1/%1/A").arg(factura));
        }
        EXPECT_DOUBLE_EQ(num("SELECT VENTAS_UNIDADES FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'"),
                         ventas + c.notas * c.lineas);
    }
}

// The options: one invoice per note, only the marked rows (an unmarked row
// between them does not split their group), the invoice date from the window.
TEST_F(LoteTest, OnePerNoteAndMarkedRows) {
    cuatroAlbaranes();
    {
        TFFacturacion v(dm());
        v.opcion("cbUnaPorAlbaran")->setChecked(true);
        v.campo("eFechaFacturas")->setText("02/03/2026");
        DB_ASSERT_NO_THROW(v.Selecciona());
        DB_ASSERT_NO_THROW(v.Genera());
        EXPECT_EQ(facturas(), (QStringList{"1:ANA:24.20", "2:ANA:73.81", "3:BERTA:30.86", "4:CARLOS:37.86"}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE FECHA = '2026-03-02'"), 4);
    }
    exec("DELETE FROM LINEAS_FACTURAS");
    exec("DELETE FROM FACTURAS_CLIENTES_VENCIMIENTOS");
    exec("DELETE FROM CABECERAS_FACTURAS");
    exec("UPDATE CABECERAS_ALBARANES SET FACTURADA = FALSE, FACTURA = 0");
    exec("UPDATE CONTADORES_SERIES SET SIGUIENTE = 10 WHERE DOCUMENTO = 'FACTURA VENTAS'");

    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    // List order: ANA n1, ANA n3, BERTA n2, CARLOS n4. Marked: n3 then n1, and n4.
    v.marcas()->toggle(1);
    v.marcas()->toggle(0);
    v.marcas()->toggle(3);
    QTest::mouseClick(v.boton("btnSumar"), Qt::LeftButton);
    EXPECT_EQ(v.importeMarcados()->text(), QStringLiteral("135,87€"));
    DB_ASSERT_NO_THROW(v.Genera());
    EXPECT_EQ(facturas(), (QStringList{"10:ANA:98.01", "11:CARLOS:37.86"}));
    EXPECT_EQ(marca(n2), "0/0/A");
    EXPECT_TRUE(lineas(10).first().contains(cabecera(n1))) << "marked rows go in list order";
}

// Under a regional format of two-digit years the default invoice date is
// today, not the same day a hundred years before.
TEST_F(LoteTest, TheDefaultDateWithTwoDigitYearsIsToday) {
    struct Formato {
        utils::FormatoRegional antes = utils::formatoRegional();
        Formato() {
            utils::FormatoRegional f = antes;
            f.formatoFechaCorta = "dd/MM/yy";
            utils::setFormatoRegional(f);
        }
        ~Formato() { utils::setFormatoRegional(antes); }
    } corto;
    cuatroAlbaranes();
    TFFacturacion v(dm());
    EXPECT_EQ(v.campo("eFechaFacturas")->text(), QDate::currentDate().toString("dd/MM/yy"));
    DB_ASSERT_NO_THROW(v.Selecciona());
    DB_ASSERT_NO_THROW(v.Genera());
    EXPECT_GT(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE FECHA <> CURRENT_DATE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE VENCIMIENTO < CURRENT_DATE"), 0);
}

// "Particular" keeps the customers who are not distributors, "Distribuidor" those who are.
TEST_F(LoteTest, TheCustomerTypeKeepsTheTypeItNames) {
    cuatroAlbaranes();
    const struct {
        int tipo;
        QList<int> albaranes;
    } casos[] = {{0, {n1, n3, n2, n4}}, {1, {n1, n3, n2}}, {2, {n4}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        TFFacturacion v(dm());
        v.tipoCliente()->setCurrentIndex(c.tipo);
        DB_ASSERT_NO_THROW(v.Selecciona());
        QList<int> lista;
        db::QueryDataset* q = v.albaranes();
        for (q->first(); !q->eof(); q->next()) lista << int((*q)["ALBARAN"].asInt());
        EXPECT_EQ(lista, c.albaranes);
    }
}

// The ranges of the window restrict the notes; a note whose customer has no
// card is reported and stays pending.
TEST_F(LoteTest, RangesAndANoteWithoutCard) {
    cuatroAlbaranes();
    exec("UPDATE CABECERAS_ALBARANES SET FECHA = '2026-01-10', LIQUIDO = 0 WHERE ALBARAN = :A", {{"A", n2}});
    exec("UPDATE CABECERAS_ALBARANES SET NOMBRE = 'NADIE' WHERE ALBARAN = :A", {{"A", n4}});
    struct Caso {
        const char* nombre;
        std::function<void(TFFacturacion&)> fija;
        QList<int> esperados;
    };
    const Caso casos[] = {
        {"one customer", [](TFFacturacion& v) { v.cliente()->setEditText("BERTA"); }, {n2}},
        {"note range", [this](TFFacturacion& v) { v.campo("ePrimerAlbaran")->setText(QString::number(n3)); }, {n3, n4}},
        {"dates",
         [](TFFacturacion& v) {
             v.opcion("cbTodasFechas")->setChecked(false);
             v.campo("ePrimeraFecha")->setText("01/01/2026");
             v.campo("eUltimaFecha")->setText("31/01/2026");
         },
         {n2}},
        {"no zero amounts", [](TFFacturacion& v) { v.opcion("cbExcluirCero")->setChecked(true); }, {n1, n3, n4}},
        {"series range", [](TFFacturacion& v) { v.campo("ePrimeraSerie")->setText("B"); }, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TFFacturacion v(dm());
        c.fija(v);
        if (c.esperados.isEmpty()) msgs->reply(ui::Result::Ok);
        DB_ASSERT_NO_THROW(v.Selecciona());
        QList<int> lista;
        db::QueryDataset* q = v.albaranes();
        if (q->isActive())
            for (q->first(); !q->eof(); q->next()) lista << int((*q)["ALBARAN"].asInt());
        EXPECT_EQ(lista, c.esperados);
    }

    TFFacturacion v(dm());
    v.campo("ePrimerAlbaran")->setText(QString::number(n4));
    DB_ASSERT_NO_THROW(v.Selecciona());
    msgs->expect(ui::MessageKind::Information, QStringLiteral("Albarán nº %1 no tiene ficha de cliente.").arg(n4),
                 ui::Result::Ok);
    DB_ASSERT_NO_THROW(v.Genera());
    EXPECT_TRUE(facturas().isEmpty());
    EXPECT_EQ(marca(n4), "0/0/A");
    EXPECT_EQ(siguiente(), 1) << "no invoice, no number";
}

// Stopping from the progress window ends the run between two invoices:
// what was made stays whole, the rest stays pending.
TEST_F(LoteTest, StoppingEndsTheRunBetweenInvoices) {
    cuatroAlbaranes();
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    TFFacturacion::alEmpezar() = [](ui::ProgressWindow& p) {
        // "Cancelar" pressed while the first invoice is being made.
        if (auto* b = p.findChild<QPushButton*>()) b->click();
    };
    invoicing::ResultadoFacturacion r;
    DB_ASSERT_NO_THROW(r = v.Genera());
    TFFacturacion::alEmpezar() = {};
    EXPECT_TRUE(r.parada);
    EXPECT_EQ(facturas(), QStringList{"1:ANA:98.01"});
    EXPECT_EQ(marca(n2), "0/0/A");
    EXPECT_EQ(marca(n4), "0/0/A");
}

// One customer's notes with and without surcharge are two invoices: the
// surcharge is the invoice's, so a note never takes the other's.
TEST_F(LoteTest, OneCustomersNotesWithAndWithoutSurchargeAreTwoInvoices) {
    n1 = albaran("ANA", {{"A", 2, 10}});
    n2 = albaran("ANA", {{"A", 1, 10}}, "A", "1");
    n3 = albaran("ANA", {{"B", 1, 25.5}});
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    DB_ASSERT_NO_THROW(v.Genera());
    // 20.00 + 25.50 = 45.50 + 21 % = 55.06; 10.00 + 21 % + 5.2 % = 12.62.
    EXPECT_EQ(facturas(), (QStringList{"1:ANA:55.06", "2:ANA:12.62"}));
    const struct {
        int factura;
        const char* tipoRe;
        double re, cuotaRe;
    } casos[] = {{1, "0", 0, 0}, {2, "1", 5.2, 0.52}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.factura);
        const db::Params k{{"F", c.factura}};
        EXPECT_EQ(scalar("SELECT TIPO_RE FROM CABECERAS_FACTURAS WHERE FACTURA = :F", k).asString(), c.tipoRe);
        EXPECT_DOUBLE_EQ(num("SELECT RE FROM CABECERAS_FACTURAS WHERE FACTURA = :F", k), c.re);
        EXPECT_DOUBLE_EQ(num("SELECT CUOTA_RE FROM CABECERAS_FACTURAS WHERE FACTURA = :F", k), c.cuotaRe);
    }
    EXPECT_EQ(marca(n1), "1/1/A");
    EXPECT_EQ(marca(n2), "1/2/A");
    EXPECT_EQ(marca(n3), "1/1/A");
}

// A note's line discount comes into the invoice, by the note's conversion
// and by batch invoicing alike: 2 x 10.00 at 10 % is 18.00, not 20.00.
TEST_F(LoteTest, ALineDiscountComesIntoTheInvoice) {
    const struct {
        const char* via;
        std::function<void(int albaran)> factura;
    } vias[] = {
        {"conversion",
         [this](int albaran) {
             db::Dataset& A = *dm().TAlbVentas;
             A.refresh();
             ASSERT_TRUE(A.locate("ALBARAN", {albaran}));
             ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
         }},
        {"batch",
         [this](int) {
             TFFacturacion v(dm());
             DB_ASSERT_NO_THROW(v.Selecciona());
             DB_ASSERT_NO_THROW(v.Genera());
         }},
    };
    int factura = 0;
    for (const auto& via : vias) {
        SCOPED_TRACE(via.via);
        const int n = albaran("ANA", {{"A", 2, 10, 10}, {"B", 1, 25.5}});
        via.factura(n);
        ++factura;
        const db::Params k{{"F", factura}, {"R", -n}}, cabecera{{"F", factura}};
        EXPECT_DOUBLE_EQ(
            num("SELECT DESCUENTO FROM LINEAS_FACTURAS WHERE FACTURA = :F AND REPARACION = :R AND CODIGO_RECAMBIO = 'A'",
                k),
            10);
        EXPECT_DOUBLE_EQ(
            num("SELECT IMPORTE FROM LINEAS_FACTURAS WHERE FACTURA = :F AND REPARACION = :R AND CODIGO_RECAMBIO = 'A'",
                k),
            18);
        // 18.00 + 25.50 = 43.50, + 21 % = 52.64.
        EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS WHERE FACTURA = :F", cabecera), 43.5);
        EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE FACTURA = :F", cabecera), 52.64);
    }
}

// A fee article's lines each bring their fee line into the invoice, whose
// gross counts them; the fee is the article's when the run makes the
// invoice, so a fee changed between two runs is the one the next charges.
TEST_F(LoteTest, EachRunChargesTheFeeItFinds) {
    exec("UPDATE ARTICULOS SET RECICLAJE = 0.5 WHERE CODIGO_ARTICULO = 'B'");
    n1 = albaran("ANA", {{"B", 2, 25.5}});
    n3 = albaran("ANA", {{"A", 1, 10}, {"B", 1, 25.5}});
    n2 = albaran("BERTA", {{"B", 1, 25.5}});
    const QString asteriscos(15, '*');
    {
        TFFacturacion v(dm());
        v.cliente()->setEditText("ANA");
        DB_ASSERT_NO_THROW(v.Selecciona());
        DB_ASSERT_NO_THROW(v.Genera());
    }
    // 51.00 + 1.00 + 10.00 + 25.50 + 0.50 = 88.00, + 21 % = 106.48.
    EXPECT_EQ(facturas(), QStringList{"1:ANA:106.48"});
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_FACTURAS WHERE FACTURA = 1"), 88);
    EXPECT_EQ(lineas(1), (QStringList{asteriscos + "|" + cabecera(n1) + "|" + QString::number(-n1) + "|0.00",
                                      QString("B|Línea B|%1|51.00").arg(-n1),
                                      QString("cnn_B|Canon Reciclaje Línea B|%1|1.00").arg(-n1),
                                      asteriscos + "|" + cabecera(n3) + "|" + QString::number(-n3) + "|0.00",
                                      QString("A|Línea A|%1|10.00").arg(-n3), QString("B|Línea B|%1|25.50").arg(-n3),
                                      QString("cnn_B|Canon Reciclaje Línea B|%1|0.50").arg(-n3)}));

    exec("UPDATE ARTICULOS SET RECICLAJE = 1.5 WHERE CODIGO_ARTICULO = 'B'");
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    DB_ASSERT_NO_THROW(v.Genera());
    // 25.50 + 1.50 = 27.00, + 21 % = 32.67.
    EXPECT_EQ(facturas(), (QStringList{"1:ANA:106.48", "2:BERTA:32.67"}));
    EXPECT_EQ(lineas(2).last(), QString("cnn_B|Canon Reciclaje Línea B|%1|1.50").arg(-n2));
}

// A line the database refuses undoes its invoice and stops the run there:
// the invoice made before it stays, its notes and those after it stay
// pending, no sale of it is counted, and the next run makes the rest whole.
TEST_F(LoteTest, ARefusedLineUndoesItsInvoiceAndStopsTheRun) {
    n1 = albaran("ANA", {{"A", 2, 10}});
    n2 = albaran("BERTA", {{"A", 1, 10}, {"B", 1, 25.5}});
    n4 = albaran("CARLOS", {{"A", 3, 10}}, "A", "1");
    // The articles named in BRV_RECHAZA are refused.
    exec("CREATE TABLE BRV_RECHAZA (CODIGO VARCHAR(18))");
    exec("CREATE EXCEPTION BRV_NO 'no'");
    exec(
        "CREATE TRIGGER BRV_NO FOR LINEAS_FACTURAS BEFORE INSERT AS BEGIN "
        "IF (EXISTS (SELECT 1 FROM BRV_RECHAZA WHERE CODIGO = NEW.CODIGO_RECAMBIO)) THEN EXCEPTION BRV_NO; END");
    exec("INSERT INTO BRV_RECHAZA (CODIGO) VALUES ('B')");
    auto ventas = [this](const QString& articulo) {
        return num("SELECT COALESCE(VENTAS_UNIDADES, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", articulo}});
    };
    {
        TFFacturacion v(dm());
        DB_ASSERT_NO_THROW(v.Selecciona());
        EXPECT_THROW(v.Genera(), db::Error);
    }
    EXPECT_EQ(facturas(), QStringList{"1:ANA:24.20"});
    EXPECT_EQ(marca(n2), "0/0/A");
    EXPECT_EQ(marca(n4), "0/0/A");
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE FACTURA <> 1"), 0);
    EXPECT_DOUBLE_EQ(ventas("A"), 2);
    EXPECT_FALSE(dm().DatabaseMAESTROS.defaultTransaction().isActive());

    exec("DELETE FROM BRV_RECHAZA");
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    DB_ASSERT_NO_THROW(v.Genera());
    QStringList clientes;
    for (const QString& f : facturas()) clientes << f.section(':', 1);
    // BERTA 10.00 + 25.50 = 35.50 + 21 % = 42.96; CARLOS as when nothing failed.
    EXPECT_EQ(clientes, (QStringList{"ANA:24.20", "BERTA:42.96", "CARLOS:37.86"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS L JOIN CABECERAS_FACTURAS F ON F.SERIE_FACTURA = "
                    "L.SERIE_FACTURA AND F.FACTURA = L.FACTURA WHERE F.NOMBRE = 'BERTA'"),
              3);
    EXPECT_DOUBLE_EQ(ventas("A"), 6);
    EXPECT_DOUBLE_EQ(ventas("B"), 1);
}

// Another workstation invoices two of the notes and holds its change open
// while this one runs over the same list: this one waits for it, leaves
// those notes out, makes no invoice for their group and takes no number for
// it. Then a second data module whose list still shows a note pending
// invoices nothing.
TEST_F(LoteTest, TwoWorkstationsNeverInvoiceANoteTwice) {
    n1 = albaran("ANA", {{"A", 2, 10}});
    n3 = albaran("ANA", {{"A", 1, 10}});
    n2 = albaran("BERTA", {{"B", 1, 25.5}});
    TFFacturacion v(dm());
    DB_ASSERT_NO_THROW(v.Selecciona());
    ASSERT_EQ(filasLista(v), 3);
    {
        const int a = n1, b = n3;
        test::PuestoQueRetiene otro(params(), dm().DatabaseMAESTROS.attachmentId(),
                                    [a, b](db::Connection& c, db::Transaction& t) {
                                        for (int n : {a, b})
                                            db::Query::exec(c,
                                                            "UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, "
                                                            "FACTURA = 77 WHERE ALBARAN = :A",
                                                            {{"A", n}}, &t);
                                    });
        invoicing::ResultadoFacturacion r;
        DB_ASSERT_NO_THROW(r = v.Genera());
        ASSERT_TRUE(otro.termina());
        EXPECT_EQ(r.albaranes, 1);
    }
    EXPECT_EQ(facturas(), QStringList{"1:BERTA:30.86"});
    EXPECT_EQ(siguiente(), 2);
    EXPECT_EQ(marca(n1), "1/77/A");
    EXPECT_EQ(marca(n3), "1/77/A");

    // Two data modules in turn: the second one's list was read before the first ran.
    const int n5 = albaran("BERTA", {{"A", 1, 10}});
    auto segundo = otroPuesto();
    TFFacturacion otraVentana(*segundo);
    DB_ASSERT_NO_THROW(otraVentana.Selecciona());
    ASSERT_EQ(filasLista(otraVentana), 1);
    TFFacturacion estaVentana(dm());
    DB_ASSERT_NO_THROW(estaVentana.Selecciona());
    DB_ASSERT_NO_THROW(estaVentana.Genera());
    invoicing::ResultadoFacturacion r;
    DB_ASSERT_NO_THROW(r = otraVentana.Genera());
    EXPECT_EQ(r.albaranes, 0);
    EXPECT_TRUE(r.facturas.isEmpty());
    EXPECT_EQ(facturas(), (QStringList{"1:BERTA:30.86", "2:BERTA:12.10"}));
    EXPECT_EQ(marca(n5), "1/2/A");
    EXPECT_EQ(siguiente(), 3);
}

// "Generar" names the invoices it made.
TEST_F(LoteTest, TheGenerateButtonNamesTheInvoicesMade) {
    cuatroAlbaranes();
    TFFacturacion v(dm());
    QTest::mouseClick(v.boton("btnSeleccionar"), Qt::LeftButton);
    ASSERT_EQ(filasLista(v), 4);
    msgs->expect(ui::MessageKind::Information, QStringLiteral("Facturas generadas: A/1, A/2, A/3 (4 albaranes)."),
                 ui::Result::Ok);
    QTest::mouseClick(v.boton("btnGenerar"), Qt::LeftButton);
    EXPECT_EQ(msgs->pending(), 0) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(facturas().size(), 3);
}

}  // namespace
