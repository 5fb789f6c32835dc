#pragma once
// Column layouts of grids in ".COL" files (folder "GRIDS" for the user's,
// "GRIDS Originales" for the factory ones): for each column in display
// order its field, title, width and whether it is read-only. The files
// are our own JSON text, UTF-8.

#include "platform/base/error.h"

#include <QList>
#include <QString>

#include <optional>

namespace ui {

class GridLayoutError : public base::Error {
public:
    using base::Error::Error;
};

struct GridColumnLayout {
    QString field;
    QString title;
    int width = 0;  // pixels; 0 hides the column
    bool readOnly = false;
    bool operator==(const GridColumnLayout&) const = default;
};

struct GridLayout {
    QList<GridColumnLayout> columns;  // in display order
    bool operator==(const GridLayout&) const = default;

    // Writes the file whole or not at all, creating its folder.
    void save(const QString& path) const;
    // Nothing when there is no file; GridLayoutError when it cannot be read.
    static std::optional<GridLayout> load(const QString& path);
};

}  // namespace ui
