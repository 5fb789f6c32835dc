#pragma once
// Text templates: files read in whatever encoding they were saved in, file
// names matched without regard to case, and the merge of "#FIELD#"
// placeholders with a record's values.

#include "platform/db/value.h"

#include <QString>

namespace db {
class Query;
}

namespace mail {

// The text of a template file: UTF-8 or UTF-16 by their byte-order mark,
// UTF-8 without one when the bytes are valid UTF-8, Windows-1252 otherwise.
QString DecodificaTexto(const QByteArray& bytes);
// utils::Error when the file cannot be read.
QString LeeFicheroTexto(const QString& fichero);
// Written as UTF-8; utils::Error when it cannot be written.
void GuardaFicheroTexto(const QString& fichero, const QString& texto);

// The file of that name in the folder, in any letter case; the exact path
// (which may not exist) when none matches.
QString BuscaFichero(const QString& carpeta, const QString& nombre);

// A field's value as the merge writes it: empty for null, numbers with the
// regional decimal separator, dates in the short date format.
QString TextoCampo(const db::Value& valor);

// Replaces each "#NAME#" of a field by its value (the first field of that
// name); the name matches exactly. The template is read once: inserted text is
// never searched again. Placeholders of no field stay as written.
QString SustituyeCampos(const QString& texto, const db::Params& campos);
// The current row of an executed query.
QString SustituyeCampos(const QString& texto, db::Query& tabla);

// Mail body template of a subject: documents folder + subject + ".TMS".
QString FicheroPlantillaCorreo(const QString& carpetaDocumentos, const QString& asunto);

}  // namespace mail
