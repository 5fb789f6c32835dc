#pragma once
// What several administration windows share: closing their datasets, and
// the lists with a tick per process or state whose ticks are stored as
// their tags, "[" + two digits each, joined by "," + "]" ("[03,07]").

#include <QList>
#include <QString>

#include <initializer_list>

class QListWidget;

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace admin {

// Leaving the window: a pending row of each is saved, then each closes.
// False (after the database's message) when a save was refused: the window stays.
bool GuardaYCierra(std::initializer_list<db::Dataset*> datasets);

// Fills `lista` with one unticked item per row of `sql` (its description
// and its tag, in that order).
void LlenaListaMarcada(QListWidget* lista, db::Connection& c, const QString& sql);
// The ticked items' tags in list order; empty when none is ticked.
QString TextoMarcados(const QListWidget* lista);
// Ticks the items whose tags the text holds, and only those.
void MarcaDeTexto(QListWidget* lista, const QString& texto);

}  // namespace admin
