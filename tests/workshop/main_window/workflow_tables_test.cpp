// The workflow tables' windows through the main window's menu: what they
// offer and store, their keys and questions, and the main window's buttons
// read again from what they stored.

#include "common/parameter_table.h"
#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "core/utils/wiring.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/toggle_panel.h"
#include "workshop/main_window/main_window_fixture.h"
#include "workshop/windows/workflow_tables.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using ui::MessageKind;
using ui::Result;
using workshop::TFEstados;
using workshop::TFOperarios;
using workshop::TFPersonalizarProcesos;

// Keeps the order shown in the list, so comparing the result also catches an extra, missing or
// moved entry.
QStringList items(const QComboBox* c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
}

// Button texts in panel order, used to see whether the main window has read its tables again.
QStringList captions(const ui::ToggleButtonPanel* p) {
    QStringList r;
    for (const QToolButton* b : p->buttons()) r << b->text();
    return r;
}

// Types into a grid cell as a user does: F2, the text, Enter.
void tecleaCelda(ui::DataGrid* g, int fila, const QString& campo, const QString& texto) {
    // The column is looked up by field name, so the tests survive a change in column order. A
    // failed ASSERT leaves this helper only; the calling test goes on with its next line.
    const int col = g->datasetModel()->columnOf(campo);
    ASSERT_GE(col, 0) << campo.toStdString();
    g->setFocus();
    // F2 edits the current cell, so the cell has to be made current first.
    g->setCurrentIndex(g->model()->index(fila, col));
    QTest::keyClick(g, Qt::Key_F2);
    // The grid gives no direct handle to its cell editor, so it is found as the widget that took
    // the focus after F2. Null here means no line editor opened, for instance on a read-only cell.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Selecting the old text makes the typed text replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Fixture with message templates, two states and a postal district already stored when the main
// window starts. A test registers what to do inside a window with AlAbrir, opens that window
// through menu(), then checks the database and the main window's panels.
class TablasFlujoTest : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // DESTINO decides which lists offer a template: '0' goes to the customer lists and '1' to
        // the technician ones. The row with NULL must appear in neither of the SMS lists compared
        // below.
        sql("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('AVISO CLIENTE', 'x', '0')");
        sql("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('AVISO TECNICO', 'x', '1')");
        sql("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('SIN DESTINO', 'x', NULL)");
        sql("INSERT INTO EMAILS (TITULO, TEXTO, DESTINO) VALUES ('CORREO CLIENTE', 'x', '0')");
        sql("INSERT INTO EMAILS (TITULO, TEXTO, DESTINO) VALUES ('CORREO TECNICO', 'x', '1')");
        // Two states, so that one can be deleted while the other survives and shows what its own
        // question and check box do.
        sql("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, CONFIRMACION_ENVIO) VALUES (1, 1, 'Avisado', FALSE)");
        sql("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, CONFIRMACION_ENVIO) VALUES (2, 2, 'Urgente', FALSE)");
        // The row behind the technician's town lookup: typing 28001 must bring MADRID.
        sql("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('28001', 'MADRID', 'MADRID')");
        arranca();
    }
    // Fires a main menu action by object name. The callers read their results straight after it,
    // so the window must have opened, run its AlAbrir callback and closed by the time trigger()
    // returns.
    void menu(const char* accion) {
        auto* a = sat_->findChild<QAction*>(accion);
        ASSERT_NE(a, nullptr) << accion;
        // Emitting aboutToShow runs what the menus do when a user opens them, before the enabled
        // state is checked. Without it trigger() would act on a state that no opening had brought
        // up to date.
        for (QMenu* m : sat_->menuBar()->findChildren<QMenu*>()) emit m->aboutToShow();
        ASSERT_TRUE(a->isEnabled()) << accion;
        a->trigger();
    }
};

TEST_F(TablasFlujoTest, ProcesosOfrecenLasPlantillasPorDestinoGuardanYLosBotonesLasSiguen) {
    QStringList cliente, operario, correoOperario;
    // Set inside the callback. If the window never opened, the checks written in there would be
    // passed over in silence, and this flag turns that into a failure.
    bool visto = false;
    test::AlAbrir<TFPersonalizarProcesos>([&](TFPersonalizarProcesos* w) {
        visto = true;
        cliente = items(w->plantilla("SMS_CLIENTE"));
        operario = items(w->plantilla("SMS_OPERARIO"));
        correoOperario = items(w->plantilla("EMAIL_OPERARIO"));
        EXPECT_EQ(items(w->plantilla("SMS_GARANTIA")), cliente);
        EXPECT_EQ(items(w->plantilla("EMAIL_DEPOSITARIO")), QStringList{"CORREO CLIENTE"});
        // Stage 4: a new label and a template typed that no list offers.
        db::Dataset& p = *DM->TProcesos;
        // Moves the dataset to the stage first, since the template combo works on the current
        // record. Grid rows count from zero, so stage 4 is row 3.
        ASSERT_TRUE(p.locate("TAG", {db::Value(4)}));
        tecleaCelda(w->grid(), 3, "DESCRIPCION_BOTON", "Al banco");
        ui::DbComboBox* c = w->plantilla("SMS_CLIENTE");
        c->setFocus();
        c->lineEdit()->selectAll();
        QTest::keyClicks(c->lineEdit(), "PLANTILLA LIBRE");
        // Takes the focus off the combo, as a user leaving the field would, before the window is
        // closed.
        w->grid()->setFocus();
        // The order and the stage number are not the user's.
        EXPECT_FALSE(w->grid()->model()->flags(w->grid()->model()->index(3, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(w->grid()->model()->flags(w->grid()->model()->index(3, 1)) & Qt::ItemIsEditable);
        // The test posts nothing after typing the template, so the query for PLANTILLA LIBRE below
        // proves that leaving by this button stores the pending edit.
        w->findChild<QPushButton*>("bSalir")->click();
    });
    menu("PersonalizarProcesos1");
    ASSERT_TRUE(visto);
    EXPECT_EQ(cliente, QStringList{"AVISO CLIENTE"});
    EXPECT_EQ(operario, QStringList{"AVISO TECNICO"});
    EXPECT_EQ(correoOperario, QStringList{"CORREO TECNICO"});
    EXPECT_EQ(valor("SELECT DESCRIPCION_BOTON FROM PROCESOS WHERE TAG = 4").asString(), "Al banco");
    EXPECT_EQ(valor("SELECT SMS_CLIENTE FROM PROCESOS WHERE TAG = 4").asString(), "PLANTILLA LIBRE");
    EXPECT_FALSE(DM->TProcesos->isActive()) << "closed with the window";
    // The new label must be on the panel without restarting the main window.
    EXPECT_TRUE(captions(sat_->panelProcesos).contains("Al banco"))
        << captions(sat_->panelProcesos).join("|").toStdString();
}

TEST_F(TablasFlujoTest, ProcesosPeganLaImagenDelPortapapelesYPreguntanAntesDeEliminar) {
    QImage icono(16, 16, QImage::Format_RGB32);
    // One flat colour makes a single pixel enough to recognise the picture after its trip through
    // the database.
    icono.fill(Qt::red);
    QApplication::clipboard()->setImage(icono);
    test::AlAbrir<TFPersonalizarProcesos>([&](TFPersonalizarProcesos* w) {
        db::Dataset& p = *DM->TProcesos;
        ASSERT_TRUE(p.locate("TAG", {db::Value(5)}));
        // The paste lands in the current record, which is why stage 5 is located beforehand.
        QTest::keyClick(w->grid(), Qt::Key_V, Qt::ControlModifier);
        // Posting here ends the edit, so the delete question below meets a stored record.
        p.post();
        // Ctrl+Delete asks; No keeps the stage.
        msgs_->expect(MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este proceso?"), Result::No);
        QTest::keyClick(w->grid(), Qt::Key_Delete, Qt::ControlModifier);
        w->accept();
    });
    menu("PersonalizarProcesos1");
    QImage guardada;
    // The stored bytes must be a picture format that Qt recognises by itself, as no format name is
    // passed.
    ASSERT_TRUE(guardada.loadFromData(valor("SELECT BMP FROM PROCESOS WHERE TAG = 5").asBytes()));
    EXPECT_EQ(guardada.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM PROCESOS WHERE TAG = 5").asInt(), 1);
    // The button of the stage shows the picture now.
    const QList<QToolButton*>& botones = sat_->panelProcesos->buttons();
    // Buttons are matched by their "tag" property, which holds the stage number, because captions
    // can be edited by the user.
    const auto b = std::find_if(botones.begin(), botones.end(), [](QToolButton* t) { return t->property("tag") == 5; });
    ASSERT_NE(b, botones.end());
    EXPECT_FALSE((*b)->icon().isNull());
}

TEST_F(TablasFlujoTest, EstadosBorranConControlSuprSinPreguntarYConElBotonPreguntando) {
    QStringList operario;
    test::AlAbrir<TFEstados>([&](TFEstados* w) {
        operario = items(w->plantilla("SMS_OPERARIO"));
        db::Dataset& e = *DM->TEstados;
        ASSERT_TRUE(e.isActive()) << "opened with the window";
        ASSERT_TRUE(e.locate("TAG", {db::Value(2)}));
        QTest::keyClick(w->grid(), Qt::Key_Delete, Qt::ControlModifier);  // no question
        // Deleting moved the dataset off state 2, so the surviving state is located again before
        // the button acts on the current record.
        ASSERT_TRUE(e.locate("TAG", {db::Value(1)}));
        msgs_->expect(MessageKind::Confirmation, "Desea eliminar este dato?", Result::No);
        w->findChild<QPushButton*>("bEliminar")->click();
        EXPECT_TRUE(e.locate("TAG", {db::Value(1)})) << "No keeps it";
        // The confirmation flag of the state, by its box.
        w->findChild<ui::DbCheckBox*>("CONFIRMACION_ENVIO")->click();
        w->findChild<QPushButton*>("bSalir")->click();
    });
    menu("PersonalizarEstados1");
    EXPECT_EQ(operario, QStringList{"AVISO TECNICO"});
    EXPECT_EQ(valor("SELECT COUNT(*) FROM ESTADOS WHERE TAG = 2").asInt(), 0);
    EXPECT_TRUE(valor("SELECT CONFIRMACION_ENVIO FROM ESTADOS WHERE TAG = 1").asBool());
    const QStringList estados = [&] {
        QStringList r;
        for (const QToolButton* b : sat_->panelEstados->buttons()) r << b->property("tag").toString();
        return r;
    }();
    // Tag 1 is the surviving row. The button with tag 0 does not come from the rows this fixture
    // inserts.
    EXPECT_EQ(estados, (QStringList{"0", "1"})) << "the deleted state has no button";
}

TEST_F(TablasFlujoTest, OperariosRellenanPoblacionLetraDelNIFyGuardanLaContrasenaCifrada) {
    // Set before the window opens, so that leaving the NIF field works out the letter.
    Parametros.CalcularNIF = true;
    utils::conectaParametros();
    test::AlAbrir<TFOperarios>([&](TFOperarios* w) {
        w->navegador()->run(ui::DbNavigator::Insert);
        EXPECT_EQ(QApplication::focusWidget(), w->edit("OPERARIO")) << "insert moves to the key";
        // Types into a field and then moves to NOMBRE, because the lookups and the NIF letter
        // happen on leaving a field. The password box is a member of its own, so it is not asked
        // for through edit(). Comparing with a QByteArray compares the characters, not the
        // pointers.
        auto teclea = [&](const char* campo, const QString& texto) {
            QWidget* e = campo == QByteArray("APP_PWD") ? static_cast<QWidget*>(w->Contrasena) : w->edit(campo);
            e->setFocus();
            if (auto* l = qobject_cast<QLineEdit*>(e)) l->selectAll();
            QTest::keyClicks(e, texto);
            w->edit("NOMBRE")->setFocus();
        };
        teclea("OPERARIO", "LUIS");
        teclea("DISTRITO", "28001");
        EXPECT_EQ(w->edit("CIUDAD")->text(), "MADRID");
        // A five-letter town looks nothing up: the province stays.
        w->edit("PROVINCIA")->setFocus();
        w->edit("PROVINCIA")->selectAll();
        // TOLEDO is not in the districts table, so a lookup that ran by mistake could not leave it
        // in place by chance.
        QTest::keyClicks(w->edit("PROVINCIA"), "TOLEDO");
        teclea("CIUDAD", "ROMAS");
        EXPECT_EQ(w->edit("PROVINCIA")->text(), "TOLEDO");
        teclea("NIF", "12345678");
        // The letter follows from the number modulo 23: 12345678 leaves 14, which stands for Z.
        EXPECT_EQ(w->edit("NIF")->text(), "12345678-Z");
        w->edit("NIF")->setFocus();
        w->edit("NOMBRE")->setFocus();
        EXPECT_EQ(w->edit("NIF")->text(), "12345678-Z" + utils::CalculaLetraNIF("12345678-Z")) << "each exit appends";
        teclea("APP_PWD", "clave-app");
        w->findChild<QPushButton*>("bSalir")->click();
    });
    menu("Operarios1");
    const QString guardada = valor("SELECT APP_PWD FROM OPERARIOS WHERE OPERARIO = 'LUIS'").asString();
    EXPECT_NE(guardada, "clave-app") << "never in the clear";
    // The stored form must be reversible, since the window shows the password again when the
    // technician is reopened.
    EXPECT_EQ(DesvelaSecreto(guardada), "clave-app");
    EXPECT_TRUE(captions(sat_->panelOperarios).join("|").contains("LUIS"))
        << captions(sat_->panelOperarios).join("|").toStdString();
    EXPECT_GE(sat_->cbOperarios->findText("LUIS"), 0);

    // Shown back masked, deleted after the question.
    test::AlAbrir<TFOperarios>([&](TFOperarios* w) {
        EXPECT_EQ(w->Contrasena->echoMode(), QLineEdit::Password);
        ASSERT_TRUE(DM->TOperarios->locate("OPERARIO", {db::Value("LUIS")}));
        // Moving to the record is enough to fill the box, already deciphered.
        EXPECT_EQ(w->Contrasena->text(), "clave-app");
        msgs_->expect(MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Técnico?"), Result::Yes);
        QTest::keyClick(w->edit("NOMBRE"), Qt::Key_Delete, Qt::ControlModifier);
        w->accept();
    });
    menu("Operarios1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM OPERARIOS WHERE OPERARIO = 'LUIS'").asInt(), 0);
    // findText gives -1 when the name is gone, so the combo must have been read again after the
    // deletion.
    EXPECT_LT(sat_->cbOperarios->findText("LUIS"), 0);
}

}  // namespace
