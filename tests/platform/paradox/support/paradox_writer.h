#pragma once
// Fixture Paradox tables for the tests, written with pxlib's own writer.
// pxlib leaves graphic, binary and OLE blobs empty; those are added to the
// .MB file afterwards, each in blocks of its own, with the record's blob
// pointer set to them.

#include <QString>
#include <QVariant>

#include <vector>

namespace test {

// Field types as pxlib names them (pxfAlpha, pxfLong...).
struct ParadoxColumn {
    QString name;
    int type;
    int size;          // bytes in the record (alpha: characters; blobs: 10 + the part kept in the record)
    int decimals = 0;  // BCD
};

// Values as files::ParadoxTable returns them (null QVariant for null).
// Text is encoded in the table's code page.
void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       const std::vector<std::vector<QVariant>>& rows, int codePage = 1252);

// Shorthand for fixtures: the column types named by letters in the
// style of Paradox's own table definitions.
ParadoxColumn alpha(const QString& name, int size);
ParadoxColumn longInt(const QString& name);
ParadoxColumn shortInt(const QString& name);
ParadoxColumn autoInc(const QString& name);
ParadoxColumn number(const QString& name);
ParadoxColumn currency(const QString& name);
ParadoxColumn logical(const QString& name);
ParadoxColumn date(const QString& name);
ParadoxColumn time(const QString& name);
ParadoxColumn timestamp(const QString& name);
ParadoxColumn memo(const QString& name, int leader = 10);
ParadoxColumn graphic(const QString& name);
ParadoxColumn binary(const QString& name);

}  // namespace test
