#pragma once
// What the lookup window knows of a table: its real columns with their
// types, its primary key and the fields of an index, all read from the
// catalogue, so that every name the window puts into SQL is one the table has.

#include "platform/db/query.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace windows {

// How the searches of the lookup treat a column.
enum class ClaseColumna {
    Fecha,        // date, time, timestamp: the typed text is read as a date (or time)
    TextoSimple,  // text of a one-byte character set: whole value, any letter case
    Otra,         // UTF-8 text, numbers and the rest: contains, any letter case
    Binaria,      // blobs that are not text: not searchable
};

ClaseColumna ClaseDe(const db::Column& columna);

struct InfoTabla {
    QString nombre;                    // as the catalogue has it
    std::vector<db::Column> columnas;  // in the table's order
    QStringList clavePrimaria;         // empty when the table has none
    QList<QStringList> unicos;         // fields of each unique index, the key's included

    // True when no two rows can share these fields' values: they hold all
    // the fields of a unique index, none of which takes nulls.
    bool esUnico(const QStringList& campos) const;

    // Index of a column (any letter case), -1 when absent.
    int indice(const QString& columna) const;
    // The column's name as the table has it; utils::Error when absent.
    QString compruebaColumna(const QString& columna) const;
    const db::Column& columna(const QString& nombre) const;
};

// From the catalogue's one reader (db::tableInfo); utils::Error when there
// is no such table or view.
InfoTabla LeeTabla(db::Connection& conn, const QString& tabla);

// Fields of the index in order; utils::Error when the table has no index
// of that name.
QStringList CamposIndice(db::Connection& conn, const InfoTabla& tabla, const QString& indice);

// "A;B" checked against the table's columns; utils::Error for a missing one.
QStringList CamposLista(const InfoTabla& tabla, const QString& lista);

}  // namespace windows
