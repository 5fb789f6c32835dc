#pragma once
// Independent readers of what the report engine writes.

#include "support/qt_print.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace test {

// The text of a PDF as pdftotext lays it out (-layout), pages split by \f.
QString pdfText(const QString& file);
// One page of a PDF as pdftoppm rasterizes it, in grey (a null image when
// it fails).
QImage pdfPage(const QString& file, int page, int dpi);
// Runs Debian's python with a script; its standard output (failing the test
// on a non-zero exit is the caller's job: the exit code goes to *rc).
QString runPython(const QString& script, const QStringList& args, int* rc);
// Cells of the first sheet of an XLSX as openpyxl reads them, one row per
// line, cells "|"-separated, numbers as Python prints them.
QString xlsxCells(const QString& file);

}  // namespace test
