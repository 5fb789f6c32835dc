#include "core/output/output_folders.h"
#include "core/output/document_output.h"
#include "core/output/support/output_fixture.h"
#include "platform/report/render.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/report/support/read_back.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {

using test::OutputTest;

// The folder does two jobs: it locates the template below the documents folder and decides the
// title, the code and the file name, here "OT_RES" and "Resguardo".
const char* kReceipts = "Reparaciones\\Resguardos\\";

TEST_F(OutputTest, AReceiptToPdfShowsCustomerDeviceAndCompany) {
    // The values fill the parameters of the WHERE text by position, so 1523 goes to :Num. It also
    // ends up in the title and in both file names.
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO = :Num)", tfeXLSX, {1523}, {tsiPDF, tsiExportacion}, {});
    const output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
    EXPECT_EQ(st.titulo, "Resguardo 1523");
    EXPECT_EQ(st.codigo, "OT_RES");
    const QString pdf = home() + "Documentos PDF/OT_RES_1523.PDF";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = test::pdfText(pdf);
    for (const char* expected :
         {"Servicio Técnico Brenvo", "Calle Mayor 12", "B12345678", "RESGUARDO DE DEPÓSITO", "Nº 1523",
          "Entrada: 02/03/2026", "Lucía Fernández", "Avenida del Sol 4, 2º B", "28020 Madrid", "600111222", "Televisor",
          "Philips", "55PUS8507", "SN-99812", "Mando a distancia", "No enciende; el piloto parpadea en rojo.",
          "se entenderá", "Firma del cliente", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Pedro Gil"));             // "qMain" restricted to the document
    EXPECT_EQ(log, QStringList{"abre OT_RES_1523.PDF"});  // "Mostrar PDF" is on by default

    const QString xlsx = home() + "Exportaciones/OT_RES_1523.xlsx";
    ASSERT_TRUE(QFileInfo::exists(xlsx));
    EXPECT_TRUE(test::xlsxCells(xlsx).contains(QStringLiteral("Lucía Fernández")));
}

TEST_F(OutputTest, OutputsComeInTheirFixedOrderWithTheMailLastCarryingThePdf) {
    // Otherwise "abre ..." would come into the log between the lines compared below.
    output::SalidaDocumentos::instancia().abrirPdfTrasExportar = false;
    // The outputs are listed in a mixed order on purpose. The log must show the printer first and
    // the mail last, and "(existe)" proves that the PDF was on disk when the mail went out. Export
    // and PDF write no log line, so the CSV is looked for as a file.
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO = :Num)", tfeCSV, {1524},
                     {tsiEMAIL, tsiImpresora, tsiExportacion, tsiPDF}, "pedro@example.com");
    EXPECT_EQ(log, (QStringList{"impresora 1 páginas", "compone OT_RES para pedro@example.com",
                                "envía a pedro@example.com con OT_RES_1524.PDF (existe)"}));
    EXPECT_TRUE(QFileInfo::exists(home() + "Exportaciones/OT_RES_1524.csv"));

    log.clear();
    composeOk = false;  // the compose window cancelled: nothing is sent
    // With no address given, the compose step still runs and gets an empty recipient, which is why
    // the logged line ends in a space. The format is -1 because nothing is exported.
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO = :Num)", -1, {1524}, {tsiPantalla, tsiEMAIL}, {});
    EXPECT_EQ(log, (QStringList{"pantalla 1 páginas", "compone OT_RES para "}));

    log.clear();
    // Without a compose service the mail output must give an error message, and neither compose
    // nor send anything. The next SetUp installs the service again.
    output::SalidaDocumentos::instancia().servicios.componeCorreo = nullptr;
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Error,
                QStringLiteral("El envío por correo electrónico no está disponible en este programa."), ui::Result::Ok);
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO = :Num)", -1, {1524}, {tsiEMAIL}, {});
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OutputTest, ASalesInvoiceIsRestrictedBySeriesAndNumberAndNamedAfterThem) {
    // Two parameters, filled in order: 'A' for :Serie and 15 for :Factura. Both go into the name,
    // joined as A_15.
    ImprimeDocumento("Ventas\\Facturas\\", "Standard", "WHERE (!SERIE_FACTURA = :Serie) AND (!FACTURA = :Factura)", -1,
                     {QString("A"), 15}, {tsiPDF}, {});
    const output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
    EXPECT_EQ(st.titulo, "Factura Ventas A_15");
    const QString pdf = home() + "Documentos PDF/VEN_FAC_A_15.PDF";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("A/15"));
    // The sample lines are 1 x 70 = 70 and 1.5 x 20 = 30, which add up to the base of 100; 21 % of
    // it is 21, and the total 121.
    EXPECT_TRUE(text.contains(QRegularExpression("Fuente de alimentación\\s+1\\s+70,00\\s+0\\s+70,00")));
    EXPECT_TRUE(text.contains(QRegularExpression("Mano de obra\\s+1,5\\s+20,00\\s+0\\s+30,00")));
    // The VAT breakdown: base, VAT percent and amount, surcharge percent and amount.
    EXPECT_TRUE(text.contains(QRegularExpression("Base imponible\\s+% IVA\\s+Cuota IVA")));
    EXPECT_TRUE(text.contains(QRegularExpression("100,00\\s+21,00 %\\s+21,00\\s+0,00 %\\s+0,00")));
    EXPECT_TRUE(text.contains(QRegularExpression("TOTAL FACTURA\\s+121,00 €")));
    // This line belongs to invoice 16 of the same series, so it would appear if the lines were not
    // restricted by number.
    EXPECT_FALSE(text.contains("Cable HDMI"));
}

TEST_F(OutputTest, NamesComeFromTheParametersOrTheClockAndUnknownFoldersKeepThePreviousNames) {
    output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
    st.abrirPdfTrasExportar = false;
    // No number among the parameters: the date and time stand in for it.
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO > 0)", -1, {}, {tsiPDF}, {});
    EXPECT_TRUE(QRegularExpression("^OT_RES_\\d{15}\\.PDF$").match(st.archivoPdf).hasMatch())
        << st.archivoPdf.toStdString();
    // The filter NUMERO > 0 lets the three sample receipts through, hence three pages.
    EXPECT_TRUE(test::pdfText(st.rutaPdf()).contains("Página 3 de 3"));  // one receipt per page

    // A folder outside the table of documents keeps the last names.
    writeTemplate("Documentos/Talleres/Varios/Libre.fr3",
                  "<report name=\"Libre\"><title height=\"10\"><text left=\"0\" top=\"0\" width=\"80\" height=\"6\">"
                  "Sin consulta principal</text></title></report>");
    // Run with no outputs at all, only to set the names: the call works them out even when it
    // produces nothing.
    ImprimeDocumento(kReceipts, "Standard", "WHERE (!NUMERO = :Num)", -1, {1523}, {}, {});
    // This folder has no names of its own, so the PDF is written over the name left by receipt
    // 1523. The template has no main query, so the filter and its value 99 have nothing to
    // restrict.
    ImprimeDocumento("Talleres\\Varios\\", "Libre", "WHERE (!NUMERO = :Num)", -1, {99}, {tsiPDF}, {});
    EXPECT_EQ(st.archivoPdf, "OT_RES_1523.PDF");
    EXPECT_TRUE(test::pdfText(st.rutaPdf()).contains("Sin consulta principal"));
}

// With no name known for the document, the PDF's name is asked in a file
// dialog that opens in the archive folder, made when missing.
TEST_F(OutputTest, ThePdfNameIsAskedInTheArchiveFolder) {
    writeTemplate("Documentos/Talleres/Varios/Libre.fr3",
                  "<report name=\"Libre\"><title height=\"10\"><text left=\"0\" top=\"0\" width=\"80\" "
                  "height=\"6\">Libre</text></title></report>");
    const QString archivo = QDir(home() + "Documentos PDF").absolutePath();
    // The folder must be missing at the start, or the test would not show that asking for the name
    // creates it.
    ASSERT_FALSE(QFileInfo::exists(archivo));
    QString carpeta;
    QTimer vigia;
    // The dialog blocks inside ImprimeDocumento, so a repeating timer looks for it from within the
    // dialog's own event loop, notes its folder and cancels it. If no dialog comes up, `carpeta`
    // stays empty and the comparison fails instead of the test hanging.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            carpeta = d->directory().absolutePath();
            d->reject();
        }
    });
    vigia.start(20);
    // The same unknown folder as in the test before, but the fixture has reset the singleton, so
    // there is no earlier name to reuse and it must be asked for.
    ImprimeDocumento("Talleres\\Varios\\", "Libre", "WHERE (!NUMERO = :Num)", -1, {99}, {tsiPDF}, {});
    vigia.stop();
    EXPECT_EQ(carpeta, archivo);
    // Cancelled: nothing written.
    EXPECT_TRUE(QDir(archivo).isEmpty());
}

TEST_F(OutputTest, ABrokenTemplateGivesAMessageNamingTheFileAndOutputsNothing) {
    writeTemplate("Documentos/Reparaciones/Resguardos/Roto.fr3", "<report><detail><text>sin cerrar</report>");
    test::ScriptedMessages msgs;
    msgs.acknowledgeNotices();
    // guard() turns the exception into one error message and returns false. The printer is among
    // the outputs so that the empty log proves the template is read before any output starts.
    EXPECT_FALSE(ui::guard([] {
        ImprimeDocumento(kReceipts, "Roto", "WHERE (!NUMERO = :Num)", -1, {1523}, {tsiPDF, tsiImpresora}, {});
    }));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.texts()[0].contains(
        home() + QStringLiteral("Formatos Impresión/Documentos/Reparaciones/Resguardos/Roto.fr3")))
        << msgs.texts()[0].toStdString();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home() + "Documentos PDF/OT_RES_1523.PDF"));

    msgs.clear();
    // A template that does not exist fails in the same way, with one message of its own. The
    // earlier messages are cleared first so that the count starts from zero.
    EXPECT_FALSE(ui::guard([] { ImprimeDocumento(kReceipts, "NoExiste", "", -1, {}, {tsiPDF}, {}); }));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith(QStringLiteral("No existe el formato de impresión")))
        << msgs.texts()[0].toStdString();
}

TEST_F(OutputTest, TheRepairListingGroupsByCustomerWithCountsAndTotals) {
    report::Report r;
    // Loaded and rendered directly, without SalidaDocumentos, so the test has to hand over the
    // connection itself.
    r.load(output::formatosInformes() + "Reparaciones/Listado por Cliente.fr3");
    r.setConnection(&conn());
    const QString pdf = tempPath("listado.pdf");
    report::writePdf(r.prepare(), pdf);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression("2 reparaciones\\s+214,99")));  // Lucía: 125,00 + 89,99
    EXPECT_TRUE(text.contains(QRegularExpression("1 reparaciones\\s+45,00")));
    // The two groups add up: 214.99 + 45.00 = 259.99, from 2 + 1 repairs.
    EXPECT_TRUE(text.contains(QRegularExpression("Total: 3 reparaciones\\s+259,99")));
    EXPECT_TRUE(text.contains(QRegularExpression("1525\\s+04/03/2026\\s+Televisor LG OLED48\\s+2\\s+Jorge\\s+89,99")));
}

TEST(OutputNamesTest, AliasesAndDocumentNamesFollowTheListingLayout) {
    // The alias is taken from the line after FROM, trimmed: its last word plus a dot, so
    // "REPARACIONES R" gives "R." and a table without an alias gives its own name. With nothing
    // after FROM the result is empty.
    EXPECT_EQ(output::aliasPrincipal({"SELECT R.NUMERO", "FROM", "  REPARACIONES R  "}), "R.");
    EXPECT_EQ(output::aliasPrincipal({"SELECT NUMERO", "FROM", "ARTICULOS"}), "ARTICULOS.");
    EXPECT_EQ(output::aliasPrincipal({"SELECT 1", "FROM"}), "");
    QString titulo = "x", codigo = "y", archivo = "z";
    EXPECT_TRUE(output::nombresArchivoDocumento("Reparaciones\\Facturas\\", "A", 15, titulo, codigo, archivo));
    EXPECT_EQ(titulo, "Factura A_15");
    EXPECT_EQ(archivo, "OT_FAC_A_15.PDF");
    // For a folder it does not know the function returns false and leaves its three output
    // arguments alone, so `codigo` still holds the value of the call before.
    EXPECT_FALSE(output::nombresArchivoDocumento("Compras\\Facturas de Compra\\", "A", 1, titulo, codigo, archivo));
    EXPECT_EQ(codigo, "OT_FAC");
    EXPECT_EQ(output::extensionExportacion(tfeXLS), ".xlsx");  // the old binary format's modern counterpart
    EXPECT_EQ(output::extensionExportacion(7), "");
}

}  // namespace

namespace {

TEST_F(OutputTest, AListingRunsItsOutputsInListingOrderNamedAfterTheTemplateAndTime) {
    output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
    st.abrirPdfTrasExportar = false;
    report::Report r;
    r.load(output::formatosInformes() + "Reparaciones/Listado por Cliente.fr3");
    report::ReportQuery q = r.query("qMain");
    QStringList lines = q.sqlLines();
    // Goes in ahead of the query's last line, so that line still closes the statement. The
    // parameter is set after the new text, because :Cliente comes in with it.
    lines.insert(lines.size() - 1, "WHERE (R.NOMBRE = :Cliente)");
    q.setSqlLines(lines);
    q.setParam(0, QString("Pedro Gil"));
    const QString nombre =
        st.ImprimeListado(r, "Listado por Cliente", {tsiEMAIL, tsiExportacion, tsiPDF, tsiImpresora}, tfeHTML);
    // Date and time follow the template name with no separator, as six digits, an underscore and
    // six more. The name is returned because the test could not predict it, and the HTML export
    // shares its base name.
    EXPECT_TRUE(QRegularExpression("^Listado por Cliente\\d{6}_\\d{6}\\.pdf$").match(nombre).hasMatch())
        << nombre.toStdString();
    // The printer precedes the mail although the set names the mail first, and the attached PDF
    // already exists by then.
    EXPECT_EQ(log, (QStringList{"impresora 1 páginas", "compone ClaveINI para EMail",
                                "envía a EMail con " + nombre + " (existe)"}));
    const QString text = test::pdfText(home() + "Documentos PDF/" + nombre);
    EXPECT_TRUE(text.contains("Total: 1 reparaciones"));
    EXPECT_FALSE(text.contains(QStringLiteral("Lucía")));
    EXPECT_TRUE(QFileInfo::exists(home() + "Exportaciones/" + QFileInfo(nombre).completeBaseName() + ".html"));
}

}  // namespace

TEST_F(OutputTest, ARepairsDeliveryNoteShowsItsLinesTotalsDueDatesAndLegalText) {
    // The amounts agree with each other: 21 % of 98 is 20.58, the total is 118.58, and the two due
    // dates take half each, 59.29.
    conn().execute(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, NOMBRE, RAZON_SOCIAL, CALLE, NIF, FORMA_PAGO, DESCUENTO, "
        "DPP, IVA, RE, BRUTO, IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, CUOTA_IVA, CUOTA_RE, LIQUIDO, "
        "VENCIMIENTO1, IMPORTE1, VENCIMIENTO2, IMPORTE2) VALUES (7, :F, :NOM, :RS, 'Avenida del Sol 4', "
        "'50111222X', 'RECIBO', 0, 0, 21, 0, 98, 0, 0, 98, 20.58, 0, 118.58, :V1, 59.29, :V2, 59.29)",
        {{"F", QDate(2026, 3, 5)},
         {"NOM", QString("Lucía Fernández")},
         {"RS", QString("Lucía Fernández Ruiz")},
         {"V1", QDate(2026, 4, 4)},
         {"V2", QDate(2026, 5, 4)}});
    // The line has 100 as gross and 98 as amount; the document must print 98,00, the figure its
    // base is built on.
    conn().execute(
        "INSERT INTO LINEAS_ALBARANES (ID, ALBARAN, DESCRIPCION, BRUTO, IMPORTE, REPARACION) "
        "VALUES (GEN_ID(LINEAS_ALBARANES_ID_GEN, 1), 7, :D, 100, 98, 1523)",
        {{"D", QString("Reparación Nº 1523")}});
    ImprimeDocumento("Ventas\\Albaranes\\", "Standard", "WHERE (!ALBARAN = :Albaran)", -1, {7}, {tsiPDF}, {});
    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("ALBARÁN")));
    EXPECT_TRUE(text.contains("Servicio Técnico Brenvo"));
    EXPECT_TRUE(text.contains("Lucía Fernández Ruiz"));
    EXPECT_TRUE(text.contains(QRegularExpression("Reparación Nº 1523\\s+0,00\\s+98,00")));
    EXPECT_TRUE(text.contains(QRegularExpression("Base imponible\\s+98,00")));
    EXPECT_TRUE(text.contains(QRegularExpression("IVA \\(21 %\\)\\s+20,58")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("TOTAL ALBARÁN\\s+118,58 €"))));
    EXPECT_TRUE(text.contains(QRegularExpression("04/05/2026\\s+59,29")));
    EXPECT_TRUE(text.contains("Inscrita en el Registro Mercantil de Madrid."));
}
