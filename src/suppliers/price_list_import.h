#pragma once
// Writing a price-list sheet into the rows of one price list
// (TARIFAS_PROVEEDOR), inside the caller's transaction: the sheet's first
// column is each row's article code; the mapped sheet columns (found by
// their title in the header row) give the other columns, converted by the
// column's type. A row already in the list is updated, a new one inserted;
// a bad row is reported with its line and column and the others go on.
// New rows are written in batches, one statement each.

#include "platform/files/sheet_reader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace suppliers {

// A sheet column title paired with a column of the price list.
struct EnlaceColumna {
    QString titulo;
    QString columna;
};

struct OpcionesImportacion {
    QString tarifa;
    int primeraFila = 2;  // first data row, counted from 1
    int filaTitulos = 1;  // the header row, counted from 1
    std::vector<EnlaceColumna> enlaces;
    bool borrarAnteriores = false;  // the list's rows go first, in the same transaction
    bool aceptaAvisos = false;      // the user accepted a file whose lines are not all well formed
};

struct ResultadoImportacion {
    int nuevas = 0;
    int actualizadas = 0;
    QStringList errores;  // "%6d %s": the row's index from 0, then what is wrong
    bool parada = false;  // stopped before the last row
};

// The columns of the price list a sheet column can be mapped to: all but ID and TARIFA.
QStringList ColumnasTarifa(db::Connection& conexion);

class ImportadorTarifa {
public:
    // Checks the mapping against the table's columns and the header row;
    // a column that is not the table's, a title the header row lacks, or a
    // sheet with lines that are not well formed (unless accepted) throws its
    // message before anything is written.
    ImportadorTarifa(db::Connection& conexion, db::Transaction& transaccion, const files::HojaCalculo& hoja,
                     OpcionesImportacion opciones);
    ~ImportadorTarifa();

    // First locks the list in the transaction: a second import of the same
    // list meanwhile is refused with a Spanish message (after the
    // transaction's lock timeout) instead of writing every row again.
    // `progreso(hechas, total)` runs between batches; false stops.
    ResultadoImportacion importa(const std::function<bool(int hechas, int total)>& progreso = {});

    static constexpr int kFilasPorLote = 32;

private:
    struct Impl;
    Impl* d_;
};

}  // namespace suppliers
