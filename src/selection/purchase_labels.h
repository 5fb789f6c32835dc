#pragma once
// Article labels: the rows of ETIART that the label templates print for
// the user who generated them.

#include <QString>

namespace db {
class Connection;
}

namespace seleccion {

// Replaces the user's label rows with `saltar` blank ones (positions of the
// sheet already used) followed by `generar` rows with the values of the
// article `codigo` (none when no article has it). All or nothing: when the
// table refuses, the user is told and the rows stay as they were.
// True when the rows were written.
bool GeneraEtiquetasArticulo(db::Connection& c, const QString& usuario, const QString& codigo, int generar, int saltar);

}  // namespace seleccion
