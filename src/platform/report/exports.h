#pragma once
// Export files of a prepared report. CSV, XLSX and DOCX carry the texts of
// the printed bands as rows, their items placed in columns by position;
// HTML reproduces the pages.

#include "platform/report/report.h"

namespace report {

enum class ExportFormat { Pdf, Docx, Html, Xlsx, Csv };

QString exportFormatName(ExportFormat f);  // "PDF", "DOCX", ...
QString exportExtension(ExportFormat f);   // ".pdf", ".docx", ...

// Overwrites the file without asking; faults throw Error naming the file.
void exportReport(const PreparedReport& r, ExportFormat f, const QString& fileName);

void exportCsv(const PreparedReport& r, const QString& fileName);  // ";" separated, UTF-8
void exportHtml(const PreparedReport& r, const QString& fileName);
void exportXlsx(const PreparedReport& r, const QString& fileName);
void exportDocx(const PreparedReport& r, const QString& fileName);

}  // namespace report
