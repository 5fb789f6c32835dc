// The invoice and delivery note of a repair order, rebuilt by every save
// that changes the order: totals, instalments and bills, a second save,
// a payment kept, the document changed, shared notes and the warranty side.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "core/utils/regional.h"
#include "datamodule/areas/sales.h"

#include <gtest/gtest.h>

using test::RepairsTest;

namespace {

class RepairDocumentsTest : public RepairsTest {
protected:
    void SetUp() override {
        RepairsTest::SetUp();
        utils::FormatoRegional f;
        f.decimalesMoneda = 2;
        utils::setFormatoRegional(f);
        exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('RECIBO', 'P', 'S')");
        exec("UPDATE CLIENTES SET PLAZO1 = 30, PLAZO2 = 60");
    }

    // The order's customer side: its base after a 2 % prompt-payment discount.
    void cobra(double bruto, const QString& tipo, int numero) {
        if (!R().isEditing()) R().edit();
        R()["FORMA_PAGO"].setAsString("RECIBO");
        R()["TIPO_IVA"].setAsString("1");
        R()["DPP"].setAsDouble(2);
        R()["F_BRUTO"].setAsMoney(bruto);
        R()["F_BASE_IMPONIBLE"].setAsMoney(bruto * 0.98);
        R()["TIPO_FACTURACION"].setAsString(tipo);
        R()["SERIE_FACTURA"].setAsString("RP");
        R()["FACTURA"].setAsInt(numero);
        R()["F_FACTURA"].setAsDate(QDate::currentDate());
    }
    double num(const QString& sql, const db::Params& p = {}) { return scalar(sql, p).asDouble(); }
    double factura(const QString& columna, int n = 5) {
        return num(
            QString("SELECT %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'RP' AND FACTURA = :N").arg(columna),
            {{"N", n}});
    }
    double albaran(const QString& columna, int n = 7) {
        return num(QString("SELECT %1 FROM CABECERAS_ALBARANES WHERE ALBARAN = :N").arg(columna), {{"N", n}});
    }
    bool sinTransaccion() { return !dm().DatabaseMAESTROS.defaultTransaction().isActive(); }
};

}  // namespace

TEST_F(RepairDocumentsTest, TheOrdersInvoiceFollowsEverySave) {
    const int n = nuevaOrden();
    cobra(100, "F", 5);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_TRUE(sinTransaccion());
    // The line carries the order's base; the order's prompt-payment discount
    // is the invoice's, applied to the sum of its lines.
    EXPECT_DOUBLE_EQ(factura("BRUTO"), 98);
    EXPECT_DOUBLE_EQ(factura("DPP"), 2);
    EXPECT_DOUBLE_EQ(factura("IMPORTE_DPP"), 1.96);
    EXPECT_DOUBLE_EQ(factura("BASE_IMPONIBLE"), 96.04);
    EXPECT_DOUBLE_EQ(factura("CUOTA_IVA"), 20.17);
    EXPECT_DOUBLE_EQ(factura("LIQUIDO"), 116.21);
    EXPECT_TRUE(scalar("SELECT CERRADA FROM CABECERAS_FACTURAS").asBool());
    EXPECT_FALSE(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS").asBool());
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM LINEAS_FACTURAS WHERE REPARACION = :N", {{"N", n}}).asString(),
              QString("Reparación Nº %1").arg(n));
    // One unit at the repair's gross price: the printed line reads 1 x 100,00.
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES FROM LINEAS_FACTURAS WHERE REPARACION = :N", {{"N", n}}), 1);
    EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM LINEAS_FACTURAS WHERE REPARACION = :N", {{"N", n}}), 100);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM LINEAS_FACTURAS WHERE REPARACION = :N", {{"N", n}}), 98);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'RP' AND NUMERO = 5"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 116.21);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE SERIE_FACTURA = 'RP' AND FACTURA = 5 AND ESTADO = '1'"), 2);

    // Saved again: the same invoice, one line.
    R().edit();
    R()["OBSERVACIONES"].setAsString("otra vez");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 2);

    // Marked paid, its first instalment paid: a rebuild keeps both.
    exec("UPDATE CABECERAS_FACTURAS SET PAGADA = TRUE");
    exec("UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET FECHA_PAGO = CURRENT_DATE WHERE NEFECTO = 1");
    cobra(200, "F", 5);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_DOUBLE_EQ(factura("LIQUIDO"), 232.42);
    EXPECT_TRUE(scalar("SELECT PAGADA FROM CABECERAS_FACTURAS").asBool());
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1"), 58.11);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 2"), 116.21);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM EFECTOS WHERE NEFECTO = 2"), 116.21);

    // Now charged on delivery note 7: the invoice loses the order's line.
    cobra(200, "A", 7);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
    EXPECT_DOUBLE_EQ(factura("LIQUIDO"), 0);
    // The paid instalment stays as it was paid; the unpaid one and its bill go.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE NEFECTO = 2"), 0);
    EXPECT_DOUBLE_EQ(albaran("BRUTO"), 196);
    EXPECT_DOUBLE_EQ(albaran("LIQUIDO"), 232.42);
    EXPECT_DOUBLE_EQ(albaran("IMPORTE1") + albaran("IMPORTE2"), 232.42);
    EXPECT_EQ(scalar("SELECT VENCIMIENTO2 FROM CABECERAS_ALBARANES").asDate(), QDate::currentDate().addDays(60));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 7 AND REPARACION = :N", {{"N", n}}), 1);
    EXPECT_DOUBLE_EQ(num("SELECT UNIDADES FROM LINEAS_ALBARANES WHERE REPARACION = :N", {{"N", n}}), 1);
    EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM LINEAS_ALBARANES WHERE REPARACION = :N", {{"N", n}}), 200);
    EXPECT_TRUE(sinTransaccion());
}

TEST_F(RepairDocumentsTest, DeliveryNotesSharedInvoicedAndOfTheWarrantyCompany) {
    const int uno = nuevaOrden();
    cobra(100, "A", 7);
    DB_ASSERT_NO_THROW(R().post());
    const int dos = nuevaOrden();
    cobra(50, "A", 7);
    // The warranty company has no card: its note has its name and nothing more.
    R()["EMPRESA_GARANTIA"].setAsString("GARANTIAS SA");
    R()["TIPO_FACTURACION_GARANTIA"].setAsString("A");
    R()["FACTURA_GARANTIA"].setAsInt(9);
    R()["F_FACTURA_GARANTIA"].setAsDate(QDate::currentDate());
    R()["G_BRUTO"].setAsMoney(30);
    R()["G_BASE_IMPONIBLE"].setAsMoney(30);
    R()["TIPO_IVA_GARANTIA"].setAsString("1");
    R()["DPP_GARANTIA"].setAsDouble(10);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 7"), 2);
    EXPECT_DOUBLE_EQ(albaran("BRUTO"), 147);
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS_ALBARANES WHERE ALBARAN = 9").asString(), "GARANTIAS SA");
    EXPECT_EQ(scalar("SELECT SERIE_FACTURA FROM CABECERAS_ALBARANES WHERE ALBARAN = 9").asString(), "RP");
    EXPECT_TRUE(scalar("SELECT CALLE FROM CABECERAS_ALBARANES WHERE ALBARAN = 9").isNull());
    EXPECT_DOUBLE_EQ(albaran("PLAZO1", 9), 0);
    // Its prompt-payment discount is the warranty side's: 30 - 3 + 21 % VAT.
    EXPECT_DOUBLE_EQ(albaran("DPP", 9), 10);
    EXPECT_DOUBLE_EQ(albaran("LIQUIDO", 9), 32.67);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = 9 AND REPARACION = :N", {{"N", dos}}), 1);

    // Invoiced from the sales side, the note is no longer rebuilt.
    exec("UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE WHERE ALBARAN = 7");
    dm().Ventas().ActualizaAlbaranesFacturados();
    EXPECT_TRUE(dm().Ventas().AlbaranFacturado);
    EXPECT_FALSE(dm().Ventas().AlbaranGarantiaFacturado);
    cobra(80, "A", 7);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_DOUBLE_EQ(albaran("BRUTO"), 147);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM LINEAS_ALBARANES WHERE REPARACION = :N AND ALBARAN = 7", {{"N", dos}}),
                     49);
    (void)uno;

    // An order with no number makes no document.
    nuevaOrden();
    cobra(100, "F", 0);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
}

TEST_F(RepairDocumentsTest, DocumentNumbersComeFromTheirCounters) {
    using ui::MessageKind;
    using ui::Result;
    ParametrosUsuario.SerieReparacion = "RP";
    exec("DELETE FROM CONTADORES_SERIES WHERE SERIE IN ('RP', 'XX')");
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'RP', 5)");
    dm::AreaVentas& v = dm().Ventas();
    nuevaOrden();
    R()["TIPO_FACTURACION"].setAsString("A");
    R()["TIPO_FACTURACION_GARANTIA"].setAsString("A");
    // Nothing to charge: no number, unless the repair is at the customer's home (customer side only).
    EXPECT_FALSE(v.NumeroDocumentoReparacion(false));
    R()["A_DOMICILIO"].setAsString("S");
    EXPECT_TRUE(v.NumeroDocumentoReparacion(false));
    EXPECT_GT(R()["FACTURA"].asInt(), 0);
    EXPECT_EQ(R()["F_FACTURA"].asDate(), QDate::currentDate());
    EXPECT_FALSE(v.NumeroDocumentoReparacion(true));
    EXPECT_TRUE(R()["FACTURA_GARANTIA"].isNull());
    const int albaran = int(R()["FACTURA"].asInt());
    EXPECT_FALSE(v.NumeroDocumentoReparacion(false));  // numbered already
    EXPECT_EQ(R()["FACTURA"].asInt(), albaran);

    // An invoice in another series asks first; a series without counter has no number.
    R()["FACTURA"].clear();
    R()["TIPO_FACTURACION"].setAsString("F");
    R()["SERIE_FACTURA"].setAsString("XX");
    const QString otraSerie = QStringLiteral("La serie de factura es diferente de la serie por defecto. ¿Continuar?");
    msgs->expect(MessageKind::Warning, otraSerie, Result::No);
    EXPECT_FALSE(v.NumeroDocumentoReparacion(false));
    msgs->expect(MessageKind::Warning, otraSerie, Result::Yes);
    msgs->expect(MessageKind::Error, QStringLiteral("No puedo obtener Número de Factura"), Result::Ok);
    EXPECT_FALSE(v.NumeroDocumentoReparacion(false));
    EXPECT_TRUE(R()["FACTURA"].isNull());
    R()["SERIE_FACTURA"].setAsString("RP");
    EXPECT_TRUE(v.NumeroDocumentoReparacion(false));
    EXPECT_EQ(R()["FACTURA"].asInt(), 5);
}
