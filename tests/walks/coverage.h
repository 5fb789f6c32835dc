#pragma once
// What the walks cover, read from their sources and from tests/walks/README.md
// (the coverage test of the menu, and the check of the main window's buttons
// in the windows walk).

#include <QMap>
#include <QString>
#include <QStringList>

namespace walk {

// A caption as a user reads it: no accelerator marks, spaces folded.
QString Limpia(QString s);

// The walks' sources (tests/walks/*.cpp but this coverage's own).
QMap<QString, QString> FuentesDePaseos();

// What the sources open with menu({...}): "Menú > Item" -> the file.
QMap<QString, QString> MenusRecorridos();

// The captions the sources click, as pulsa("..."), pestanya("..."), Proceso(p, "...").
QStringList BotonesPulsados();

// The items a heading of the README lists: lines "- `Item` ...".
QStringList ListaDelReadme(const QString& titulo);

// Compares the items a program has with the walks' and the README's list
// of those not walked yet; empty when they agree, else what is wrong.
QString ComparaCobertura(const QStringList& items, const QStringList& recorridos, const QStringList& pendientes,
                         const QString& listaPendientes);

}  // namespace walk
