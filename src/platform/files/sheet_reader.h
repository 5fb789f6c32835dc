#pragma once
// A spreadsheet file as a grid of text cells: an Excel workbook (.xls
// through freexl, .xlsx through its zip parts and their XML) or a CSV file
// (".csv" in any case; comma or semicolon, double quotes).
//
// The grid holds what the file really has: rows are as long as their last
// cell, not padded to the widest, and a workbook holds at most kMaximoCeldas
// cells (the empty ones a row or the sheet needs before a cell counted) and
// inflates to at most kMaximoDescomprimido bytes; both are checked while
// reading, so a file that claims more is refused before it takes the memory.

#include <QString>
#include <QStringList>

#include <vector>

namespace files {

constexpr qint64 kMaximoCeldas = 5'000'000;
constexpr qint64 kMaximoDescomprimido = qint64(256) * 1024 * 1024;

struct HojaCalculo {
    QString nombre;
    std::vector<QStringList> filas;  // every row of the sheet, cells as text, each as long as its last cell
    int columnas = 0;                // the widest row
    // Lines of a CSV file that are not well formed ("Línea 7: ..."): an
    // unclosed quote that runs into the next lines, control characters
    // (left out of the cell). Empty for workbooks.
    QStringList avisos;
    QString celda(int fila, int columna) const {
        if (fila < 0 || fila >= int(filas.size())) return {};
        return filas[size_t(fila)].value(columna);
    }
};

// Every sheet of the file; a file that cannot be read throws a FileError
// with a Spanish message naming it.
std::vector<HojaCalculo> LeeLibro(const QString& fichero);

// "A", "B", ... "Z", "AA": the sheet's name of column `columna` (from 0).
QString LetraColumna(int columna);

}  // namespace files
