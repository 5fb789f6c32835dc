#pragma once
// How one value of an old Paradox column goes into a Firebird column.

#include "platform/base/error.h"
#include "platform/db/value.h"
#include "platform/files/paradox_table.h"

#include <QVariant>

namespace converter {

// What the record copy does with a target column.
struct ValorDestino {
    enum class Accion {
        Asigna,  // write `valor` (which may be null)
        Omite,   // leave the column out of the insert: it keeps its default (or null)
        Genera,  // the column takes the next value of the table's generator
    };
    Accion accion = Accion::Omite;
    db::Value valor;
};

// A value the target column cannot hold (text that is no date...).
class ErrorConversion : public base::Error {
public:
    using base::Error::Error;
};

// By the source column's type: text into an integer column as its whole
// number (0 when empty, null or not a whole number), into a text column as
// it stands (null as empty), into any other column converted (empty leaves
// it out); small integers, integers and auto-increments as integers, logicals
// as booleans, numbers as floats, currency as money (a null as 0 or false);
// dates and times only when not null; an auto-increment into the target's
// generated ID is left to the generator; memos as text; graphics, blobs and
// every other type as they are.
ValorDestino ConvierteValor(files::ParadoxType origen, const QVariant& valor, db::Type destino, bool destinoGenerado);

}  // namespace converter
