#pragma once
// The document output: loads the chosen template, restricts "qMain" to the
// document, names the archived PDF after it and produces the outputs in
// their fixed order, the e-mail last. Errors of loading, the database,
// preview, printing and files reach the caller (as report::Error or
// db::Error); outputs already produced stay.

#include "core/output/print_outputs.h"
#include "platform/db/value.h"
#include "platform/report/exports.h"
#include "platform/report/report.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace output {

// What the mail compose window returns and the mail dispatch sends.
struct DatosCorreo {
    QString de;
    QString para;
    QString asunto;
    QString adjunto;  // the PDF
    QString texto;
    QString responderA;
};

// What the program installs: the connection, its own data for templates,
// and the windows and services the output uses. Tests replace the windows.
struct Servicios {
    db::Connection* conexion = nullptr;
    // Program data by the names templates use ("Cliente", "DatosEmpresa").
    QMap<QString, std::function<std::unique_ptr<report::DataSource>()>> datos;

    // Preview window; by default Qt's print preview.
    std::function<void(const report::PreparedReport&)> vistaPrevia;
    // Printer (with its dialog); by default the system's printers.
    std::function<void(const report::PreparedReport&)> imprime;
    // The mail compose window (TFMsg.EnviaMail): true when the user pressed OK.
    std::function<bool(const QString& codigoDocumento, const QString& destinatario, DatosCorreo& correo)> componeCorreo;
    // The mail dispatch; empty: mail::EnviaCorreo.
    std::function<void(const DatosCorreo& correo)> enviaCorreo;
    // Opens a written PDF with the desktop's program ("Mostrar PDF").
    std::function<void(const QString& fichero)> abreFichero;
    // Asks where to write a PDF that has no name yet; empty: no PDF.
    std::function<QString(const QString& carpeta)> pideNombrePdf;
};

// "Mostrar PDF": the written PDF opened with the desktop's program (the
// service when one is installed); with no program for PDF files the user
// is told so and where the file is.
void AbrePdf(const Servicios& servicios, const QString& ruta);

// The state the output keeps for the whole run, and its services.
class SalidaDocumentos {
public:
    static SalidaDocumentos& instancia();

    Servicios servicios;
    // The chooser's "Mostrar PDF": open the PDF after writing it.
    bool abrirPdfTrasExportar = true;

    // Of the last document.
    QString carpeta;
    QString serie;
    qint64 numero = 0;
    QString titulo;
    QString codigo;
    QString archivoPdf;  // name only ("OT_RES_1523.PDF")

    QString rutaPdf() const;  // "<programa>/Documentos PDF/<archivoPdf>"

    void ImprimeDocumentoInforme(const QString& raiz, const QString& carpeta, const QString& formato,
                                 const QString& condicion, int formatoExportacion, const QList<db::Value>& valores,
                                 TSalidasImpresion salidas, const QString& destinatario);

    // A listing's run, its "qMain" already restricted by the caller: preview,
    // printer, PDF, export and e-mail in this order, every file named after
    // the template and the time ("<formato>yymmdd_hhmmss.pdf"). Returns
    // that name.
    QString ImprimeListado(report::Report& r, const QString& formato, TSalidasImpresion salidas,
                           int formatoExportacion);

    // The report with the connection and the program's data attached.
    void preparaInforme(report::Report& r);

private:
    std::vector<std::unique_ptr<report::DataSource>> fuentes_;
};

// Extension of an export format's file (the old binary spreadsheet ".xls"
// is written as its modern counterpart, ".xlsx"); empty for an index
// outside the formats.
QString extensionExportacion(int formatoExportacion);
report::ExportFormat formatoDe(int formatoExportacion);

// Writes the export file of a prepared report into "Exportaciones" under the
// PDF's name with the format's extension; returns the path, empty when the
// format index exports nothing.
QString exportaInforme(const report::PreparedReport& r, int formatoExportacion, const QString& nombrePdf);

// Sends the written PDF: the compose window, then the mail dispatch.
void enviaPorCorreo(const QString& codigoDocumento, const QString& destinatario, const QString& adjunto);

}  // namespace output

void ImprimeDocumento(const QString& carpeta, const QString& formato, const QString& condicion, int formatoExportacion,
                      const QList<db::Value>& valores, TSalidasImpresion salidas, const QString& destinatario);
// Labels: the export format is ignored, no export file is written.
void ImprimeEtiqueta(const QString& carpeta, const QString& formato, const QString& condicion, int formatoExportacion,
                     const QList<db::Value>& valores, TSalidasImpresion salidas, const QString& destinatario);
