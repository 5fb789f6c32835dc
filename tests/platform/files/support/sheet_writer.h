#pragma once
// Workbooks for tests, written by an independent writer: xlwt for ".xls",
// openpyxl for ".xlsx" (Debian's python3-xlwt and python3-openpyxl).

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

namespace test {

// Writes `hojas` (sheet name, rows of cells; numbers stay numbers, null
// leaves the cell empty) into `fichero`; the extension chooses the writer.
// Fails the current test when the writer does.
void EscribeLibro(const QString& fichero, const QList<QPair<QString, QJsonArray>>& hojas);

// A small price list as a sheet: a header row (Código, Descripción, Coste,
// PVP, Ref) and four rows whose amounts come as numbers and as texts, one
// of them not an amount ("abc" on the fourth line).
QJsonArray HojaTarifaEjemplo();

}  // namespace test
