#pragma once
// Typing into a grid as a user does, for the window tests of every area.

#include <QString>

namespace ui {
class DataGrid;
}

namespace test {

// Types `texto` into the cell of `campo` on the grid's current row (the
// first when none): the first key opens the cell's editor, Tab leaves it.
void celda(ui::DataGrid* g, const QString& campo, const QString& texto);

}  // namespace test
