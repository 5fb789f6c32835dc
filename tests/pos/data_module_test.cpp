// The till's data module on a real database: the day's invoice and its
// tickets, line amounts, stock and sales figures, two tills at once, the
// login check, the payment row and the drawer log.

#include "pos/support/till_fixture.h"

#include "common/parameters.h"
#include "common/password_hash.h"
#include "pos/money.h"
#include "pos/settings.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/statement_count.h"

#include <functional>
#include <thread>

namespace test {
namespace {

using TillDataModule = TillTest;

TEST_F(TillDataModule, FirstSaleOfTheDayCreatesTheInvoiceFromTheCounter) {
    DB_ASSERT_NO_THROW(dm().BuscaFacturaTiquetDelDia(false));
    EXPECT_EQ(dm().vFacturaTiquet, -1);
    EXPECT_EQ(dm().vTicket, 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);

    DB_ASSERT_NO_THROW(dm().NuevoTiquet());
    EXPECT_EQ(dm().vFacturaTiquet, 40);
    EXPECT_EQ(dm().vTicket, 2);
    EXPECT_EQ(numero("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = '01'"),
              41);
    db::Query h(conn(),
                "SELECT FECHA, PAGADA, ALMACEN, NOMBRE, GRUPO_DE_VENTAS, TIPO_IVA, FORMA_PAGO, CERRADA, TIPO_RE, IVA, "
                "RE, BANCO, DIA_PAGO1, AGENCIA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = '01' AND FACTURA = 40");
    h.execute();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value("FECHA").asDate(), hoy_);
    EXPECT_TRUE(h.value("PAGADA").asBool());
    EXPECT_EQ(h.value("ALMACEN").asString(), "01");
    EXPECT_EQ(h.value("NOMBRE").asString(), "CLIENTE TPV");
    EXPECT_EQ(h.value("GRUPO_DE_VENTAS").asString(), "70000000");
    EXPECT_EQ(h.value("TIPO_IVA").asString(), "1");
    EXPECT_EQ(h.value("FORMA_PAGO").asString(), "CONTADO");
    EXPECT_FALSE(h.value("CERRADA").asBool());
    EXPECT_EQ(h.value("TIPO_RE").asString(), "0");
    EXPECT_DOUBLE_EQ(h.value("IVA").asDouble(), 21);
    EXPECT_DOUBLE_EQ(h.value("RE").asDouble(), 0);
    EXPECT_EQ(h.value("BANCO").asString(), "Banco de la caja");
    EXPECT_EQ(h.value("DIA_PAGO1").asInt(), 5);
    EXPECT_EQ(h.value("AGENCIA").asString(), "SEUR");
    h.close();

    vende("A1", "Cable", 1, 10);
    EXPECT_EQ(numero("SELECT TICKET FROM LINEAS_FACTURAS"), 2);

    // The next start of the same day finds it and goes on after its last ticket.
    auto luego = otraCaja();
    luego->BuscaFacturaTiquetDelDia(false);
    EXPECT_EQ(luego->vFacturaTiquet, 40);
    EXPECT_EQ(luego->vTicket, 3);
    // The next day has an invoice of its own.
    hoy_ = hoy_.addDays(1);
    auto manana = otraCaja();
    manana->NuevoTiquet();
    EXPECT_EQ(manana->vFacturaTiquet, 41);
    EXPECT_EQ(manana->vTicket, 2);
}

TEST_F(TillDataModule, TicketNumbersOfAnExistingInvoice) {
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE) VALUES ('01', 7, :F, 'CLIENTE TPV')",
         {{"F", hoy_}});
    dm().BuscaFacturaTiquetDelDia(false);
    EXPECT_EQ(dm().vFacturaTiquet, 7);
    EXPECT_EQ(dm().vTicket, 0) << "an invoice without lines";
    dm().NuevoTiquet();
    EXPECT_EQ(dm().vTicket, 2);

    // Only service lines (ticket 1): the next sales ticket is 2.
    dm().SetNumeroTiquet(1);
    vende("", "Reparación de pantalla", 1, 50);
    dm().NuevoTiquet();
    EXPECT_EQ(dm().vTicket, 2);

    exec(
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, TICKET, DESCRIPCION, UNIDADES, PRECIO) "
        "VALUES ('01', 7, 7, 'x', 1, 1)");
    auto otra = otraCaja();
    otra->BuscaFacturaTiquetDelDia(false);
    EXPECT_EQ(otra->vTicket, 8);
    EXPECT_EQ(otra->GetUltimoTiquet(), 7);
}

TEST_F(TillDataModule, MissingCounterOrCustomer) {
    {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Error, "El contador de la serie de facturas 02 no existe", ui::Result::Ok);
        ParametrosTPV.SerieDeFacturas = "02";
        dm().NuevoTiquet();
        EXPECT_EQ(dm().vFacturaTiquet, -1);
        EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
    }
    // Both say where the ticket customer is set.
    const QString donde = QStringLiteral(
        "El cliente de los tíquets se indica en «Configurar» del TPV (campo «Cliente Tíquet») y debe tener su "
        "ficha en el programa principal (Auxiliares > Clientes).");
    for (const auto& [cliente, texto] :
         {std::pair<QString, QString>{"", QStringLiteral("El TPV no tiene cliente de los tíquets.\n") + donde},
          {"NADIE", "El cliente NADIE no existe\n" + donde}}) {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Error, texto, ui::Result::Ok);
        ParametrosTPV.SerieDeFacturas = "01";
        ParametrosTPV.ClienteTiquet = cliente;
        dm().NuevoTiquet();
        EXPECT_EQ(dm().vFacturaTiquet, -1) << "no invoice without the customer's card";
        EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
        EXPECT_EQ(numero("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = '01'"),
                  40)
            << "the number stays for the next invoice";
    }
}

TEST_F(TillDataModule, LineAmountsAndInvoiceTotals) {
    dm().NuevoTiquet();
    vende("A3", "Servicio", 3, 10, 10);
    EXPECT_DOUBLE_EQ(dm().TLin["BRUTO"].asDouble(), 30);
    EXPECT_DOUBLE_EQ(dm().TLin["IMPORTE"].asDouble(), 27);
    EXPECT_DOUBLE_EQ(dm().TLin["PRECIO_IVA"].asDouble(), 12.10);
    EXPECT_DOUBLE_EQ(dm().TLin["BRUTO_IVA"].asDouble(), 36.30);
    EXPECT_DOUBLE_EQ(dm().TLin["IMPORTE_IVA"].asDouble(), 32.67);
    EXPECT_DOUBLE_EQ(numero("SELECT IMPORTE FROM LINEAS_FACTURAS"), 27);

    // Units and discounts count whole, halves to even; amounts keep four decimals.
    vende("A3", "Servicio", 2.5, 9.9917, 12.5);
    EXPECT_DOUBLE_EQ(dm().TLin["BRUTO"].asDouble(), 19.9834);
    EXPECT_DOUBLE_EQ(dm().TLin["IMPORTE"].asDouble(), pos::Moneda(19.9834 * 0.88));
    const pos::TotalesTiquet t = dm().qTotales();
    EXPECT_DOUBLE_EQ(t.SumBruto, 49.9834);
    EXPECT_DOUBLE_EQ(t.SumImporte, 27 + pos::Moneda(19.9834 * 0.88));
    EXPECT_DOUBLE_EQ(t.SumImporteIVA, pos::Moneda(t.SumImporte * 1.21));
    EXPECT_DOUBLE_EQ(t.SumDescuentoIVA, pos::Moneda(t.SumBrutoIVA - t.SumImporteIVA));

    // The invoice: BRUTO 100, the customer's 5 % and 2 %, VAT once on the base.
    exec("DELETE FROM LINEAS_FACTURAS");
    exec("UPDATE CABECERAS_FACTURAS SET DESCUENTO = 5, DPP = 2");
    dm().TLin.refresh();
    vende("A3", "Servicio", 1, 100);
    db::Query h(conn(),
                "SELECT BRUTO, IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, CUOTA_IVA, CUOTA_RE, LIQUIDO "
                "FROM CABECERAS_FACTURAS");
    h.execute();
    ASSERT_TRUE(h.next());
    const double esperado[] = {100, 5, 2, 93, 19.53, 0, 112.53};
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(h.value(i).asDouble(), esperado[i]) << h.column(i).name.toStdString();
}

// The day's invoice of a ticket customer with surcharge. The till applies
// no surcharge of its own (its percentage is 0, so the invoice stays as
// base plus VAT); the total still adds whatever surcharge the percentage
// gives, which the second sale of the day puts at 5.2 %.
TEST_F(TillDataModule, TheDaysInvoiceTotalAddsItsSurcharge) {
    exec("UPDATE CLIENTES SET TIPO_RE = '1' WHERE NOMBRE = 'CLIENTE TPV'");
    Parametros.TipoRE = "1";
    // One sale after another into the same day's invoice: the totals are the day's.
    const struct {
        double re;
        double base, cuotaIva, cuotaRe, liquido;
    } casos[] = {{0, 30, 6.30, 0, 36.30}, {5.2, 60, 12.60, 3.12, 75.72}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.re);
        dm().vRE = c.re;
        dm().NuevoTiquet();
        vende("A3", "Servicio", 3, 10);  // 30.00, VAT 6.30
        db::Query h(conn(),
                    "SELECT TIPO_RE, RE, BASE_IMPONIBLE, CUOTA_IVA, CUOTA_RE, LIQUIDO FROM CABECERAS_FACTURAS "
                    "WHERE SERIE_FACTURA = '01' AND FACTURA = :F");
        h.setParam("F", dm().vFacturaTiquet);
        h.execute();
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).asString(), "1");
        const double esperado[] = {c.re, c.base, c.cuotaIva, c.cuotaRe, c.liquido};
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(h.value(i + 1).asDouble(), esperado[i]) << h.column(i + 1).name.toStdString();
    }
}

// A sale of five lines and its payment, on a day that already has sales:
// each line its own change, the payment its own; and none of its statements
// walks an index of a whole table to find the few rows it wants (the
// article's warehouse row, the ticket's payment row).
TEST_F(TillDataModule, StatementsOfASale) {
    dm().NuevoTiquet();
    auto venta = [&] {
        for (int i = 0; i < 5; ++i) vende("A1", "Cable", 1, 10);
        pos::PagoTiquet pago;
        pago.ImporteTotal = pago.ImporteRecibido = dm().qTotales().SumImporteIVA;
        ASSERT_TRUE(dm().GuardaTiquet(pago));
        dm().NuevoTiquet();
    };
    test::Planes planes;
    DB_ASSERT_NO_THROW(planes = test::planesDe(venta));
    EXPECT_EQ(planes.queRecorrenOtroIndice(), QStringList());
    quint64 n = 0;
    DB_ASSERT_NO_THROW(n = sentenciasDe(venta));
    EXPECT_LE(n, 9u) << "a sale of five lines and its payment ran " << n << " statements";
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), 121);
    // A till started afresh reads its ticket's lines by the ticket too.
    DB_ASSERT_NO_THROW(planes = test::planesDe([&] {
                           auto otra = otraCaja();
                           otra->NuevoTiquet();
                           vende(*otra, "A1", "Cable", 1, 10);
                       }));
    EXPECT_EQ(planes.queRecorrenOtroIndice(), QStringList());
}

// The day's totals follow each line of every till without reading the
// day's lines again: sub-cent amounts add up before the rounding, as the
// sum of the lines would, and another till's line in between counts too.
// A customer with an equivalence surcharge is charged none by the till.
TEST_F(TillDataModule, DayTotalsFollowEveryLineOfEveryTill) {
    exec("UPDATE OR INSERT INTO TIPOS_DE_RE (TIPO, DESCRIPCION, RE) VALUES ('1', 'Recargo', 5.2) MATCHING (TIPO)");
    exec("UPDATE CLIENTES SET DESCUENTO = 4, DPP = 3, TIPO_RE = '1' WHERE NOMBRE = 'CLIENTE TPV'");
    Parametros.TipoRE = "1";
    dm().NuevoTiquet();
    auto otra = otraCaja();
    struct Paso {
        const char* que;
        std::function<void()> haz;
        // BRUTO, IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO
        double totales[6];
    };
    auto linea = [&](const char* descripcion) { ASSERT_TRUE(dm().TLin.locate("DESCRIPCION", {descripcion})); };
    const Paso pasos[] = {
        {"two lines of 1.005",
         [&] {
             vende("A3", "a", 1, 1.005);
             vende("A3", "b", 1, 1.005);
         },
         {2.01, 0.08, 0.06, 1.87, 0.39, 2.26}},
        {"the other till's line",
         [&] {
             otra->BuscaFacturaTiquetDelDia(false);
             vende(*otra, "A3", "otra", 1, 10);
         },
         {12.01, 0.48, 0.36, 11.17, 2.35, 13.52}},
        {"3 x 0.3333", [&] { vende("A3", "c", 3, 0.3333); }, {13.01, 0.52, 0.39, 12.10, 2.54, 14.64}},
        {"edited to 1 unit",
         [&] {
             linea("c");
             dm().TLin.edit();
             dm().TLin["UNIDADES"].setAsDouble(1);
             dm().TLin.post();
         },
         {12.34, 0.49, 0.37, 11.48, 2.41, 13.89}},
        {"a line of 1.005 deleted",
         [&] {
             linea("a");
             ScriptedMessages msgs;
             msgs.reply(ui::Result::Ok);
             dm().TLin.deleteRecord();
         },
         {11.34, 0.45, 0.34, 10.55, 2.22, 12.77}},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.que);
        DB_ASSERT_NO_THROW(paso.haz());
        db::Query h(conn(),
                    "SELECT BRUTO, IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO, CUOTA_RE, RE, "
                    "TIPO_RE FROM CABECERAS_FACTURAS");
        h.execute();
        ASSERT_TRUE(h.next());
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(h.value(i).asDouble(), paso.totales[i]) << h.column(i).name.toStdString();
        EXPECT_DOUBLE_EQ(h.value("CUOTA_RE").asDouble(), 0);
        EXPECT_DOUBLE_EQ(h.value("RE").asDouble(), 0);
        EXPECT_EQ(h.value("TIPO_RE").asString(), "1");
    }
    EXPECT_DOUBLE_EQ(numero("SELECT SUM(IMPORTE) FROM LINEAS_FACTURAS"), 11.3383);
}

TEST_F(TillDataModule, StockAndSalesFollowEveryLine) {
    dm().NuevoTiquet();
    struct Caso {
        const char* codigo;
        double stockTras;  // after selling 2
        double ventasTras;
    };
    // Substitute, no stock control, a service line without article: no stock
    // move; an article under control without a row gets one.
    const Caso casos[] = {{"A1", 8, 2}, {"A2", 10, 2}, {"A3", 10, 2}, {"A4", -2, 2}, {"SERV", 0, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        vende(c.codigo, "x", 2, 10);
        EXPECT_DOUBLE_EQ(stock(c.codigo), c.stockTras);
        EXPECT_DOUBLE_EQ(ventasUnidades(c.codigo), c.ventasTras);
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'A4'"), 1);

    // Editing A1's line from 2 to 5 units: net 3 more out, 3 more sold.
    ASSERT_TRUE(dm().TLin.locate("CODIGO_RECAMBIO", {"A1"}));
    dm().TLin.edit();
    dm().TLin["UNIDADES"].setAsDouble(5);
    dm().TLin.post();
    EXPECT_DOUBLE_EQ(stock("A1"), 5);
    EXPECT_DOUBLE_EQ(ventasUnidades("A1"), 5);
    EXPECT_DOUBLE_EQ(ventasImporte("A1"), 50);
    // Changing the article of a line moves both.
    dm().TLin.edit();
    dm().TLin["CODIGO_RECAMBIO"].setAsString("A4");
    dm().TLin.post();
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
    EXPECT_DOUBLE_EQ(stock("A4"), -7);
    EXPECT_DOUBLE_EQ(ventasUnidades("A1"), 0);
    // An edit abandoned changes nothing.
    dm().TLin.edit();
    dm().TLin["UNIDADES"].setAsDouble(9);
    dm().TLin.cancel();
    EXPECT_DOUBLE_EQ(stock("A4"), -7);

    // Deleting: refused at the question nothing changes; accepted, all back.
    const double liquido = numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS");
    {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Confirmation, "¿Eliminar linea?", ui::Result::Cancel);
        EXPECT_THROW(dm().TLin.deleteRecord(), db::Abort);
    }
    EXPECT_DOUBLE_EQ(stock("A4"), -7);
    {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Confirmation, "¿Eliminar linea?", ui::Result::Ok);
        dm().TLin.deleteRecord();
    }
    EXPECT_DOUBLE_EQ(stock("A4"), -2);
    EXPECT_DOUBLE_EQ(ventasUnidades("A4"), 2);
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), pos::Redondea2(liquido - 60.50));
}

TEST_F(TillDataModule, LineWithoutDescriptionIsNotSaved) {
    dm().NuevoTiquet();
    vende("A1", "  ", 2, 10);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
    EXPECT_DOUBLE_EQ(ventasUnidades("A1"), 0);
    EXPECT_FALSE(dm().TLin.isEditing());
    EXPECT_FALSE(dm().DatabaseMAESTROS.defaultTransaction().isActive());
}

TEST_F(TillDataModule, AFailedLineSaveLeavesNothingHalfWritten) {
    exec(
        "CREATE TRIGGER FALLA_LINEA FOR LINEAS_FACTURAS BEFORE INSERT POSITION 10 AS "
        "BEGIN IF (NEW.DESCRIPCION = 'FALLA') THEN NEW.UNIDADES = 1 / 0; END");
    dm().NuevoTiquet();
    // The insert fails after the stock and sales of the line were written
    // in its transaction.
    EXPECT_THROW(vende("A1", "FALLA", 2, 10), db::Error);
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
    EXPECT_DOUBLE_EQ(ventasUnidades("A1"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
    EXPECT_FALSE(dm().DatabaseMAESTROS.defaultTransaction().isActive());
    // The line is still on screen, and saves once mended.
    ASSERT_TRUE(dm().TLin.isEditing());
    dm().TLin["DESCRIPCION"].setAsString("Cable");
    dm().TLin.post();
    EXPECT_DOUBLE_EQ(stock("A1"), 8);
}

TEST_F(TillDataModule, DeletingATicketAsksForEachLine) {
    dm().NuevoTiquet();
    vende("A1", "a", 1, 10);
    vende("A1", "b", 1, 10);
    vende("A1", "c", 1, 10);
    {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Confirmation, "¿Eliminar linea?", ui::Result::Ok)
            .expect(ui::MessageKind::Confirmation, "¿Eliminar linea?", ui::Result::Cancel);
        dm().BorraTiquet(2);
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 2);
    EXPECT_DOUBLE_EQ(stock("A1"), 8);
    {
        ScriptedMessages msgs;
        msgs.reply(ui::Result::Ok).reply(ui::Result::Ok);
        dm().BorraTiquet(2);
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), 0);
}

TEST_F(TillDataModule, CounterNumbersAreTakenAtomically) {
    auto otra = otraCaja();
    // One till takes a number inside a change it has not committed yet; the
    // other waits for it and takes the next one.
    db::Transaction& t = dm().DatabaseMAESTROS.defaultTransaction();
    t.start();
    int primero = 0;
    ASSERT_TRUE(dm().GetNumeroSerie("FACTURA VENTAS", "01", primero));
    int segundo = 0;
    bool tomado = false;
    std::thread espera([&] { tomado = otra->GetNumeroSerie("FACTURA VENTAS", "01", segundo); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t.commit();
    espera.join();
    EXPECT_TRUE(tomado);
    EXPECT_EQ(primero, 40);
    EXPECT_EQ(segundo, 41);
    EXPECT_EQ(numero("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS'"), 42);
    int n = 0;
    EXPECT_FALSE(dm().GetNumeroSerie("FACTURA VENTAS", "99", n));
}

TEST_F(TillDataModule, TwoTillsCreatingTheDaysInvoiceAtOnceMakeOne) {
    int facturas[2] = {-1, -1};
    std::thread cajas[2];
    for (int i = 0; i < 2; ++i) {
        cajas[i] = std::thread([&, i] {
            auto caja = otraCaja();
            caja->GeneraFacturaTiquetDelDia();
            facturas[i] = caja->vFacturaTiquet;
        });
    }
    for (auto& c : cajas) c.join();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);
    EXPECT_EQ(facturas[0], 40);
    EXPECT_EQ(facturas[1], 40);
    EXPECT_EQ(numero("SELECT SIGUIENTE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS'"), 41);
}

// The second till to make the day's invoice finds the first one's, whose
// ticket 2 may already have lines: its own ticket is a new one all the same.
TEST_F(TillDataModule, ATillFindingTheDaysInvoiceItMeantToMakeStartsATicketOfItsOwn) {
    auto otra = otraCaja();
    dm().NuevoTiquet();
    vende(dm(), "A1", "primera caja", 1, 10);
    ASSERT_TRUE(otra->GeneraFacturaTiquetDelDia());
    ASSERT_EQ(otra->vFacturaTiquet, dm().vFacturaTiquet);
    vende(*otra, "A1", "segunda caja", 1, 10);
    EXPECT_EQ(otra->vTicket, 3);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE TICKET = 2 AND DESCRIPCION = 'segunda caja'"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);
}

TEST_F(TillDataModule, TwoTillsSellingAtOnceGetTicketsOfTheirOwn) {
    auto otra = otraCaja();
    dm().NuevoTiquet();
    otra->NuevoTiquet();
    ASSERT_EQ(otra->vFacturaTiquet, dm().vFacturaTiquet);
    EXPECT_EQ(dm().vTicket, 2);
    EXPECT_EQ(otra->vTicket, 2) << "both show the next free number";
    int avisado = -1;
    otra->AlCambiarTiquet = [&](int n) { avisado = n; };

    vende(dm(), "A1", "primera caja", 1, 10);
    vende(*otra, "A1", "segunda caja", 2, 10);
    EXPECT_EQ(otra->vTicket, 3);
    EXPECT_EQ(avisado, 3);
    vende(*otra, "A1", "segunda caja", 1, 10);
    vende(dm(), "A1", "primera caja", 1, 10);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE TICKET = 2 AND DESCRIPCION = 'primera caja'"), 2);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE TICKET = 3 AND DESCRIPCION = 'segunda caja'"), 2);
    EXPECT_DOUBLE_EQ(stock("A1"), 5);
    EXPECT_DOUBLE_EQ(numero("SELECT BRUTO FROM CABECERAS_FACTURAS"), 50);
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), 60.50);
}

// One till's first line still uncommitted when the other shows its new
// ticket: the other cannot see that number taken, and its own first line,
// whether it waits for the first till's commit or comes after it, must
// still book a ticket of its own, and so must its payment.
TEST_F(TillDataModule, ATicketBegunWhileAnotherTillsFirstLineIsUncommittedGetsItsOwnNumber) {
    auto otra = otraCaja();
    dm().NuevoTiquet();
    ASSERT_EQ(dm().vTicket, 2);
    db::Transaction& t = dm().DatabaseMAESTROS.defaultTransaction();
    t.start();
    vende(dm(), "A1", "primera caja", 1, 10);
    otra->NuevoTiquet();
    ASSERT_EQ(otra->vFacturaTiquet, dm().vFacturaTiquet);
    EXPECT_EQ(otra->vTicket, 2) << "the first till's line is not committed yet";
    bool vendido = false;
    std::thread segunda([&] {
        vende(*otra, "A1", "segunda caja", 2, 10);
        vendido = true;
    });
    t.commit();
    segunda.join();
    ASSERT_TRUE(vendido);
    EXPECT_EQ(dm().vTicket, 2);
    EXPECT_EQ(otra->vTicket, 3);
    for (pos::TDM* caja : {&dm(), otra.get()}) {
        pos::PagoTiquet pago;
        pago.ImporteTotal = pago.ImporteRecibido = caja->qTotales().SumImporteIVA;
        EXPECT_TRUE(caja->GuardaTiquet(pago));
    }
    EXPECT_EQ(numero("SELECT COUNT(DISTINCT TICKET) FROM LINEAS_FACTURAS"), 2);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE TICKET = 2 AND DESCRIPCION = 'primera caja'"), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE TICKET = 3 AND DESCRIPCION = 'segunda caja'"), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM TIQUETS"), 2);
    EXPECT_DOUBLE_EQ(numero("SELECT IMPORTE FROM TIQUETS WHERE TICKET = 2"), 12.10);
    EXPECT_DOUBLE_EQ(numero("SELECT IMPORTE FROM TIQUETS WHERE TICKET = 3"), 24.20);
    EXPECT_DOUBLE_EQ(stock("A1"), 7);
    EXPECT_DOUBLE_EQ(ventasUnidades("A1"), 3);
    EXPECT_DOUBLE_EQ(numero("SELECT BRUTO FROM CABECERAS_FACTURAS"), 30);
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), 36.30);
}

TEST_F(TillDataModule, LoginCheck) {
    exec("INSERT INTO USUARIOS (USUARIO, CONTRASENYA, ADMIN_TPV) VALUES ('JEFA', :H, TRUE)",
         {{"H", HashContrasenya("secreta")}});
    exec("INSERT INTO USUARIOS (USUARIO, CONTRASENYA, ADMIN_TPV) VALUES ('CAJERA', :H, FALSE)",
         {{"H", HashContrasenya("caja1")}});
    struct Caso {
        const char* usuario;
        const char* contrasenya;
        bool valido;
        bool administra;
    };
    const Caso casos[] = {
        {"JEFA", "secreta", true, true},  {"JEFA", "otra", false, false},   {"JEFA", "", false, false},
        {"CAJERA", "caja1", true, false}, {"NADIE", "caja1", false, false}, {"", "", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario);
        dm().vAdministrarTPV = true;
        EXPECT_EQ(dm().UsuarioOK(c.usuario, c.contrasenya), c.valido);
        EXPECT_EQ(dm().vAdministrarTPV, c.administra);
    }
}

TEST_F(TillDataModule, PaymentRowAndDrawerLog) {
    dm().NuevoTiquet();
    vende("A1", "Cable", 1, 10);
    pos::PagoTiquet pago;
    pago.TipoPago = 1;
    pago.ImporteTotal = 12.10;
    pago.ImporteRecibido = 20;
    pago.ImporteCambio = 7.90;
    pago.Distrito = "28001";
    ASSERT_TRUE(dm().GuardaTiquet(pago));
    pago.TipoPago = 2;
    pago.ImporteRecibido = 12.10;
    pago.ImporteCambio = 0;
    pago.Distrito = "08001";
    ASSERT_TRUE(dm().GuardaTiquet(pago));
    db::Query q(conn(),
                "SELECT SERIE_FACTURA, FACTURA, TICKET, USUARIO, TIPO_PAGO, IMPORTE, EFECTIVO, CAMBIO, "
                "DISTRITO, FECHAHORA FROM TIQUETS");
    q.execute();
    const auto filas = q.fetchAll();
    ASSERT_EQ(filas.size(), 1u) << "one payment row per ticket";
    EXPECT_EQ(filas[0][0].asString(), "01");
    EXPECT_EQ(filas[0][1].asInt(), 40);
    EXPECT_EQ(filas[0][2].asInt(), 2);
    EXPECT_EQ(filas[0][3].asString(), "CAJERA");
    EXPECT_EQ(filas[0][4].asString(), "Tarjeta");
    EXPECT_DOUBLE_EQ(filas[0][5].asDouble(), 12.10);
    EXPECT_DOUBLE_EQ(filas[0][6].asDouble(), 12.10);
    EXPECT_DOUBLE_EQ(filas[0][7].asDouble(), 0);
    EXPECT_EQ(filas[0][8].asString(), "08001");
    EXPECT_FALSE(filas[0][9].isNull());

    dm().RegistraAperturaCajon("Botón Pago Efectivo " + dm().ReferenciaLinea());
    EXPECT_EQ(scalar("SELECT MOTIVO FROM APERTURAS_CAJON").asString(), "Botón Pago Efectivo 01/40-2");
    EXPECT_EQ(scalar("SELECT USUARIO FROM APERTURAS_CAJON").asString(), "CAJERA");
    EXPECT_FALSE(scalar("SELECT FECHA_HORA FROM APERTURAS_CAJON").isNull());

    // A new ticket without lines has not taken its number yet: a payment
    // row under it would be overwritten by whichever ticket takes it next.
    dm().NuevoTiquet();
    ASSERT_EQ(dm().vTicket, 3);
    {
        ScriptedMessages ninguno;
        EXPECT_FALSE(dm().GuardaTiquet(pago));
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM TIQUETS"), 1);
    dm().NuevoTiquet();
    EXPECT_EQ(dm().vTicket, 3);
    vende("A1", "Cable", 1, 10);
    EXPECT_TRUE(dm().GuardaTiquet(pago));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM TIQUETS WHERE TICKET = 3"), 1);

    // A payment row that cannot be written says so and keeps the sale.
    ParametrosTPV.Usuario = QString(40, 'U');
    ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Error, "Error guardando tiquet de venta", ui::Result::Ok);
    EXPECT_FALSE(dm().GuardaTiquet(pago));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 2);
}

TEST_F(TillDataModule, SessionRowAndLookups) {
    const int id = dm().RegistraEntrada("CAJA-MOSTRADOR-NUMERO-1");
    exec("INSERT INTO LOGINS (USUARIO, ENTRADA) VALUES ('OTRO', CURRENT_TIMESTAMP)");
    dm().RegistraSalida(id);
    EXPECT_EQ(scalar("SELECT USUARIO FROM LOGINS WHERE ID = :ID", {{"ID", id}}).asString(), "CAJA-MOSTRADOR-");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LOGINS WHERE SALIDA IS NOT NULL"), 1);
    EXPECT_FALSE(scalar("SELECT SALIDA FROM LOGINS WHERE ID = :ID", {{"ID", id}}).isNull());

    QString tipo;
    int n = 0;
    EXPECT_TRUE(dm().GetIVAPorNombre("General", tipo, n));
    EXPECT_EQ(tipo, "1");
    EXPECT_EQ(n, 21);
    {
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Error, "El Tipo de IVA Lujo no existe", ui::Result::Ok);
        EXPECT_FALSE(dm().GetIVAPorNombre("Lujo", tipo, n));
    }
    exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('00', 'Almacén')");
    EXPECT_EQ(dm().GetListaTabla("SERIES", "DESCRIPCION_SERIE"), "Almacén,Tienda");
    EXPECT_THROW(dm().GetListaTabla("SERIES", "SERIE; DROP TABLE SERIES"), db::Error);
}

TEST_F(TillDataModule, SettingsOfEachUser) {
    TipoParametrosTPV p;
    p.Carga(conn(), "NUEVA");
    EXPECT_EQ(p.Usuario, "NUEVA");
    EXPECT_TRUE(p.SerieDeFacturas.isEmpty());
    EXPECT_FALSE(p.PagadaPorDefecto);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM PARAMETROS_TPV WHERE USUARIO = 'NUEVA' AND SERIE_DE_FACTURAS IS NULL"), 1);
    p.SerieDeFacturas = "01";
    p.Almacen = "01";
    p.ClienteTiquet = "O'Brien";
    p.FormaDePago = "CONTADO";
    p.SubcuentaDeVentas = "7000";
    p.AperturaCajon = "/dev/usb/lp0";
    p.PagadaPorDefecto = true;
    p.Guarda(conn());
    TipoParametrosTPV leido;
    leido.Carga(conn(), "NUEVA");
    EXPECT_TRUE(leido == p);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM PARAMETROS_TPV"), 1);
}

}  // namespace
}  // namespace test
