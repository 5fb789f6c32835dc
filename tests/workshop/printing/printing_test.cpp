/*
 * Prints the repair documents of order 1523 and checks what reaches the PDF, which template is
 * proposed, which process is offered next and when invoices are closed. Some tests call
 * ImprimeDocumento for real and read the text back; others pass recording services to
 * ImprimeReparacion and compare the ordered list of steps in pasos. The fixture's switches make
 * the chooser cancel, the output fail or the questions get a No. Whether an invoice is closed is
 * read from the database as well as from the returned result.
 */
#include "core/output/support/output_fixture.h"
#include "platform/report/support/read_back.h"
#include "common/parameters.h"
#include "core/output/document_output.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "workshop/printing/repair_printing.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using namespace workshop;

// The output fixture's orders, with what the repair documents print:
// quote and repair lines, totals with VAT, invoices, a warranty company.
class PrintingTest : public test::OutputTest {
protected:
    // The amounts below must agree with each other, because the tests look for them as printed
    // text: lines of 70 and 30 give a base of 100, VAT at 21 % adds 21, and the total is 121. The
    // warranty side is 50 plus 10.5, which makes 60.5.
    void SetUp() override {
        OutputTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        dm_ = std::make_unique<TDM>();
        dm_->DatabaseMAESTROS.open(params());
        auto exec = [&](const char* sql, const db::Params& p = {}) { db::Query::exec(conn(), sql, p); };
        // The endings of these two texts are what the quote and repair cases look for.
        exec(
            "UPDATE TEXTO_LEGAL SET TEXTO_PRESUPUESTO = 'Presupuesto válido durante quince días.', "
            "TEXTO_REPARACION = 'Las piezas sustituidas tienen tres meses de garantía.'");
        // Short name and legal name differ on purpose, since the warranty invoice must print both.
        exec(
            "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CALLE, CIUDAD, NIF) VALUES ('GARANTIAS PHILIPS', "
            "'Philips Ibérica S.A.U.', 'Calle Martínez Villergas 49', 'Madrid', 'A28017143')");
        // A customer with a receipt template of his own. His name must not turn up in any document
        // printed for someone else.
        exec("INSERT INTO CLIENTES (NOMBRE, FORMATO_RESGUARDO) VALUES ('Pedro Gil', 'Propio')");
        // Matches DEPOSITARIO and CODIGO_ENVIO of order 1523 below, which makes this address the
        // second recipient of its documents.
        exec("INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, EMAIL) VALUES ('TIENDA SOL', 1, 'envios@example.com')");
        exec(
            "UPDATE REPARACIONES SET F_PRESUPUESTO = '2026-03-03', F_REPARACION = '2026-03-06', "
            "F_FACTURA = '2026-03-07', SERIE_FACTURA = 'R', FACTURA = 77, TIPO_FACTURACION = 'F', "
            "PRESUPUESTO = 'Cambio de la fuente de alimentación.', REPARACION = 'Sustituida la fuente; probado 2 horas.', "
            "HORAS_REALES = 1, MINUTOS_REALES = 30, DESCUENTO = 0, IVA = 21, RE = 0, "
            "P_BRUTO = 100, P_DESCUENTO = 0, P_BASE_IMPONIBLE = 100, P_CUOTA_IVA = 21, P_CUOTA_RE = 0, P_LIQUIDO = 121, "
            "F_BRUTO = 100, F_DESCUENTO = 0, F_DPP = 0, F_BASE_IMPONIBLE = 100, F_CUOTA_IVA = 21, F_CUOTA_RE = 0, "
            "F_LIQUIDO = 121, EMPRESA_GARANTIA = 'GARANTIAS PHILIPS', NUMERO_GARANTIA = 'GW-4471', "
            "SERIE_FACTURA_GARANTIA = 'G', FACTURA_GARANTIA = 9, F_FACTURA_GARANTIA = '2026-03-08', "
            "TIPO_FACTURACION_GARANTIA = 'F', C_FORMATO_IMPRESION = 'Philips', IVA_GARANTIA = 21, RE_GARANTIA = 0, "
            "G_BRUTO = 50, G_DESCUENTO = 0, G_DPP = 0, G_BASE_IMPONIBLE = 50, G_CUOTA_IVA = 10.5, G_CUOTA_RE = 0, "
            "G_LIQUIDO = 60.5, DEPOSITARIO = 'TIENDA SOL', CODIGO_ENVIO = 1, FORMA_PAGO = 'CONTADO' "
            "WHERE NUMERO = 1523");
        // %1 is the table name, which SQL cannot take as a bound value. The rest is bound.
        const char* lin =
            "INSERT INTO %1 (NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, DESCUENTO, IMPORTE) "
            "VALUES (1523, :C, :D, :U, :P, 0, :I)";
        // Quote and repair get the same lines, so one list of expected texts serves both, and the
        // invoices too.
        for (const char* tabla : {"LINEAS_PRES_REP", "LINEAS_REPARACION"}) {
            const QString sql = QString(lin).arg(tabla);
            db::Query::exec(
                conn(), sql,
                {{"C", "FUENTE-55"}, {"D", QString("Fuente de alimentación")}, {"U", 1}, {"P", 70}, {"I", 70}});
            // 1.5 hours at 20 make 30, which completes the base of 100. The fraction also shows
            // the decimal comma in print.
            db::Query::exec(conn(), sql,
                            {{"C", "MO"}, {"D", QString("Mano de obra")}, {"U", 1.5}, {"P", 20}, {"I", 30}});
        }
        // The repair and warranty invoices, open; the repair's in two instalments.
        for (const auto& [serie, factura] : {std::pair{"R", 77}, std::pair{"G", 9}})
            exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, CERRADA) VALUES (:S, :F, FALSE)",
                 {{"S", QString(serie)}, {"F", factura}});
        // Two instalments of 60.5 add up to the invoice's 121. The rows must exist before this
        // update.
        exec(
            "UPDATE CABECERAS_FACTURAS SET VENCIMIENTO1 = '2026-04-06', IMPORTE1 = 60.5, VENCIMIENTO2 = '2026-05-06', "
            "IMPORTE2 = 60.5 WHERE SERIE_FACTURA = 'R' AND FACTURA = 77",
            {});
        // The general templates, proposed where the customer has none of his own.
        par.ForCliResguardo = "Standard";
        par.ForCliReparacion = "Standard";
        par.ForCliFacturaReparacion = "Standard";
    }

    // The one PDF the last document wrote.
    QString pdfText() {
        // home() is joined with no separator, so it must already end in one.
        const QDir d(home() + "Documentos PDF");
        // QDir::Time puts the newest first. Both spellings of the extension are listed for file
        // systems that tell them apart.
        const QStringList pdfs = d.entryList({"*.PDF", "*.pdf"}, QDir::Files, QDir::Time);
        if (pdfs.isEmpty()) return {};
        return test::pdfText(d.filePath(pdfs.first()));
    }
    // Run before each document of a loop, so that files written within the same instant cannot be
    // mistaken for one another by their time.
    void clearPdfs() {
        QDir d(home() + "Documentos PDF");
        for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    }
    // Asks the table directly, without relying on what the printing code says it did.
    bool cerrada(const char* serie, int factura) {
        return db::Query::scalar(conn(),
                                 "SELECT CERRADA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :S AND FACTURA = :F",
                                 {{"S", QString(serie)}, {"F", factura}})
            .asBool();
    }

    // Services recording what they are asked; the chooser answers from `elige`.
    ServiciosImpresion registro() {
        ServiciosImpresion s;
        s.eligeFormato = [this](const QString& carpeta, const std::optional<QString>& pre, QString& formato,
                                TSalidasImpresion& salidas, int& fe) {
            // A dash means that no template was proposed, while empty brackets would mean an empty
            // proposal.
            pasos << QString("elige %1 [%2]").arg(carpeta, pre ? *pre : QString("-"));
            // The step is noted before the cancel, so a cancelled chooser still leaves its trace
            // in pasos.
            if (!eligeOk) return false;
            // Accepts the proposed template, or Standard where there is none or it is empty.
            formato = pre && !pre->isEmpty() ? *pre : QString("Standard");
            salidas = {tsiPDF};
            fe = -1;
            return true;
        };
        s.imprime = [this](const QString& carpeta, const QString& formato, const QString& condicion, int,
                           const QList<db::Value>& valores, TSalidasImpresion, const QString& para) {
            QStringList v;
            // The values are joined in binding order, so the comparison also checks that they
            // match the order of the condition's parameters. The unnamed arguments are not
            // recorded.
            for (const db::Value& x : valores) v << x.asString();
            pasos << QString("imprime %1%2 %3 %4 para [%5]").arg(carpeta, formato, condicion, v.join(','), para);
            // Thrown after noting the step, so an attempt that failed can be told from one never
            // made.
            if (falloSalida) throw std::runtime_error("No se encuentra el formato.");
        };
        s.preguntaSiNo = [this](const QString& p) {
            pasos << "pregunta " + p;
            // One answer serves every question of a run, so a test cannot say Yes to one and No to
            // another.
            return respuesta;
        };
        s.cambiaProceso = [this](int p) { pasos << QString("proceso %1").arg(p); };
        s.avisaError = [this](const QString& m) { pasos << "error " + m; };
        return s;
    }

    void TearDown() override {
        // The data module closes its connection before the base class takes the database down.
        dm_.reset();
        OutputTest::TearDown();
    }

    std::unique_ptr<TDM> dm_;
    // A new fixture is built for each test, so changes to the parameters and switches do not carry
    // over.
    TipoParametrosDefecto par;
    QStringList pasos;
    // The defaults are the smooth run: template chosen, Yes to questions, output working.
    bool eligeOk = true;
    bool respuesta = true;
    bool falloSalida = false;
};

TEST_F(PrintingTest, EveryRepairDocumentPrintsItsOrderToPdf) {
    struct Case {
        const char* carpeta;
        QStringList expected;
    };
    const QStringList empresa{"Servicio Técnico Brenvo", "Calle Mayor 12", "B12345678"};
    // Shared by the documents that list spare parts and labour; the receipt does without them.
    const QStringList lineas{"Fuente de alimentación", "FUENTE-55", "Mano de obra", "1,5", "70,00", "30,00"};
    // The customer's figures. The warranty invoice leaves this list out, because its own amounts
    // are 50,00, 10,50 and 60,50.
    const QStringList totales{"Bruto", "100,00", "Base imponible", "IVA (21 %)", "21,00", "121,00 €"};
    const QList<Case> cases{
        {kCarpetaResguardos,
         empresa + QStringList{"RESGUARDO DE DEPÓSITO", "Nº 1523", "Lucía Fernández", "Avenida del Sol 4, 2º B",
                               "600111222", "Televisor", "Philips", "55PUS8507", "SN-99812",
                               "No enciende; el piloto parpadea en rojo.", "Firma del cliente", "se entenderá"}},
        {kCarpetaPresupuestos, empresa + lineas + totales +
                                   QStringList{"PRESUPUESTO", "Nº 1523", "Fecha: 03/03/2026", "Lucía Fernández",
                                               "Philips", "Cambio de la fuente de alimentación.", "TOTAL PRESUPUESTO",
                                               "Acepto el presupuesto", "Firma del cliente", "quince días"}},
        {kCarpetaReparaciones,
         empresa + lineas + totales +
             QStringList{"HOJA DE REPARACIÓN", "Reparación: 06/03/2026", "Sustituida la fuente; probado 2 horas.",
                         "Técnico: Jorge", "Firma del cliente", "tres meses de garantía"}},
        {kCarpetaFacturas, empresa + lineas + totales +
                               QStringList{"FACTURA", "R/77", "Fecha: 07/03/2026", "Reparación Nº 1523",
                                           "Lucía Fernández", "50111222X", "Forma de pago: CONTADO", "TOTAL FACTURA",
                                           "Registro Mercantil", "Vencimientos", "06/04/2026", "06/05/2026", "60,50"}},
        {kCarpetaFacturasGarantia,
         empresa + lineas +
             QStringList{"FACTURA GARANTÍA", "G/9", "Fecha: 08/03/2026", "GARANTIAS PHILIPS", "Philips Ibérica S.A.U.",
                         "A28017143", "GW-4471", "50,00", "10,50", "60,50 €", "TOTAL FACTURA"}},
    };
    for (const Case& k : cases) {
        clearPdfs();
        // Goes past the chooser and the process logic straight to the output, with the order
        // number bound to :Num.
        ImprimeDocumento(k.carpeta, "Standard", "WHERE (!NUMERO = :Num)", -1, {1523}, {tsiPDF}, {});
        const QString text = pdfText();
        // Fatal, since the text checks that follow would only repeat the same failure for each
        // expected word.
        ASSERT_FALSE(text.isEmpty()) << k.carpeta;
        for (const QString& e : k.expected)
            EXPECT_TRUE(text.contains(e)) << k.carpeta << ": " << e.toStdString() << "\n" << text.toStdString();
        // Another customer's data here would mean the condition did not limit the document to its
        // order.
        EXPECT_FALSE(text.contains("Pedro Gil")) << k.carpeta;
        EXPECT_TRUE(text.contains("Página 1 de 1")) << k.carpeta;
    }
}

TEST_F(PrintingTest, TheGroupedReceiptListsTheCustomersOrdersOfThatDayByNumber) {
    // Puts a second order on the day wanted. Order 1526, for the same customer a week later, must
    // stay out.
    db::Query::exec(conn(), "UPDATE REPARACIONES SET F_ENTRADA = '2026-03-02' WHERE NUMERO = 1525");
    db::Query::exec(conn(),
                    "INSERT INTO REPARACIONES (NUMERO, NOMBRE, F_ENTRADA, MARCA, AVERIA) VALUES "
                    "(1526, 'Lucía Fernández', '2026-03-09', 'Otra', 'Otro día')");
    ServiciosImpresion s = registro();
    // Replaces the recording of the print step with real output, while the chooser goes on
    // recording. That is why pasos holds one step only.
    s.imprime = [](const QString& carpeta, const QString& formato, const QString& condicion, int fe,
                   const QList<db::Value>& v, TSalidasImpresion salidas,
                   const QString& para) { ImprimeDocumento(carpeta, formato, condicion, fe, v, salidas, para); };
    // Starts from the higher number, so finding 1523 first in the text shows that the list is
    // sorted and does not begin with the order asked for.
    ASSERT_TRUE(ImprimeResguardoAgrupado(conn(), 1525, s));
    EXPECT_EQ(pasos, QStringList{"elige Reparaciones\\Resguardos Agrupados\\ [Standard]"});
    const QString text = pdfText();
    EXPECT_TRUE(text.contains("AGRUPADO")) << text.toStdString();
    EXPECT_TRUE(text.contains("Lucía Fernández")) << text.toStdString();
    // The count covers 1523 and 1525 and leaves out 1526.
    EXPECT_TRUE(text.contains("Aparatos recibidos: 2")) << text.toStdString();
    EXPECT_LT(text.indexOf("1523"), text.indexOf("1525")) << text.toStdString();
    EXPECT_TRUE(text.contains("LG OLED48")) << text.toStdString();
    EXPECT_FALSE(text.contains("Otro día")) << text.toStdString();
    EXPECT_FALSE(text.contains("Pedro Gil")) << text.toStdString();
}

TEST_F(PrintingTest, ThePageChoosesTheFolderAndTheCustomersOwnTemplate) {
    const TFormatosCliente vacio;
    const TFormatosCliente propio = dm_->Clientes().getFormatosCliente("Pedro Gil");
    EXPECT_EQ(propio.Resguardo, "Propio");
    // An unknown customer yields empty formats, not an error.
    EXPECT_EQ(dm_->Clientes().getFormatosCliente("Nadie").Resguardo, "");
    struct Case {
        PaginaReparacion pagina;
        TFormatosCliente f;
        QString carpeta;
        std::optional<QString> pre;
    };
    // With a template of his own the customer's name for it wins, as in the Condiciones row;
    // without one the value in par is proposed. The quote page proposes nothing, which is a null
    // and not an empty text, and a page without a document gives an empty folder.
    const QList<Case> cases{
        {PaginaReparacion::Resguardo, vacio, kCarpetaResguardos, QString("Standard")},
        {PaginaReparacion::Condiciones, propio, kCarpetaResguardos, QString("Propio")},
        {PaginaReparacion::Presupuesto, propio, kCarpetaPresupuestos, std::nullopt},
        {PaginaReparacion::Reparacion, vacio, kCarpetaReparaciones, QString("Standard")},
        {PaginaReparacion::Facturas, vacio, kCarpetaFacturas, QString("Standard")},
        {PaginaReparacion::Otra, propio, QString(), std::nullopt},
    };
    for (const Case& k : cases) {
        const DocumentoPagina d = DocumentoDePagina(k.pagina, k.f, par);
        EXPECT_EQ(d.carpeta, k.carpeta);
        EXPECT_EQ(d.preseleccion, k.pre) << k.carpeta.toStdString();
    }
    struct Paso {
        PaginaReparacion pagina;
        int proceso;
        int ofrecido;  // 0: none
    };
    // A step is offered while the order is short of the page's target and not once it is there:
    // the receipt offers 4 from process 1 but nothing from 4, and the invoice offers 8 from 7 but
    // nothing from 8.
    for (const Paso& k : QList<Paso>{{PaginaReparacion::Condiciones, 1, 4},
                                     {PaginaReparacion::Resguardo, 4, 0},
                                     {PaginaReparacion::Presupuesto, 2, 3},
                                     {PaginaReparacion::Reparacion, 5, 6},
                                     {PaginaReparacion::Facturas, 7, 8},
                                     {PaginaReparacion::Facturas, 8, 0},
                                     {PaginaReparacion::Otra, 0, 0}}) {
        const auto o = PasoTrasImprimir(k.pagina, k.proceso);
        // The result is empty when there is nothing to offer, so it is turned into 0 before
        // comparing.
        EXPECT_EQ(o ? o->proceso : 0, k.ofrecido) << k.proceso;
    }
    EXPECT_EQ(PasoTrasImprimir(PaginaReparacion::Condiciones, 1)->pregunta, "Pasar a Pendiente Reparación ?");
}

TEST_F(PrintingTest, PrintingAReceiptOffersTheNextProcess) {
    par.PasoProceso = true;
    const ResultadoImpresion r = ImprimeReparacion(*dm_, 1523, PaginaReparacion::Condiciones, par, registro());
    // The whole sequence matters: choose, print, ask, and only then change the process. The
    // recipients are the customer's address followed by the depositary's shipping address.
    EXPECT_EQ(pasos, (QStringList{"elige Reparaciones\\Resguardos\\ [Standard]",
                                  "imprime Reparaciones\\Resguardos\\Standard WHERE (!NUMERO = :Num) 1523 para "
                                  "[lucia@example.com,envios@example.com]",
                                  "pregunta Pasar a Pendiente Reparación ?", "proceso 4"}));
    EXPECT_TRUE(r.impreso);
    // The process asked for is also returned, besides being passed to cambiaProceso.
    EXPECT_EQ(r.procesoPedido, 4);

    // Without PasoProceso nothing follows the printing.
    par.PasoProceso = false;
    pasos.clear();
    ImprimeReparacion(*dm_, 1523, PaginaReparacion::Condiciones, par, registro());
    // The two steps left are the chooser and the print.
    EXPECT_EQ(pasos.size(), 2);
}

TEST_F(PrintingTest, InvoicesAreClosedOnlyOnceTheyHaveGoneOut) {
    par.PasoProceso = true;
    // From process 8 the invoice page has no further step to offer, so the warranty invoice is the
    // one question left in the full run below.
    db::Query::exec(conn(), "UPDATE REPARACIONES SET PROCESO = 8 WHERE NUMERO = 1523");

    // A cancelled chooser: nothing printed, nothing closed.
    eligeOk = false;
    ResultadoImpresion r = ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    EXPECT_FALSE(r.impreso);
    EXPECT_FALSE(r.garantiaImpresa);
    // Both the result and the table are checked, as a cancel must leave no mark in either.
    EXPECT_FALSE(cerrada("R", 77));
    EXPECT_FALSE(cerrada("G", 9));

    // A failed output is shown and closes nothing either.
    eligeOk = true;
    falloSalida = true;
    pasos.clear();
    // The exception thrown by the print service must end up in avisaError and not leave the call.
    r = ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    EXPECT_TRUE(pasos.contains("error No se encuentra el formato.")) << pasos.join('\n').toStdString();
    EXPECT_FALSE(cerrada("R", 77));

    // Printed, and in process 8 already: no question, both invoices closed.
    falloSalida = false;
    pasos.clear();
    r = ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    // The warranty invoice comes after the customer's, with its own question, its own chooser and
    // the order's C_FORMATO_IMPRESION as the proposal. It is bound by G and 9 in place of R and
    // 77, and has no e-mail recipients.
    EXPECT_EQ(pasos, (QStringList{
                         "elige Reparaciones\\Facturas\\ [Standard]",
                         // The invoice by its series and number, which name its PDF.
                         "imprime Reparaciones\\Facturas\\Standard WHERE (!SERIE_FACTURA = :Serie) AND "
                         "(!FACTURA = :Fac) AND (!NUMERO = :Num) R,77,1523 para "
                         "[lucia@example.com,envios@example.com]",
                         "pregunta Imprimir Factura de Garantía?", "elige Reparaciones\\Facturas Garantía\\ [Philips]",
                         "imprime Reparaciones\\Facturas Garantía\\Philips WHERE (!SERIE_FACTURA_GARANTIA = :Serie) "
                         "AND (!FACTURA_GARANTIA = :Fac) AND (!NUMERO = :Num) G,9,1523 para []"}));
    EXPECT_TRUE(r.facturaCerrada);
    EXPECT_TRUE(r.facturaGarantiaCerrada);
    EXPECT_TRUE(cerrada("R", 77));
    EXPECT_TRUE(cerrada("G", 9));
}

TEST_F(PrintingTest, TheWarrantyInvoiceLeftUnprintedOrADeliveryNoteStaysOpen) {
    // No to the warranty invoice: the customer's closes, the warranty one stays open.
    par.PasoProceso = true;
    // The No applies to both questions of the run, the change of process and the warranty invoice.
    respuesta = false;
    ResultadoImpresion r = ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    EXPECT_TRUE(pasos.contains("pregunta Pasar a Entregado ?"));
    // Refusing the change of process does not stop the customer's invoice from closing, since it
    // has been printed.
    EXPECT_FALSE(r.procesoPedido.has_value());
    EXPECT_TRUE(cerrada("R", 77));
    EXPECT_FALSE(cerrada("G", 9));

    // A delivery note ("A") closes nothing; with PasoProceso off nothing closes at all.
    db::Query::exec(conn(), "UPDATE CABECERAS_FACTURAS SET CERRADA = FALSE");
    // Changes the customer's side only. TIPO_FACTURACION_GARANTIA is still 'F', which is why the
    // warranty invoice closes in this run.
    db::Query::exec(conn(), "UPDATE REPARACIONES SET TIPO_FACTURACION = 'A' WHERE NUMERO = 1523");
    respuesta = true;
    ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    EXPECT_FALSE(cerrada("R", 77));
    EXPECT_TRUE(cerrada("G", 9));
    db::Query::exec(conn(), "UPDATE CABECERAS_FACTURAS SET CERRADA = FALSE");
    par.PasoProceso = false;
    ImprimeReparacion(*dm_, 1523, PaginaReparacion::Facturas, par, registro());
    // The same invoice closed in the previous run, so PasoProceso is what makes the difference.
    EXPECT_FALSE(cerrada("G", 9));
}

}  // namespace
