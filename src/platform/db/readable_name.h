#pragma once
// Captions for columns that have none, as users read them.

#include <QString>

namespace db {

class Field;

// A caption made from a column name: words split at "_", at case changes
// ("LKTipoIncidencia": "Tipo Incidencia") and at digits, capitalised, with the
// accents of the usual Spanish words ("ULTIMA_MODIFICACION": "Última
// Modificación"); acronyms (NIF, IVA, CP...) stay upper case.
QString readableName(const QString& name);

// The field's label, or a caption made from its name when it has none:
// what windows and messages show for it.
QString caption(const Field& f);

}  // namespace db
