// The sales representatives' card through its real widgets, on the data
// module's dataset: a new representative typed in and saved, a repeated
// code refused with the edit kept, the delete guards and their incident,
// F9, cancelling, and the field rules.

#include "customers/sales_reps.h"

#include "common/parameters.h"
#include "core/startup/support/startup_fixture.h"
#include "core/utils/wiring.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using customers::TFComerciales;

class Comerciales : public test::DMTest {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();
        DMTest::SetUp();
        calcularNif_ = Parametros.CalcularNIF;
        msgs.acknowledgeNotices();
    }
    void TearDown() override {
        Parametros.CalcularNIF = calcularNif_;
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }
    std::unique_ptr<TFComerciales> abre() {
        auto v = std::make_unique<TFComerciales>(dm());
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    static void teclea(QWidget* w, const QString& texto) {
        w->setFocus(Qt::MouseFocusReason);
        if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
        QTest::keyClicks(w, texto);
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }

    QTemporaryDir home_;
    test::ScriptedMessages msgs;
    bool calcularNif_ = false;
};

// Typed in from the navigator's insert: code and name upper case, the
// commission with its decimals, saved with F9; a code that exists is
// refused by the table and the edit stays open with what was typed.
TEST_F(Comerciales, ANewRepresentativeIsSavedAndARepeatedCodeRefused) {
    auto v = abre();
    v->navegador()->run(ui::DbNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget(), v->edit("COMERCIAL")) << "a new representative starts at its code";
    QTest::keyClicks(v->edit("COMERCIAL"), "ana");
    teclea(v->edit("NOMBRE"), "ana garcia");
    teclea(v->edit("COMISION"), "5,5");
    teclea(v->edit("EMAIL"), "ana@ejemplo.es");
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(v->comerciales().isEditing()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES WHERE COMERCIAL = 'ANA' AND NOMBRE = 'ANA GARCIA' "
                    "AND COMISION = 5.5 AND EMAIL = 'ana@ejemplo.es'"),
              1);

    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClicks(v->edit("COMERCIAL"), "ana");
    teclea(v->edit("NOMBRE"), "otra");
    msgs.clear();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v->comerciales().state(), db::DatasetState::Insert);
    EXPECT_EQ(msgs.count(), 1) << "the database's refusal is shown";
    EXPECT_EQ(v->edit("NOMBRE")->text(), "OTRA");
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES"), 1);
    // Closing cannot save it either: the window stays open with it.
    v->accept();
    EXPECT_TRUE(v->isVisible());
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    v->comerciales().cancel();
    v->accept();
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(dm().TComerciales->isActive());
}

// Ctrl+Delete asks nothing on an empty table; No keeps, Yes deletes and
// records "BORRADO COMERCIAL " + the name under document "FM".
TEST_F(Comerciales, DeletingAsksAndIsRecorded) {
    {
        auto v = abre();
        v->edit("NOMBRE")->setFocus();
        pulsa(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(msgs.count(), 0);
        v->accept();
    }
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('LUIS', 'LUIS PEREZ')");
    auto v = abre();
    v->edit("NOMBRE")->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Comercial?"), ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES"), 1);
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este Comercial ?", ui::Result::Yes);
    v->boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM COMERCIALES"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'FM' "
                    "AND INCIDENCIA = 'BORRADO COMERCIAL LUIS PEREZ'"),
              1);
    v->accept();
}

// F9 twice edits and saves; Ctrl+Backspace asks before dropping the edit.
TEST_F(Comerciales, F9AndCancel) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('LUIS', 'LUIS')");
    auto v = abre();
    db::Dataset& c = v->comerciales();
    v->edit("CALLE")->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(c.state(), db::DatasetState::Edit);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(c.state(), db::DatasetState::Browse);
    teclea(v->edit("CALLE"), "Mayor 1");
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::No);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(c.isEditing());
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(c.isEditing());
    EXPECT_EQ(v->edit("CALLE")->text(), "");
    v->accept();
}

// Leaving the tax number adds its check letter once; leaving a town of
// other than five letters with no postcode opens the town lookup.
TEST_F(Comerciales, FieldRules) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('LUIS', 'LUIS')");
    Parametros.CalcularNIF = true;
    auto v = abre();
    teclea(v->edit("NIF"), "50000000");
    v->edit("CALLE")->setFocus();
    EXPECT_EQ(v->edit("NIF")->text(), "50000000-R");
    v->edit("NIF")->setFocus();
    v->edit("CALLE")->setFocus();
    EXPECT_EQ(v->edit("NIF")->text(), "50000000-R");
    struct Caso {
        const char* ciudad;
        bool busca;
    };
    QStringList buscadas;
    dm().Hooks.Localiza = [&](const QString& tabla, const QString&, const QString& valor, QString&) {
        buscadas << tabla + " " + valor;
        return 2;
    };
    for (const Caso& k : {Caso{"LORC", true}, Caso{"CIEZA", false}, Caso{"MURCIA", true}}) {
        SCOPED_TRACE(k.ciudad);
        buscadas.clear();
        teclea(v->edit("CIUDAD"), k.ciudad);
        v->edit("CALLE")->setFocus();
        EXPECT_EQ(buscadas, k.busca ? QStringList{QString("PUEBLOS ") + k.ciudad} : QStringList{});
    }
    v->accept();
}

// Every label and the list's title show whole (screenshot with BRENVO_CAPTURAS).
TEST_F(Comerciales, CaptionsShowWhole) {
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE, COMISION) VALUES ('LUIS', 'LUIS PÉREZ GARCÍA', 7.5)");
    auto v = abre();
    QTest::qWait(50);
    for (QLabel* l : v->findChildren<QLabel*>()) {
        if (l->isVisible() && !l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
    }
    auto* lista = v->findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(lista);
    EXPECT_LE(lista->horizontalHeader()->sectionSize(0), lista->viewport()->width());
    EXPECT_GE(lista->horizontalHeader()->sectionSize(0),
              lista->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Nombre/Valor Búsqueda")));
    const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
    if (!carpeta.isEmpty()) {
        QDir().mkpath(carpeta);
        QTest::qWait(200);
        v->grab().save(carpeta + "/comerciales.png");
    }
    v->accept();
}

}  // namespace
