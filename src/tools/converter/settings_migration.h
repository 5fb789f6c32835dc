#pragma once
// "Parametros": the old version's settings files into PARAMETROS (row ID 0)
// and the user's row of PARAMETROS_USUARIO.
//
// Only the columns the old files have a value for are written, so nothing
// the database already holds is blanked by a key the old files lack; a row
// the migration has to insert takes the old version's defaults for the
// missing keys. The per-user settings go to the row of the user named in
// the old per-user file (section DATABASE, key Usuario).

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

namespace converter {

struct FicherosParametros {
    QString general;           // "BRENVO2011.INI" of the old program's folder
    QString orsina;            // the fault-finding program's settings, beside the converter ("Orsina.INI")
    QString philips;           // "Philips2015.INI" beside the converter
    QString etco;              // "ETCO.INI" beside the converter, read only when present
    QString usuario;           // the old per-user settings file
    QString carpetaConversor;  // base of the folders of PDF copies and documents

    // The files for the old program's folder (empty: the root folder); the
    // old per-user file is looked for in `carpetaPrivada` (by default the
    // old program's folder, where the old database engine kept it).
    static FicherosParametros Para(const QString& carpetaAnterior, const QString& carpetaPrivada = {});
};

// Runs in `t`, which the caller has started and commits. Returns the lines
// for the log. db::Error or files::FileError when a statement or the folder
// of PDF copies fails.
QStringList PasaParametros(db::Connection& c, db::Transaction& t, const FicherosParametros& f);

}  // namespace converter
