#pragma once
// Typing into a grid or an edit as a user does, for the window tests of every area.

#include <QString>
#include <Qt>

class QWidget;

namespace ui {
class DataGrid;
}

namespace test {

// Types `texto` into the cell of `campo` on the grid's current row (the
// first when none): the first key opens the cell's editor, Tab leaves it.
void celda(ui::DataGrid* g, const QString& campo, const QString& texto);
// Into the edit: clicked, what it holds selected, `texto` typed; the focus stays.
void teclea(QWidget* edit, const QString& texto);
// The key on the focused widget.
void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

}  // namespace test
