#pragma once
// A spreadsheet file as a grid of text cells: an Excel workbook (.xls
// through freexl, .xlsx through its zip parts and their XML) or a CSV file
// (".csv" in any case; comma or semicolon, double quotes).

#include <QString>
#include <QStringList>

#include <vector>

namespace files {

struct HojaCalculo {
    QString nombre;
    std::vector<QStringList> filas;  // every row of the sheet, cells as text
    int columnas = 0;
    QString celda(int fila, int columna) const {
        if (fila < 0 || fila >= int(filas.size())) return {};
        return filas[size_t(fila)].value(columna);
    }
};

// Every sheet of the file; a file that cannot be read throws a Spanish
// message naming it.
std::vector<HojaCalculo> LeeLibro(const QString& fichero);

// "A", "B", ... "Z", "AA": the sheet's name of column `columna` (from 0).
QString LetraColumna(int columna);

}  // namespace files
