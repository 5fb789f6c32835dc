/*
 * Gathers the data of a till document, turns a template into a prepared report and sends the cash
 * drawer its opening pulse. DatosDocumento collects the invoice, lines, totals and tickets when it
 * is built; PreparaDocumento hands them to a template from the folder of CarpetaInformes and
 * prepares it. The result goes out through the functions held by ImpresionTPV. The drawer pulse
 * takes its own path, straight to a device or a print queue, with no report involved.
 */
#include "pos/printing.h"

#include "core/output/dataset_source.h"
#include "pos/data_module.h"
#include "platform/db/query.h"
#include "platform/os/paths.h"
#include "platform/report/render.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include <memory>

namespace pos {

QString CarpetaInformes() {
    os::completeFromShipped("Formatos TPV/");
    return os::programFolder() + "Formatos TPV/";
}

namespace {

// The rows of a statement, held for the report.
std::unique_ptr<report::RowsSource> filas(db::Connection& c, const QString& sql, const db::Params& p = {}) {
    // The rows are fetched in full, so the source does not depend on the query, which ends with
    // this function.
    db::Query q(c, sql);
    q.setParams(p);
    q.execute();
    QStringList campos;
    for (const db::Column& col : q.columns()) campos << col.name;
    return std::make_unique<report::RowsSource>(campos, q.fetchAll());
}

}  // namespace

DatosDocumento::DatosDocumento(TDM& dm) {
    db::Connection& c = dm.DatabaseMAESTROS;
    const db::Params factura{{"SERIE", dm.vSerieFactura}, {"FACTURA", dm.vFacturaTiquet}};
    parametros_ = factura;
    parametros_.push_back({"TICKET", dm.vTicket});
    // The plain pointer is taken before the move, which leaves `fuente` null. The object itself
    // stays where it is on the heap, so the pointer in fuentes_ holds for as long as propias_ owns
    // it.
    auto anade = [this](const char* nombre, std::unique_ptr<report::DataSource> fuente) {
        fuentes_.push_back({nombre, fuente.get()});
        propias_.push_back(std::move(fuente));
    };
    anade("frxDBCabecera",
          filas(c, "SELECT * FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA", factura));
    // The lines as the grid shows them, VAT-inclusive values included.
    anade("frxDBLineas", std::make_unique<output::FuenteDataset>(dm.TLin));
    const TotalesTiquet t = dm.qTotales();
    // A single row: its values must follow the order of the column names, since the two lists are
    // passed separately.
    anade("frxDBQTotales",
          std::make_unique<report::RowsSource>(
              QStringList{"SumBruto", "SumImporte", "SumDescuento", "SumBrutoIVA", "SumImporteIVA", "SumDescuentoIVA"},
              std::vector<db::Row>{{db::Value::money(t.SumBruto), db::Value::money(t.SumImporte),
                                    db::Value::money(t.SumDescuento), db::Value::money(t.SumBrutoIVA),
                                    db::Value::money(t.SumImporteIVA), db::Value::money(t.SumDescuentoIVA)}}));
    anade("frxDBTiquets",
          filas(c, "SELECT * FROM TIQUETS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA AND TICKET = :TICKET",
                parametros_));
    anade("DatosEmpresa", filas(c, "SELECT * FROM DATOS_EMPRESA"));
    // The closing report: the day's tickets.
    anade("Informe", filas(c,
                           "SELECT * FROM TIQUETS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA "
                           "ORDER BY TICKET, ID",
                           factura));
}

DatosDocumento::~DatosDocumento() = default;

report::PreparedReport PreparaDocumento(TDM& dm, const QString& fichero) {
    report::Report r;
    r.load(CarpetaInformes() + fichero);
    r.setConnection(&dm.DatabaseMAESTROS);
    // Must live until prepare() has run, because the report is given plain pointers to the sources
    // it owns.
    const DatosDocumento datos(dm);
    r.setQueryParams(datos.parametros());
    for (const auto& [nombre, fuente] : datos.fuentes()) r.setDataSource(nombre, fuente);
    // The template's file name becomes the title, which the printer dialog uses for the print job
    // and for the proposed PDF name.
    r.setTitle(fichero);
    return r.prepare();
}

namespace {

// The printer dialog; a document printed to a file goes, unless the user
// says otherwise, to the program folder's "Documentos PDF" under its name.
void imprimeConDialogo(const report::PreparedReport& r) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(r.title);
    QPrintDialog dlg(&printer);
    dlg.setMinMax(1, r.pageCount());
    report::proposePrintFile(&dlg, report::exportProposal(r.title, QStringLiteral(".pdf")));
    // Cancelling prints nothing and is not reported to the caller.
    if (dlg.exec() != QDialog::Accepted) return;
    report::printTo(r, printer);
}

}  // namespace

// Made on the first call and shared from then on: a function assigned through the reference stays
// in force for later calls.
Impresion& ImpresionTPV() {
    static Impresion impresion{
        imprimeConDialogo,
        [](const report::PreparedReport& r) { report::printReport(r, nullptr, false); },
        [](const report::PreparedReport& r) { report::showPreview(r, nullptr); },
    };
    return impresion;
}

// The length is given because the third byte is zero: without it the array would end after the
// first two bytes.
QByteArray PulsoCajon() {
    // ESC p m t1 t2: a pulse on pin 2 of the drawer connector, 50 ms on, 250 ms off.
    return QByteArray("\x1b\x70\x00\x19\xfa", 5);
}

bool EnviaPulsoCajon(const QString& destino) {
    const QString d = destino.trimmed();
    if (d.isEmpty()) return true;
    if (d.startsWith("lp:")) {
        // The queue goes as one argument of lp, never through a shell.
        QProcess lp;
        // mid(3) drops the prefix, so "lp:Tiquets" prints to the queue "Tiquets". The raw option
        // has the bytes passed on unfiltered.
        lp.start("lp", {"-d", d.mid(3), "-o", "raw"});
        if (!lp.waitForStarted(5000)) return false;
        lp.write(PulsoCajon());
        // Closing its input tells lp that the data is complete; otherwise it would go on reading
        // and the wait below would run out.
        lp.closeWriteChannel();
        return lp.waitForFinished(10000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
    }
    // Append keeps what a regular file already holds; WriteOnly alone would truncate it.
    QFile f(d);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return f.write(PulsoCajon()) == PulsoCajon().size();
}

}  // namespace pos
