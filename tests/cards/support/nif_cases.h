#pragma once
// Leaving the tax number of a card (customer or supplier), as one table and
// one run both cards' tests use: the check letter after a hyphen only with
// the setting and only when none is typed, added once however often the
// field is left; the duplicate warning while inserting, given a card
// "OTRO" with 50000000-R already stored, not blocking the save.

#include "common/parameters.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace test {

struct CasoNif {
    const char* nombre;  // of the new card
    bool calcular;       // Parametros.CalcularNIF
    const char* tecleado;
    const char* queda;  // what the field holds once left
    bool aviso;         // the duplicate warning shown
};

inline constexpr CasoNif kCasosNif[] = {
    {"NUEVO1", true, "50000000", "50000000-R", true},
    {"NUEVO2", true, "50000001-X", "50000001-X", false},
    {"NUEVO3", true, "X1234567", "X1234567", false},
    {"NUEVO4", false, "50000000", "50000000", false},
};

// Each case on a card `abre()` opens: a new card with the case's name and
// tax number typed in, the tax number left for the edit of `siguiente`,
// then saved with F9. `aviso` is the card's duplicate warning.
template <class Abre>
void RecorreCasosNif(Abre abre, const char* siguiente, const QString& aviso, ScriptedMessages& msgs) {
    const auto teclea = [](QWidget* w, const QString& texto) {
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
    };
    for (const CasoNif& k : kCasosNif) {
        SCOPED_TRACE(k.nombre);
        Parametros.CalcularNIF = k.calcular;
        auto v = abre();
        v->navegador()->run(ui::DbNavigator::Insert);
        db::Dataset* ficha = v->navegador()->dataset();
        ASSERT_TRUE(ficha);
        QTest::keyClicks(v->edit("NOMBRE"), k.nombre);
        teclea(v->edit("NIF"), k.tecleado);
        msgs.clear();
        v->edit(siguiente)->setFocus();
        EXPECT_EQ(v->edit("NIF")->text(), k.queda);
        EXPECT_EQ(msgs.texts().contains(aviso), k.aviso) << msgs.texts().join("|").toStdString();
        // Leaving again adds nothing.
        v->edit("NIF")->setFocus();
        v->edit(siguiente)->setFocus();
        EXPECT_EQ(v->edit("NIF")->text(), k.queda);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        EXPECT_FALSE(ficha->isEditing()) << "the warning does not block the save";
        v->accept();
    }
}

}  // namespace test
