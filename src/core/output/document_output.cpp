/*
 * Turns report templates into screen, PDF, export, printer and mail output.
 * ImprimeDocumentoInforme loads a template, completes its main query with a condition and values,
 * and derives the file name; ImprimeListado works on a report the caller already has. Both connect
 * the data through preparaInforme and use the hooks in servicios where set, with built-in steps
 * otherwise. The single SalidaDocumentos keeps number, series, title and file name as members,
 * which the steps of a run read and change, so their order matters: the PDF, for one, comes before
 * the export that borrows its name.
 */
#include "core/output/document_output.h"

#include "core/output/output_folders.h"
#include "core/mail/dispatch.h"
#include "platform/report/exports.h"
#include "platform/report/render.h"
#include "platform/ui/messages.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace output {

SalidaDocumentos& SalidaDocumentos::instancia() {
    static SalidaDocumentos s;
    return s;
}

QString SalidaDocumentos::rutaPdf() const {
    // No file name gives an empty path rather than the bare folder.
    return archivoPdf.isEmpty() ? QString() : carpetaAplicacion("Documentos PDF", false) + archivoPdf;
}

void SalidaDocumentos::preparaInforme(report::Report& r) {
    r.setConnection(servicios.conexion);
    // The report gets plain pointers and fuentes_ keeps the sources alive. The next call clears
    // them, so a report must have finished reading its data before another is prepared.
    fuentes_.clear();
    for (const QString& nombre : r.tpl().datasets) {
        auto f = servicios.datos.value(nombre);
        // A dataset without a supplier is left as the template has it.
        if (!f) continue;
        fuentes_.push_back(f());
        r.setDataSource(nombre, fuentes_.back().get());
    }
}

namespace {

// Whether the desktop has a program for PDF files. xdg-open hands a file
// with no program to nobody and still reports success: its own tool is asked.
bool hayVisorPdf() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the tool the answer is unknown, and unknown counts as yes: AbrePdf then still tries
    // to open the file.
    if (xdgMime.isEmpty()) return true;
    QProcess q;
    q.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    if (!q.waitForFinished(5000)) {
        q.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        q.waitForFinished();
        return true;
    }
    // The tool prints the default program's desktop entry, or nothing when there is none.
    return !q.readAllStandardOutput().trimmed().isEmpty();
#else
    return true;
#endif
}

}  // namespace

// A hook replaces the whole procedure, check and message included. Otherwise the box appears when
// no viewer is known or the desktop refuses the file, so the user still learns where it is.
void AbrePdf(const Servicios& servicios, const QString& ruta) {
    if (servicios.abreFichero) {
        servicios.abreFichero(ruta);
        return;
    }
    if (hayVisorPdf() && QDesktopServices::openUrl(QUrl::fromLocalFile(ruta))) return;
    ui::Messages::information(
        QStringLiteral("Ningún programa de este equipo abre los ficheros PDF: el documento está guardado en «%1».")
            .arg(QDir::toNativeSeparators(ruta)));
}

// Both Excel formats end in .xlsx, matching formatoDe. An unknown format gives an empty text,
// which exportaInforme takes as nothing to export.
QString extensionExportacion(int formatoExportacion) {
    switch (formatoExportacion) {
    case tfeDOCX: return ".docx";
    case tfeHTML: return ".html";
    case tfeXLSX:
    case tfeXLS: return ".xlsx";
    case tfeCSV: return ".csv";
    default: return {};
    }
}

report::ExportFormat formatoDe(int formatoExportacion) {
    switch (formatoExportacion) {
    case tfeDOCX: return report::ExportFormat::Docx;
    case tfeHTML: return report::ExportFormat::Html;
    case tfeCSV: return report::ExportFormat::Csv;
    default: return report::ExportFormat::Xlsx;
    }
}

QString exportaInforme(const report::PreparedReport& r, int formatoExportacion, const QString& nombrePdf) {
    const QString ext = extensionExportacion(formatoExportacion);
    if (ext.isEmpty()) return {};
    // Only the last suffix goes: "A.1.pdf" is exported as "A.1" plus the new extension.
    const QString base = QFileInfo(nombrePdf).completeBaseName();
    const QString ruta = carpetaAplicacion("Exportaciones", true) + base + ext;
    report::exportReport(r, formatoDe(formatoExportacion), ruta);
    return ruta;
}

void enviaPorCorreo(const QString& codigoDocumento, const QString& destinatario, const QString& adjunto) {
    const Servicios& s = SalidaDocumentos::instancia().servicios;
    if (!s.componeCorreo) {
        ui::Messages::error(QStringLiteral("El envío por correo electrónico no está disponible en este programa."));
        return;
    }
    DatosCorreo correo;
    correo.para = destinatario;
    // The hook fills in correo; when it returns false nothing is sent.
    if (!s.componeCorreo(codigoDocumento, destinatario, correo)) return;
    // Set after the hook has run, so whatever the hook put there gives way to the caller's file.
    correo.adjunto = adjunto;
    if (s.enviaCorreo) s.enviaCorreo(correo);
    else mail::EnviaCorreo(correo.de, correo.para, correo.asunto, correo.adjunto, correo.texto, correo.responderA);
}

namespace {

void escribePdf(SalidaDocumentos& st, const report::PreparedReport& r) {
    QString ruta = st.rutaPdf();
    if (st.archivoPdf.isEmpty()) {
        // The dialog opens in the archive folder only when it exists; else it
        // falls back to the working folder.
        const QString carpeta = carpetaAplicacion("Documentos PDF", false);
        QDir().mkpath(carpeta);
        ruta = st.servicios.pideNombrePdf
                   ? st.servicios.pideNombrePdf(carpeta)
                   : QFileDialog::getSaveFileName(nullptr, QStringLiteral("Guardar PDF"), carpeta,
                                                  QStringLiteral("Documentos PDF (*.pdf)"));
        // An empty answer means the user cancelled: no PDF is written.
        if (ruta.isEmpty()) return;
        st.archivoPdf = QFileInfo(ruta).fileName();
    }
    // A missing archive folder would make every PDF fail; it is made here.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    report::writePdf(r, ruta, st.titulo);
    if (st.abrirPdfTrasExportar) AbrePdf(st.servicios, ruta);
}

// Sorts a value by its type, not its place: "A" and 125 give series A and number 125 in either
// order. Fractions are cut, so 12.9 becomes 12; other types change nothing.
void tomaNumeroOSerie(SalidaDocumentos& st, const db::Value& v) {
    switch (v.type()) {
    case db::Type::Integer: st.numero = v.asInt(); break;
    case db::Type::Decimal:
    case db::Type::Float: st.numero = qint64(v.asDouble()); break;
    case db::Type::Text: st.serie = v.asString(); break;
    default: break;
    }
}

}  // namespace

void SalidaDocumentos::ImprimeDocumentoInforme(const QString& raiz, const QString& carpetaDoc, const QString& formato,
                                               const QString& condicion, int formatoExportacion,
                                               const QList<db::Value>& valores, TSalidasImpresion salidas,
                                               const QString& destinatario) {
    carpeta = normalizaCarpeta(carpetaDoc);
    // A stand-by number from the clock, to the millisecond: 15 digits, which fit in 64 bits. A
    // numeric value among the first two replaces it below.
    numero = QDateTime::currentDateTime().toString("yyMMddhhmmsszzz").toLongLong();

    report::Report r;
    completaFormatos(normalizaCarpeta(raiz) + carpeta);
    r.load(normalizaCarpeta(raiz) + carpeta + formato + ".fr3");
    if (r.hasQuery("qMain")) {
        report::ReportQuery q = r.query("qMain");
        QString cond = condicion;
        // Each "!" in the condition stands for the main table's alias: with alias C, "!.ID = 5"
        // becomes "C.ID = 5". All of them are replaced, so a condition has to write "not equal" as
        // "<>".
        cond.replace('!', aliasPrincipal(q.sqlLines()));
        q.addSqlLine(cond);
        // Counted once the condition is in, as it may bring parameters of its own. Surplus values
        // are ignored and parameters without a value are left alone.
        const int n = std::min(int(valores.size()), q.paramCount());
        for (int i = 0; i < n; ++i) q.setParam(i, valores[i]);
        for (int i = 0; i < std::min(2, int(valores.size())); ++i)
            if (!valores[i].isNull()) tomaNumeroOSerie(*this, valores[i]);
    }
    // Needs the number and series taken from the values above, and has to precede setTitle and the
    // outputs, which use the title and names.
    nombresArchivoDocumento(carpeta, serie, numero, titulo, codigo, archivoPdf);
    r.setTitle(titulo);
    preparaInforme(r);

    if (salidas.contiene(tsiPantalla)) {
        // The preview has pages of its own, released at the end of this block; the other outputs
        // share the second preparation below.
        const report::PreparedReport vista = r.prepare();
        if (servicios.vistaPrevia) servicios.vistaPrevia(vista);
        else report::showPreview(vista, nullptr);
    }
    const report::PreparedReport listo = r.prepare();
    if (salidas.contiene(tsiPDF)) escribePdf(*this, listo);
    if (salidas.contiene(tsiExportacion))
        exportaInforme(listo, formatoExportacion, archivoPdf.isEmpty() ? formato : archivoPdf);
    if (salidas.contiene(tsiImpresora)) {
        if (servicios.imprime) servicios.imprime(listo);
        else report::printReport(listo, nullptr, true);
    }
    if (salidas.contiene(tsiEMAIL)) enviaPorCorreo(codigo, destinatario, rutaPdf());
}

QString SalidaDocumentos::ImprimeListado(report::Report& r, const QString& formato, TSalidasImpresion salidas,
                                         int formatoExportacion) {
    // Another listing of the same template within the same second keeps its
    // file: this one takes the next free "_2", "_3"...
    const QString base = formato + QDateTime::currentDateTime().toString("yyMMdd_hhmmss");
    const QString carpeta = carpetaAplicacion("Documentos PDF", false);
    QString nombre = base + ".pdf";
    for (int n = 2; QFileInfo::exists(carpeta + nombre); ++n) nombre = QString("%1_%2.pdf").arg(base).arg(n);
    const QString pdf = carpeta + nombre;
    r.setTitle(nombre);
    preparaInforme(r);
    std::optional<report::PreparedReport> listo;
    // Lays out the pages at the first request and hands the same ones to each later output; a run
    // that asks only for the PDF never calls it.
    auto prepara = [&]() -> const report::PreparedReport& {
        if (!listo) listo = r.prepare();
        return *listo;
    };
    if (salidas.contiene(tsiPantalla)) {
        if (servicios.vistaPrevia) servicios.vistaPrevia(prepara());
        else report::showPreview(prepara(), nullptr);
    }
    if (salidas.contiene(tsiImpresora)) {
        if (servicios.imprime) servicios.imprime(prepara());
        else report::printReport(prepara(), nullptr, true);
    }
    if (salidas.contiene(tsiPDF)) {
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        // Pages already prepared for the screen, the printer or an export to
        // come are written as they are; else each page is written as it is
        // laid out, so a long listing never holds all its pages.
        if (listo || salidas.contiene(tsiExportacion)) report::writePdf(prepara(), pdf, nombre);
        else report::writePdf(r, pdf, nombre);
        if (abrirPdfTrasExportar) AbrePdf(servicios, pdf);
    }
    if (salidas.contiene(tsiExportacion)) exportaInforme(prepara(), formatoExportacion, nombre);
    if (salidas.contiene(tsiEMAIL)) enviaPorCorreo(QStringLiteral("ClaveINI"), QStringLiteral("EMail"), pdf);
    // The name without its folder, returned whether or not a PDF was asked for.
    return nombre;
}

}  // namespace output

void ImprimeDocumento(const QString& carpeta, const QString& formato, const QString& condicion, int formatoExportacion,
                      const QList<db::Value>& valores, TSalidasImpresion salidas, const QString& destinatario) {
    output::SalidaDocumentos::instancia().ImprimeDocumentoInforme(
        output::formatosDocumentos(), carpeta, formato, condicion, formatoExportacion, valores, salidas, destinatario);
}

void ImprimeEtiqueta(const QString& carpeta, const QString& formato, const QString& condicion,
                     int /*formatoExportacion*/, const QList<db::Value>& valores, TSalidasImpresion salidas,
                     const QString& destinatario) {
    // The set is a copy, so the caller's stays as it was. With the export taken out, the -1 passed
    // below is never used as a format.
    salidas.excluye(tsiExportacion);
    output::SalidaDocumentos::instancia().ImprimeDocumentoInforme(output::formatosEtiquetas(), carpeta, formato,
                                                                  condicion, -1, valores, salidas, destinatario);
}
