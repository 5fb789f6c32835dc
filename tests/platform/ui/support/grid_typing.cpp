#include "platform/ui/support/grid_typing.h"

#include "platform/ui/data_grid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

void celda(ui::DataGrid* g, const QString& campo, const QString& texto) {
    ASSERT_TRUE(g);
    g->setFocus();
    const int columna = g->datasetModel()->columnOf(campo);
    ASSERT_GE(columna, 0) << campo.toStdString();
    g->setCurrentIndex(g->model()->index(g->currentIndex().row() < 0 ? 0 : g->currentIndex().row(), columna));
    QTest::keyClicks(g, texto.left(1));
    QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

}  // namespace test
