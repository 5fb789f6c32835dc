#pragma once
// Prepared pages onto paper: painting, PDF, printer and the preview window.

#include "platform/report/report.h"

#include <QFont>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

QFont makeFont(const Font& f);

// Paints one page with the paper's top left corner at the device's origin.
void paintPage(QPainter& p, const PreparedReport& r, int page, double dpiX, double dpiY);
void paintPage(QPainter& p, const RenderPage& page, int pageCount, double dpiX, double dpiY);

// PDF with embedded fonts; `title` goes into the document's properties.
void writePdf(const PreparedReport& r, const QString& fileName, const QString& title = {});
// The same straight from the report, each page written as it is laid out
// and then dropped (see Report::streamPages); the file appears only whole.
void writePdf(Report& r, const QString& fileName, const QString& title = {});

// Sets the printer's paper to the report's and paints every page in its range.
void printTo(const PreparedReport& r, QPrinter& printer);

// With the printer dialog first (false when the user cancels it), or
// straight to the default printer.
bool printReport(const PreparedReport& r, QWidget* parent, bool showDialog);

// The file an export of a report titled `title` proposes: its name (without
// an extension it already has) with `extension` ("…/x.pdf"), in the program
// folder's "Documentos PDF", made when missing.
QString exportProposal(const QString& title, const QString& extension);

// A printer dialog (or a window whose printer dialogs) printing to a file
// proposes `file` (the exportProposal of its document).
void proposePrintFile(QWidget* dialog, const QString& file);

// Qt's print preview with print, zoom, page navigation and an export
// menu (PDF, DOCX, HTML, XLSX, CSV).
void showPreview(const PreparedReport& r, QWidget* parent);

}  // namespace report
