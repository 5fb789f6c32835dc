#pragma once
// Commands of the order toolbar that work on the data: the receipt counters
// offered by the new-order button, deleting the navigator's record with the
// user's right, and clearing the focused field.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace workshop {

inline constexpr const char* kPreguntaEliminar = "Desea eliminar este dato?";
inline constexpr const char* kNoAutorizado = "No está autorizado";

// The DOCUMENTO of every CONTADORES row whose first nine characters are
// "RESGUARDO" in any letter case, in the table's order.
QStringList ContadoresResguardo(db::Connection& conn);

// Asks, then deletes the current record of `ds` (the order, or the line of
// the focused grid) and refreshes it; without the right only says so.
// True when a record was deleted.
bool EliminaRegistro(db::Dataset& ds, bool puedeBorrar);

// Sets the field to null, putting its dataset into edit first.
void BorraCampo(db::Dataset& ds, const QString& campo);

}  // namespace workshop
