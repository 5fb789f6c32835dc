/*
 * Replaces a field's content by real key clicks: it finds the widget that takes the text, raises
 * its page, types, and then moves the focus to RMA so that the field is left as a user would leave
 * it.
 */
#include "workshop/support/typing.h"

#include "workshop/editing/order_pages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace test {

void Teclea(workshop::TPaginasOrden& paginas, const QString& campo, const QString& texto) {
    QWidget* c = paginas.control(campo);
    ASSERT_NE(c, nullptr) << campo.toStdString();
    QWidget* e = qobject_cast<QLineEdit*>(c);
    // A combo box is typed into through its line edit, which is null unless the combo is editable;
    // the assertion below catches that.
    if (auto* combo = qobject_cast<QComboBox*>(c)) e = combo->lineEdit();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(c)) {
        memo->clear();
        e = memo;
    }
    ASSERT_NE(e, nullptr) << campo.toStdString();
    for (int i = 0; i < paginas.count(); ++i)
        if (paginas.widget(i)->isAncestorOf(c)) paginas.setCurrentIndex(i);
    c->setFocus();
    if (auto* linea = qobject_cast<QLineEdit*>(e)) linea->selectAll();
    QTest::keyClicks(e, texto);
    // Away to a field without exit rules.
    QWidget* otro = paginas.control("RMA");
    for (int i = 0; i < paginas.count(); ++i)
        if (paginas.widget(i)->isAncestorOf(otro)) paginas.setCurrentIndex(i);
    otro->setFocus();
}

}  // namespace test
