/*
 * Drives grids and edits through simulated keys, so that editors open, commit and close as they do
 * for a user. Keys go to the focused widget, so the window must be active before these are called.
 */
#include "platform/ui/support/grid_typing.h"

#include "platform/ui/data_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

void celda(ui::DataGrid* g, const QString& campo, const QString& texto) {
    ASSERT_TRUE(g);
    g->setFocus();
    const int columna = g->datasetModel()->columnOf(campo);
    ASSERT_GE(columna, 0) << campo.toStdString();
    // Keeps the current row and changes only the column; with no current cell the row is -1 and
    // row 0 is used.
    g->setCurrentIndex(g->model()->index(g->currentIndex().row() < 0 ? 0 : g->currentIndex().row(), columna));
    QTest::keyClicks(g, texto.left(1));
    // The first key opened an editor that now has the focus, so the rest goes there.
    QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

void teclea(QWidget* edit, const QString& texto) {
    ASSERT_TRUE(edit);
    edit->setFocus(Qt::MouseFocusReason);
    if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void pulsa(int key, Qt::KeyboardModifiers mods) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods); }

}  // namespace test
