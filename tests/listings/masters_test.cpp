// The master-table windows through their real widgets, on the data
// module's datasets over an upgraded database and a program folder of
// their own: every member's window, the key map in each state, the close
// rule, the pickers, the incident register, commercial conditions, shops,
// brands, models, families and documents.

#include "listings/catalogue.h"
#include "listings/conditions.h"
#include "listings/incidents.h"
#include "listings/master_table.h"
#include "listings/registration.h"
#include "listings/shops.h"

#include "common/parameters.h"
#include "core/registry/main_menu.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "core/startup/restrictions.h"
#include "core/utils/wiring.h"
#include "core/windows/lookup_window.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/db/query_dataset.h"
#include "platform/report/designer.h"
#include "platform/db/table_dataset.h"
#include "support/qt_print.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/ui/top_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using namespace listings;

// Drives the master-table windows with real focus, key and mouse events, then checks the result on
// the dataset and, for what must be stored, by SQL on the table. Keys go to whatever widget has
// the focus, so a window is shown and waited for until it is active before it is typed into. Calls
// that block until their window closes are driven by a callback queued beforehand, through a zero
// timer or AlAbrir. The windows work on the data module's shared datasets and read the globals
// Parametros and Restricciones, so tests close their windows and put changed globals back.
class Maestros : public test::DMTest {
protected:
    // The environment variable and the parameters come before the base set-up, so whatever
    // DMTest::SetUp does already finds the temporary program folder.
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();  // as the start-up does
        DMTest::SetUp();
    }
    // The base class is torn down while the variable still points to the folder. The folder itself
    // goes later, when the fixture and its home_ member are destroyed.
    void TearDown() override {
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }
    // Shown and active, as the user meets it.
    template <class V>
    std::unique_ptr<V> muestra(std::unique_ptr<V> v) {
        v->show();
        v->activateWindow();
        // An EXPECT and not an ASSERT, because the fatal form returns without a value and this
        // function has to hand the window back.
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        return v;
    }
    std::unique_ptr<TFTablaMaestra> abre(const QString& clase) {
        return muestra(std::make_unique<TFTablaMaestra>(dm(), Miembro(clase)));
    }
    // The caller has to set the focus first, since the key goes to the widget that has it at this
    // moment and that may be a cell editor instead of the grid.
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // Types into the grid's cell as a user does: the first key opens the
    // cell's editor, the rest go into it.
    static void escribe(ui::DataGrid* grid, int fila, const QString& campo, const QString& texto) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(fila, grid->datasetModel()->columnOf(campo)));
        // The focus widget is asked for again after the first key, because by then it is the
        // cell's editor. With a one-letter value such as "Z" the rest is empty and the second call
        // types nothing. The text is left in the open editor, and the caller decides how it is
        // committed.
        QTest::keyClicks(grid, texto.left(1));
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
    }
    // Replaces the content of an edit. The widget focused may be an inner line edit and not the
    // one passed in, so the selection and the keys go to the focus widget. Without the selection
    // the new text would be added to the old.
    static void retype(QWidget* w, const QString& texto) {
        w->setFocus();
        if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
    }
    // Gives null when the window has no button of that name. One test relies on this to prove that
    // a button is absent; the others name buttons that must exist.
    static QToolButton* boton(QWidget* v, const QString& nombre) { return v->findChild<QToolButton*>(nombre); }

    QTemporaryDir home_;
    // A test that provokes a question queues the expected text and its answer before the click or
    // key, because the question is answered inside that call.
    test::ScriptedMessages msgs;
};

// Walks the member table itself instead of a list of its own, so a member added there is tested
// too. Dataset, titles, columns and hints are compared with the member's own entry.
TEST_F(Maestros, EveryMemberOpensItsTableAndClosesItAgain) {
    for (const MiembroMaestro& m : Miembros()) {
        SCOPED_TRACE(m.clase.toStdString());
        db::Dataset* ds = dm().Dataset(m.dataset);
        ASSERT_NE(ds, nullptr);
        std::unique_ptr<QDialog> v = CreaMaestro(dm(), m.clase, nullptr);
        EXPECT_EQ(v->windowTitle(), m.titulo);
        EXPECT_TRUE(ds->isActive());
        auto* grid = v->findChild<ui::DataGrid*>("DBGrid1");
        ASSERT_NE(grid, nullptr);
        // An empty column list in the entry means the grid takes its columns from the table, so
        // there is no list to compare and more than one column is enough.
        if (!m.columnas.isEmpty()) {
            QStringList campos;
            for (const ui::GridColumn& c : grid->datasetModel()->columns()) campos << c.field;
            EXPECT_EQ(campos, m.columnas);
        } else {
            EXPECT_GT(grid->datasetModel()->columnCount(), 1) << "every column of the table";
        }
        for (const auto& [campo, titulo] : m.titulos)
            EXPECT_EQ(grid->datasetModel()->headerData(grid->datasetModel()->columnOf(campo), Qt::Horizontal), titulo);
        // The incident register is left out of these toolbar checks; its delete button has a test
        // of its own.
        if (m.clase != QLatin1String("TFIncidencias")) {
            EXPECT_EQ(boton(v.get(), "btnBorrar")->toolTip(), m.pistaBorrar);
            EXPECT_EQ(boton(v.get(), "btnAyuda")->toolTip(), "Indice de la Ayuda");
            EXPECT_EQ(boton(v.get(), "btnSalir")->toolTip(), "Salir");
            EXPECT_EQ(boton(v.get(), "navEliminar"), nullptr) << "the navigator has no delete button";
        }
        v->reject();
        // The window opened the dataset and has to close it as well. A dataset left open would
        // reach the next window that uses it with its old state.
        EXPECT_FALSE(ds->isActive());
    }
}

// The close rule: members with it save a pending row whose key has a value;
// the others drop it.
TEST_F(Maestros, ClosingSavesOrDropsThePendingRow) {
    // The count query looks for the typed key, so filas is 1 where closing must save the pending
    // row and 0 where it must drop it.
    struct Caso {
        const char* clase;
        const char* campo;
        const char* valor;
        const char* cuenta;
        qint64 filas;
    };
    const Caso casos[] = {
        {"TFIVA", "TIPO", "Z", "SELECT COUNT(*) FROM TIPOS_DE_IVA WHERE TIPO = 'Z'", 1},
        {"TFRE", "TIPO", "Z", "SELECT COUNT(*) FROM TIPOS_DE_RE WHERE TIPO = 'Z'", 1},
        {"TFAgencias", "AGENCIA", "SEUR", "SELECT COUNT(*) FROM AGENCIAS WHERE AGENCIA = 'SEUR'", 1},
        {"TFCodigosPostales", "DISTRITO", "50001", "SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '50001'",
         0},
        {"TFOrigenes", "ORIGEN", "WEB", "SELECT COUNT(*) FROM ORIGENES WHERE ORIGEN = 'WEB'", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clase);
        auto v = abre(c.clase);
        v->grid()->setFocus();
        pulsa(Qt::Key_Insert, Qt::ControlModifier);
        ASSERT_EQ(v->dataset().state(), db::DatasetState::Insert);
        // The row is taken from the grid's current index, because the inserted row may stand
        // anywhere among the rows already there.
        escribe(v->grid(), v->grid()->currentIndex().row(), c.campo, c.valor);
        // click() does not move the focus, so the typed value is still in the open cell editor
        // when the window closes. The close rule therefore has to collect that text before it can
        // tell whether the key has a value.
        boton(v.get(), "btnSalir")->click();
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(count(c.cuenta), c.filas);
    }
}

// F9 has three meanings here: it starts a row in an empty table, saves a row being inserted, and
// edits the current row while browsing. The steps below go through them in that order on one
// window.
TEST_F(Maestros, KeyMapOnAnEmptyTableWhileBrowsingAndEditing) {
    // Emptied first, because the database may bring rows of its own and the first checks need a
    // table without any. It also makes the inserted row number 0.
    exec("DELETE FROM TIPOS_INCIDENCIAS");
    auto v = abre("TFTiposIncidencias");
    v->grid()->setFocus();
    // Empty: Ctrl+Delete asks nothing; F9 starts a new row.
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs.count(), 0);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Insert);
    escribe(v->grid(), 0, "CODIGO", "AV");
    pulsa(Qt::Key_Tab);  // on to the next cell, its editor open
    QTest::keyClicks(QApplication::focusWidget(), "Averia");
    pulsa(Qt::Key_Tab);
    // Tab moved on to another cell or its editor, so the focus is brought back for F9 to reach the
    // grid's key map.
    v->grid()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Browse);
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'AV'").asString(), "Averia");
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Edit) << "F9 again edits the same row";
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Browse);

    // Browsing: the question of Ctrl+Delete and the one of the button differ.
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este Tipo de Incidencia ?", ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIPOS_INCIDENCIAS"), 1);
    v->reject();

    // Enter leaves a grid for the next control, as Tab does.
    auto a = abre("TFTIposDeAparato");
    a->grid()->setFocus();
    pulsa(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), a->findChild<QWidget*>("DBEdit1"));
    a->reject();

    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('CONTADO')");
    auto f = abre("TFFormasDePago");
    f->grid()->setFocus();
    // The two questions differ by the opening "¿" and the space before the final "?", so the same
    // delete is scripted with one text for the key and another for the button.
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar esta Forma de Pago?", ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar esta Forma de Pago ?", ui::Result::Yes);
    boton(f.get(), "btnBorrar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'CONTADO'"), 0);
    // The order matters as well as the content: stepping down from "N" in the cell's list has to
    // give "P".
    EXPECT_EQ(f->modelo()->columns()[f->modelo()->columnOf("EMITIR_RECIBO")].pickList, (QStringList{"N", "P", "D"}));
    EXPECT_EQ(f->modelo()->columns()[f->modelo()->columnOf("REMESAR")].pickList, (QStringList{"S", "N"}));
}

TEST_F(Maestros, PickersAppendEachDoubleClickAndOnlyInPickerMode) {
    exec("INSERT INTO TIPOS_AVERIA (CODIGO, DESCRIPCION) VALUES ('A', 'NO ENCIENDE')");
    exec("INSERT INTO TIPOS_AVERIA (CODIGO, DESCRIPCION) VALUES ('B', 'SIN SONIDO')");
    QStringList anadidas;
    std::unique_ptr<TFTablaMaestra> v;
    // Takes v by reference, so it acts on whichever window v holds when it is called. The single
    // click makes the row current before the double click arrives.
    auto dobleClic = [&](int fila) {
        const QModelIndex i = v->grid()->model()->index(fila, 1);
        const QPoint p = v->grid()->visualRect(i).center();
        QTest::mouseClick(v->grid()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(v->grid()->viewport(), Qt::LeftButton, {}, p);
    };
    // Opened from the menu, not as a picker: a double click adds nothing.
    v = abre("TFTiposAveria");
    dobleClic(1);
    EXPECT_FALSE(v->Seleccionando);
    // Closed before the next line replaces it, because the new window is built while the old one
    // still exists and both work on the same dataset.
    v->reject();
    v = std::make_unique<TFTablaMaestra>(dm(), Miembro("TFTiposAveria"));
    // Queued before Selecciona, which does not return until the window closes. The timer fires
    // inside that call's event loop and ends it with reject.
    QTimer::singleShot(0, v.get(), [&] {
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        dobleClic(1);
        dobleClic(1);
        dobleClic(0);
        v->reject();
    });
    v->Selecciona([&](const QString& d) { anadidas << d; });
    // Rows 1, 1 and 0 were double-clicked, so the description of row 1 comes twice: choices are
    // handed over one by one, in click order, and a repeated one is not filtered out.
    EXPECT_EQ(anadidas, (QStringList{"SIN SONIDO", "SIN SONIDO", "NO ENCIENDE"}));
    EXPECT_FALSE(v->Seleccionando) << "closing clears it";

    auto t = std::make_unique<TFTablaMaestra>(dm(), Miembro("TFTrabajosStandard"));
    QTimer::singleShot(0, t.get(), [&] { t->reject(); });
    t->SeleccionaPresupuesto([](const QString&) {});
    // Unlike Seleccionando, which closing clears, this flag is still set after the window has
    // closed.
    EXPECT_TRUE(t->Presupuesto);
}

TEST_F(Maestros, IncidentRegisterDeletesAllOnlyAfterItsQuestionAndWithTheRight) {
    exec("INSERT INTO INCIDENCIAS (FECHA, USUARIO, INCIDENCIA) VALUES (CURRENT_TIMESTAMP, 'ANA', 'UNA')");
    auto v = muestra(std::make_unique<TFIncidencias>(dm()));
    // Added behind the open window's back, so the rows it has loaded and the rows in the table
    // differ. Deleting all has to work on the table.
    exec("INSERT INTO INCIDENCIAS (FECHA, USUARIO, INCIDENCIA) VALUES (CURRENT_TIMESTAMP, 'LUIS', 'OTRA')");
    // Enter in the comment memo is a line break.
    v->notas()->setFocus();
    QTest::keyClicks(v->notas(), "a");
    pulsa(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), v->notas());
    // Drops what was typed into the memo, so that no half-edited row is pending when the delete
    // button is pressed.
    v->dataset().cancel();

    msgs.expect(ui::MessageKind::Confirmation, "¿Borrar todas las incidencias?", ui::Result::No);
    v->bEliminarTodas()->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), 2);
    msgs.expect(ui::MessageKind::Confirmation, "¿Borrar todas las incidencias?", ui::Result::Yes);
    v->bEliminarTodas()->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), 0) << "also the row added after opening";
    EXPECT_TRUE(v->dataset().isEmpty());
    v->reject();

    const bool antes = Restricciones.PuedeBorrar;
    // Taken away before the window is built, so the window can set up its buttons without the
    // right.
    Restricciones.PuedeBorrar = false;
    exec("INSERT INTO INCIDENCIAS (FECHA, USUARIO, INCIDENCIA) VALUES (CURRENT_TIMESTAMP, 'ANA', 'UNA')");
    auto sin = muestra(std::make_unique<TFIncidencias>(dm()));
    EXPECT_FALSE(sin->bEliminarTodas()->isEnabled());
    // Called directly, past the disabled button, because the method has to refuse by itself. No
    // question is scripted for it, and the row must still be counted afterwards.
    sin->EliminarTodas();
    EXPECT_FALSE(sin->navegador()->button(ui::DbNavigator::Delete)->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), 1);
    // The flag is global and would otherwise stay off for later tests. The checks above are
    // EXPECTs, so a failed one does not skip this line.
    Restricciones.PuedeBorrar = antes;
}

class Condiciones : public Maestros {
protected:
    void SetUp() override {
        Maestros::SetUp();
        // A fatal failure or a skip in the base set-up only leaves that function. Without this
        // check the inserts below would run on a fixture that is not ready.
        if (HasFatalFailure() || IsSkipped()) return;
        exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES ('TV')");
        exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES ('RADIO')");
        exec("INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION) VALUES ('GAR', 'Garantía fabricante')");
        exec("INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION) VALUES ('NOR', 'Normal')");
        // VIDEO and DVD are used by the condition but are not in TIPOS_DE_APARATOS. That tells a
        // pick list filled from the device types apart from one filled from the rows in use.
        for (const char* t : {"TV", "VIDEO", "DVD"})
            exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('GAR', :T)", {{"T", t}});
        exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('NOR', 'TV')");
    }
};

TEST_F(Condiciones, DeletingAConditionDeletesAllItsDeviceTypeRows) {
    auto v = muestra(std::make_unique<TFCondiciones>(dm()));
    // The button deletes the current condition, so the test stops here if the window did not open
    // on the one it means to delete.
    ASSERT_EQ(v->dataset()["CONDICION"].asString(), "GAR");
    // The detail cursor on the second row: the first row must go as well.
    dm().TCondicionesTipos->first();
    dm().TCondicionesTipos->next();
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar esta condición ?", ui::Result::Yes);
    boton(v.get(), "btnBorrar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES WHERE CONDICION = 'GAR'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES_TIPOS WHERE CONDICION = 'GAR'"), 0);
    // The row of the other condition has to survive, which shows that the delete is limited to one
    // condition and does not empty the detail table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES_TIPOS WHERE CONDICION = 'NOR'"), 1);
}

// The navigator has no fixed dataset: focus in the types grid points it to the detail, and focus
// in an edit of the condition points it back. Keys follow the same rule, so the focus decides
// which row is inserted or deleted.
TEST_F(Condiciones, TheNavigatorAndKeysFollowTheTypesGrid) {
    auto v = muestra(std::make_unique<TFCondiciones>(dm()));
    v->gridTipos()->setFocus();
    EXPECT_EQ(v->navegador()->dataset(), dm().TCondicionesTipos);
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(dm().TCondicionesTipos->state(), db::DatasetState::Insert);
    escribe(v->gridTipos(), v->gridTipos()->currentIndex().row(), "TIPO", "RADIO");
    auto* tipos = v->gridTipos()->datasetModel();
    EXPECT_EQ(tipos->columns()[tipos->columnOf("TIPO")].pickList, (QStringList{"TV", "RADIO"}));
    v->editCondicion()->setFocus();  // leaving the grid saves the row
    EXPECT_EQ(v->navegador()->dataset(), &v->dataset());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES_TIPOS WHERE CONDICION = 'GAR' AND TIPO = 'RADIO'"), 1);
    // Ctrl+Delete on the types asks the condition's question and deletes the type row only.
    v->gridTipos()->setFocus();
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar esta condición?", ui::Result::Yes);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES WHERE CONDICION = 'GAR'"), 1);
    // Three type rows came from the set-up and RADIO made four, so one deletion leaves three.
    // Which one went depends on the current row and is not checked.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES_TIPOS WHERE CONDICION = 'GAR'"), 3);
}

TEST_F(Condiciones, LoadingHandsBackTheTypedConditionAndExitHandsBackNothing) {
    auto v = muestra(std::make_unique<TFCondiciones>(dm()));
    boton(v.get(), "btnSalir")->click();
    // A condition was current when the window closed, yet nothing is handed back: leaving with the
    // exit button does not count as a choice.
    EXPECT_TRUE(v->Seleccionada.isEmpty());

    auto w = muestra(std::make_unique<TFCondiciones>(dm()));
    w->navegador()->button(ui::DbNavigator::Insert)->click();
    EXPECT_EQ(QApplication::focusWidget(), w->editCondicion()) << "a new condition starts at its name";
    QTest::keyClicks(w->editCondicion(), "NUEVA");
    // Pressed while the new row is still being inserted. The name has to be taken from the pending
    // row before that row is dropped, so the caller receives a condition that the table does not
    // hold.
    boton(w.get(), "btnCargar")->click();
    EXPECT_EQ(w->Seleccionada, "NUEVA");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES WHERE CONDICION = 'NUEVA'"), 0) << "the row is dropped";
}

TEST_F(Maestros, ShopsHandBackTheShopCurrentAtClosing) {
    // accion runs while the window is open and may be empty of effect; devuelto is the name
    // expected in the caller's variable after closing.
    struct Caso {
        const char* nombre;
        std::function<void(TFTiendas&)> accion;
        const char* devuelto;
    };
    // Closing on an empty table hands back an empty name.
    {
        auto v = std::make_unique<TFTiendas>(dm());
        // The argument works both ways: it brings the shop to look for and takes back the current
        // one. It starts with a name so that an empty result proves it was written.
        QString nom = "NADIE";
        QTimer::singleShot(0, v.get(), [&] { v->reject(); });
        v->AltaCliente(nom);
        EXPECT_EQ(nom, "");
    }
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('ALCAMPO')");
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('MEDIAMARKT')");
    // A known shop comes back as it was, an unknown one leaves the window on the first shop, and a
    // shop being typed is returned from its unsaved row. The last is typed in small letters and
    // expected in capitals.
    const Caso casos[] = {
        {"MEDIAMARKT", [](TFTiendas&) {}, "MEDIAMARKT"},
        {"NO ES TIENDA", [](TFTiendas&) {}, "ALCAMPO"},
        {"ALCAMPO",
         [](TFTiendas& t) {
             t.navegador()->button(ui::DbNavigator::Insert)->click();
             EXPECT_EQ(QApplication::focusWidget(), t.edit("NOMBRE"));
             QTest::keyClicks(t.edit("NOMBRE"), "carrefour");
         },
         "CARREFOUR"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto v = std::make_unique<TFTiendas>(dm());
        QString nom = c.nombre;
        // The references to v and to the case stay valid, because AltaCliente below blocks until
        // this callback has closed the window.
        QTimer::singleShot(0, v.get(), [&] {
            v->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
            c.accion(*v);
            boton(v.get(), "btnSalir")->click();
        });
        v->AltaCliente(nom);
        EXPECT_EQ(nom, c.devuelto);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIENDAS"), 2) << "the typed shop was not saved";
}

TEST_F(Maestros, ShopFieldRules) {
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('ALCAMPO')");
    exec("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('30800', 'LORCA', 'MURCIA')");
    const bool antes = Parametros.CalcularNIF;
    // The check letter depends on this global parameter, so it is set here and its old value put
    // back at the end.
    Parametros.CalcularNIF = true;
    auto v = muestra(std::make_unique<TFTiendas>(dm()));
    // A five-letter town is not looked up.
    retype(v->edit("CIUDAD"), "LORCA");
    // Moving the focus away is what triggers a field's rule. LORCA is in the postal table with
    // 30800, so a lookup made by mistake would show up in DISTRITO.
    v->edit("NIF")->setFocus();
    EXPECT_EQ(v->dataset()["DISTRITO"].asString(), "");
    // The check letter, once per leaving while it has no "-".
    retype(v->edit("NIF"), "50000000");
    v->edit("CODIGO_TIENDA")->setFocus();
    // The letter comes from the remainder of the number divided by 23: 50000000 leaves 1, and
    // position 1, counted from 0, in the NIF letter sequence is R.
    EXPECT_EQ(v->edit("NIF")->text(), "50000000-R");
    // A postcode fills town and province.
    retype(v->edit("DISTRITO"), "30800");
    v->edit("CODIGO_TIENDA")->setFocus();
    EXPECT_EQ(v->dataset()["PROVINCIA"].asString(), "MURCIA");
    // The company name starts as the shop's name.
    v->memo("RAZON_SOCIAL")->setFocus();
    // Entering the empty memo is enough to fill it; nothing has been typed into it.
    EXPECT_EQ(v->memo("RAZON_SOCIAL")->toPlainText(), "ALCAMPO");
    Parametros.CalcularNIF = antes;
    v->reject();
    // The NIF was typed and completed but never posted, so the stored row still has none after
    // reject.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIENDAS WHERE NIF IS NULL"), 1) << "closing drops the change";
}

TEST_F(Maestros, ModelsTypeAheadByBrandOrByModel) {
    for (const char* m : {"SONY", "PHILIPS", "LG"}) exec("INSERT INTO MARCAS (MARCA) VALUES (:M)", {{"M", m}});
    exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES ('TV')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'ZX100')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('PHILIPS', 'TV', 'AB20')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    auto v = muestra(std::make_unique<TFModelos>(dm()));
    struct Tecla {
        const char* tecla;
        const char* marca;
    };
    v->eBusca()->setFocus();
    // The letters add up in the search box: "P", "PH", "PHZ". No brand starts with "PHZ", so the
    // search stops at the next one in order, SONY, instead of staying where it was.
    for (const Tecla& t : {Tecla{"P", "PHILIPS"}, {"H", "PHILIPS"}, {"Z", "SONY"}}) {
        QTest::keyClicks(v->eBusca(), t.tecla);
        EXPECT_EQ(v->dataset()["MARCA"].asString(), t.marca) << v->eBusca()->text().toStdString();
    }
    v->eBusca()->clear();
    EXPECT_EQ(v->dataset()["MARCA"].asString(), "LG") << "emptied: the first row";

    auto* cabecera = v->grid()->horizontalHeader();
    const int modelo = v->modelo()->columnOf("MODELO");
    // The click has to land on the header section itself. Five pixels past the section's left
    // edge, at half the header's height, is inside the column wherever the layout has put it.
    QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                      QPoint(cabecera->sectionViewportPosition(modelo) + 5, cabecera->height() / 2));
    EXPECT_EQ(v->lBusca()->text(), "Buscar Por Modelo");
    EXPECT_TRUE(v->eBusca()->text().isEmpty());
    QTest::keyClicks(v->eBusca(), "K");
    // After the header click the search runs over the models, in the order AB20, KD55, ZX100, so
    // "K" finds KD55.
    EXPECT_EQ(v->dataset()["MODELO"].asString(), "KD55");
    boton(v.get(), "btnSalir")->click();
    // The index belongs to the shared dataset, not to the window. If it stayed on the model order,
    // the next user of the dataset would find its rows in a different order.
    EXPECT_EQ(dm().TModelos->indexName(), "PK_MODELOS") << "closing sets the index back";
}

TEST_F(Maestros, BrandsWarrantyCompanyListAndConditions) {
    for (const char* c : {"GARCIA E HIJOS", "Talleres Garrido", "PEREZ"})
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES (:N)", {{"N", c}});
    exec("INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION) VALUES ('GAR', 'Garantía fabricante')");
    exec("INSERT INTO MARCAS (MARCA) VALUES ('SONY')");
    auto v = muestra(std::make_unique<TFMarcas>(dm()));
    auto lista = [&] {
        QStringList l;
        for (int i = 0; i < v->cbEmpresa()->count(); ++i) l << v->cbEmpresa()->itemText(i);
        return l;
    };
    v->cbEmpresa()->setEditText("gar");
    v->RellenaEmpresas();
    // The filter ignores case and matches anywhere in the name: "gar" starts GARCIA E HIJOS and is
    // found inside Talleres Garrido, while PEREZ is left out.
    EXPECT_EQ(lista(), (QStringList{"GARCIA E HIJOS", "Talleres Garrido"}));
    // Adding items to an empty combo box makes the first one current and would overwrite the text.
    // After the refill nothing may be selected and the typed letters must still be there.
    EXPECT_EQ(v->cbEmpresa()->currentIndex(), -1);
    EXPECT_EQ(v->cbEmpresa()->currentText(), "gar");
    v->cbEmpresa()->setEditText("");
    v->RellenaEmpresas();
    // An empty filter lists all three customers.
    EXPECT_EQ(lista().size(), 3);
    EXPECT_TRUE(dm().TCondiciones->isActive());
    EXPECT_EQ(v->cbCondicion("CONDICION_NORMAL")->count(), 1);
    v->reject();
    EXPECT_FALSE(dm().TCondiciones->isActive());
}

TEST_F(Maestros, FamiliesLeaveTheDatasetAsTheyFoundIt) {
    exec("INSERT INTO FAMILIAS (FAMILA) VALUES ('AUDIO')");
    // Goes through both starting states, because the window may close the dataset only if it
    // opened it itself.
    for (bool abierto : {true, false}) {
        SCOPED_TRACE(abierto);
        if (abierto) dm().TFamilias->open();
        auto v = muestra(std::make_unique<TFFamilias>(dm()));
        // The dataset is not in edit here, so the call may not start an edit. The file does not
        // exist either.
        v->CargaImagen("/no/importa.png");  // browsing: nothing happens
        EXPECT_EQ(v->dataset().state(), db::DatasetState::Browse);
        v->reject();
        EXPECT_EQ(dm().TFamilias->isActive(), abierto);
        // Closes what the first pass opened, so that the second pass really starts with a closed
        // dataset.
        dm().TFamilias->close();
    }
}

// A master grid as a user meets it: typing into a stored row, a pick
// list's choice and the keys right after "+" all reach the table with "✔";
// no edit button is pressed first.
TEST_F(Maestros, PaymentFormsTakeWhatIsTypedIntoTheirRows) {
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('GIRO 30', 'N', 'N')");
    auto v = abre("TFFormasDePago");
    v->resize(1366, 768);
    ui::DataGrid* g = v->grid();
    ui::DatasetModel* m = v->modelo();
    // Clicks at the centre of the cell as it is drawn. This needs the cell in sight, which is why
    // the window was enlarged first.
    auto clic = [&](int fila, const char* campo) {
        const QModelIndex i = m->index(fila, m->columnOf(campo));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    };
    auto confirma = [&] { QTest::mouseClick(v->navegador()->button(ui::DbNavigator::Post), Qt::LeftButton); };
    // The column name is put into the text because it cannot be a parameter; the payment form is
    // passed as one.
    auto enTabla = [&](const char* campo, const char* forma) {
        return scalar(QString("SELECT %1 FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = :F").arg(campo), {{"F", forma}})
            .asString();
    };

    // Other payment forms may be in the table, so the row is found by its text. The ASSERT below
    // stops the test before it clicks on a row that does not exist.
    int fila = 0;
    while (fila < m->rowCount() && m->displayText(fila, 0) != "GIRO 30") ++fila;
    ASSERT_LT(fila, m->rowCount());
    // Key by key into whatever has the focus: the first key opens the cell's editor.
    auto teclea = [](const QString& texto) {
        for (const QChar c : texto) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    clic(fila, "FORMA_PAGO");
    teclea("GIRO 60");
    confirma();
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Browse);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'GIRO 60'"), 1);

    // The list of "RECIBO": F2 opens it, the arrow picks the next choice.
    fila = v->dataset().currentRow();
    clic(fila, "EMITIR_RECIBO");
    pulsa(Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    pulsa(Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), "P");
    // Posted with the combo box still open in the cell, so the choice has to travel from the
    // editor to the row before the row is saved.
    confirma();
    EXPECT_EQ(enTabla("EMITIR_RECIBO", "GIRO 60"), "P");

    // "+": the keys go into the new row's first cell.
    QTest::mouseClick(v->navegador()->button(ui::DbNavigator::Insert), Qt::LeftButton);
    ASSERT_EQ(v->dataset().state(), db::DatasetState::Insert);
    // No cell is clicked first. The insert button itself has to leave the focus where the keys
    // reach the new row.
    teclea("TARJETA");
    pulsa(Qt::Key_Tab);
    confirma();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FORMAS_DE_PAGO WHERE FORMA_PAGO = 'TARJETA'"), 1);
    // No question or error may have appeared on the way; if one did, its text is shown with the
    // failure.
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    v->reject();
}

// The family's till box ticks with a click and the tick is stored, so the
// till lists the family.
TEST_F(Maestros, FamiliesTickTheirTillBox) {
    exec("INSERT INTO FAMILIAS (FAMILA, TPV) VALUES ('AUDIO', FALSE)");
    // Three ways for the tick to reach the table: the navigator's post button, leaving an edited
    // row with the exit button, and leaving a newly inserted one with it.
    enum class Guarda { Confirmar, Salir, NuevaYSalir };
    const Guarda casos[] = {Guarda::Confirmar, Guarda::Salir, Guarda::NuevaYSalir};
    for (Guarda c : casos) {
        SCOPED_TRACE(int(c));
        // The passes share the table, so the tick stored by the previous one is cleared. Otherwise
        // the check that the box starts empty would fail.
        exec("UPDATE FAMILIAS SET TPV = FALSE");
        auto v = muestra(std::make_unique<TFFamilias>(dm()));
        v->resize(1366, 768);
        if (c == Guarda::NuevaYSalir) {
            QTest::mouseClick(v->navegador()->button(ui::DbNavigator::Insert), Qt::LeftButton);
            for (const QChar ch : QString("VIDEO")) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        }
        auto* tpv = v->findChild<ui::DbCheckBox*>("DBCheckTPV");
        ASSERT_NE(tpv, nullptr);
        EXPECT_FALSE(tpv->isChecked());
        QTest::mouseClick(tpv, Qt::LeftButton);
        EXPECT_TRUE(tpv->isChecked());
        if (c == Guarda::Confirmar) {
            QTest::mouseClick(v->navegador()->button(ui::DbNavigator::Post), Qt::LeftButton);
            EXPECT_EQ(v->dataset().state(), db::DatasetState::Browse) << msgs.texts().join("|").toStdString();
        } else {
            // Nothing has been posted at this point, so the exit button has to save the pending
            // row by itself.
            QTest::mouseClick(boton(v.get(), "btnSalir"), Qt::LeftButton);
        }
        const char* familia = c == Guarda::NuevaYSalir ? "VIDEO" : "AUDIO";
        EXPECT_TRUE(scalar("SELECT TPV FROM FAMILIAS WHERE FAMILA = :F", {{"F", familia}}).asBool());
        v->reject();
    }
}

TEST_F(Maestros, DocumentsSearchAndDeleteTheShownResult) {
    for (const char* d : {"Manual ABC-100", "esquema abc", "Otro"})
        exec("INSERT INTO DOCUMENTOS (DOCUMENTO, SITUACION) VALUES (:D, '/tmp/x.pdf')", {{"D", d}});
    auto v = std::make_unique<TFDocumentos>(dm());
    // BuscaFichaModelo blocks while the window is open, so the checks are queued first and run
    // inside it.
    QTimer::singleShot(0, v.get(), [&] {
        EXPECT_TRUE(v->buscando());
        // "ABC" matches two of the three documents, one of them in small letters.
        EXPECT_EQ(v->grid()->datasetModel()->rowCount(), 2);
        EXPECT_TRUE(v->grid()->styleSheet().contains("silver"));
        // The second result is the one deleted, not the table's current row.
        dm().qDocumentos->last();
        // Copied before the delete, since afterwards the query no longer stands on that row.
        const QString elegido = (*dm().qDocumentos)["DOCUMENTO"].asString();
        msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar esta Documento ?", ui::Result::Yes);
        boton(v.get(), "btnBorrar")->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM DOCUMENTOS WHERE DOCUMENTO = :D", {{"D", elegido}}), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM DOCUMENTOS"), 2);
        // A button reports a toggle only when its state changes. Checking it first makes sure that
        // unchecking it on the next line is a change and ends the search.
        v->bBusca()->setChecked(true);
        v->bBusca()->setChecked(false);
        EXPECT_FALSE(v->buscando());
        EXPECT_TRUE(v->grid()->styleSheet().contains("white"));
        v->reject();
    });
    v->BuscaFichaModelo("ABC");
    EXPECT_FALSE(dm().qDocumentos->isActive());
}

}  // namespace

namespace {

// With BRENVO_CAPTURAS set (a run under xvfb-run on the xcb platform) each
// window checked goes there as a picture.
void captura(QWidget* v, const QString& nombre) {
    const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
    if (carpeta.isEmpty()) return;
    // Gives the window time to lay itself out and paint before it is grabbed.
    QTest::qWait(200);
    QDir().mkpath(carpeta);
    v->grab().save(carpeta + "/" + nombre + ".png");
}

// Every column title and label shows whole at the size the window opens with.
void sinTextosCortados(QWidget* v) {
    for (ui::DataGrid* g : v->findChildren<ui::DataGrid*>()) {
        auto* h = g->horizontalHeader();
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QString t = g->model()->headerData(c, Qt::Horizontal).toString();
            // Compares each column's width with the width of its title in the header's own font,
            // so the result follows the font in use and needs no fixed pixel sizes.
            EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(t)) << t.toStdString();
        }
        // The first column's title, at least, is in sight.
        const QString primero = g->model()->headerData(0, Qt::Horizontal).toString();
        EXPECT_LE(h->fontMetrics().horizontalAdvance(primero), h->viewport()->width()) << primero.toStdString();
    }
    for (QLabel* l : v->findChildren<QLabel*>()) {
        // Hidden labels may not have been laid out yet, so their width says nothing; empty ones
        // have no text to cut.
        if (l->isVisible() && !l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
    }
}

}  // namespace

TEST_F(Maestros, WindowsShowTheirCaptionsWhole) {
    // A few rows are stored first, so some of these windows are measured with data in them and not
    // only empty.
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('CONTADO', 'N', 'S')");
    exec("INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION) VALUES ('GAR', 'Garantía fabricante')");
    exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('GAR', 'TV')");
    for (const char* clase : {"TFFormasDePago", "TFIVA", "TFTIposDeAparato", "TFCondiciones", "TFTiendas", "TFMarcas",
                              "TFIncidencias", "TFTiposMovimientosReparaciones"}) {
        SCOPED_TRACE(clase);
        std::unique_ptr<QDialog> v = muestra(CreaMaestro(dm(), clase, nullptr));
        sinTextosCortados(v.get());
        captura(v.get(), clase);
        v->reject();
    }
}

// Every member opens from its main-menu item once registered (conditions
// through the main window's action, which the workshop registers), and an
// item the user's rights deny stays disabled.
TEST_F(Maestros, EveryMemberOpensFromItsMenuItem) {
    listings::RegistraVentanas();
    QMainWindow principal;
    // Denied by the menu item's name, not by the window's class. The brands window is registered
    // like the others, so only the missing right can keep its item disabled.
    QStringList denegados = {"Marcas1"};
    // The menu asks three things through these functions: whether a window exists for a
    // destination, whether the user may use an item, and how to open it. The first two only decide
    // what is enabled.
    registry::ConstruyeMenuPrincipal(principal.menuBar(),
                                     {[](const QString& d) { return registry::FabricaVentanas::Existe(d); },
                                      [&](const QString& n) { return !denegados.contains(n, Qt::CaseInsensitive); },
                                      [&](const QString& d) { registry::FabricaVentanas::Abre(d, &principal); }});
    registry::ActualizaMenuPrincipal(principal.menuBar());
    for (const MiembroMaestro& m : Miembros()) {
        if (m.clase == QLatin1String("TFCondiciones")) continue;
        SCOPED_TRACE(m.clase.toStdString());
        QAction* item = nullptr;
        for (QAction* a : principal.findChildren<QAction*>())
            if (a->property("destino").toString() == m.clase) item = a;
        ASSERT_NE(item, nullptr);
        if (item->objectName() == QLatin1String("Marcas1")) {
            EXPECT_FALSE(item->isEnabled()) << "denied";
            continue;
        }
        ASSERT_TRUE(item->isEnabled());
        QString abierta;
        // Set up before the trigger, which returns once the dialog has closed. If no dialog opens,
        // abierta stays empty and the comparison below fails.
        test::AlAbrir<QDialog>([&](QDialog* d) {
            abierta = d->objectName() + " " + d->windowTitle();
            d->reject();
        });
        item->trigger();
        EXPECT_EQ(abierta, m.clase + " " + m.titulo);
        EXPECT_FALSE(dm().Dataset(m.dataset)->isActive());
    }
    // The entry points are there for the areas that call them.
    const registry::Entradas& e = registry::entradas();
    // These are callable entries that other areas use without knowing the windows. An entry that
    // was not registered would be empty and count as false.
    EXPECT_TRUE(e.TFTrabajosStandard.Selecciona && e.TFTrabajosStandard.SeleccionaPresupuesto &&
                e.TFTiposAveria.Selecciona && e.TFTiposSituacion.Selecciona && e.TFCondiciones.Seleccionada &&
                e.TFTiendas.AltaCliente && e.TFDocumentos.BuscaFichaModelo);
    // The window factory is shared by the whole program, so the registrations are taken out again
    // for the tests that follow.
    for (const MiembroMaestro& m : Miembros()) registry::FabricaVentanas::Quita(m.clase);
}

TEST_F(Maestros, PaymentFormsBareBarOpensTheDesignerOnAnEmptyReport) {
    auto v = abre("TFFormasDePago");
    QString pagina;
    test::AlAbrir<report::DesignerWindow>([&](report::DesignerWindow* d) {
        const report::Template t = d->edited();
        // Put into one string so that a single comparison covers the page: the two conditions
        // print as 1 when true, followed by the left and bottom margins.
        pagina = QString("%1 %2 %3 %4")
                     .arg(t.page.size == QPageSize::A4)
                     .arg(t.page.orientation == QPageLayout::Portrait)
                     .arg(t.page.left)
                     .arg(t.page.bottom);
        d->reject();
    });
    // On the bar itself, past its last button.
    QWidget* barra = v->barra();
    const QPoint fuera(boton(v.get(), "btnSalir")->geometry().right() + 15, barra->height() / 2);
    // The point has to be bare bar. If a button or label lay there, the click would go to that
    // widget and the test would prove nothing about the bar.
    ASSERT_EQ(barra->childAt(fuera), nullptr);
    QTest::mouseClick(barra, Qt::LeftButton, {}, fuera);
    EXPECT_EQ(pagina, "1 1 10 10");
}

// Pictures from a file: the brand's logo puts the brand into edit and is
// stored with it; a family's picture only while the family is edited.
TEST_F(Maestros, PicturesFromAFileAreStoredWithTheRow) {
    exec("INSERT INTO MARCAS (MARCA) VALUES ('SONY')");
    exec("INSERT INTO FAMILIAS (FAMILA) VALUES ('AUDIO')");
    QImage imagen(8, 8, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    const QString fichero = home_.path() + "/logo.bmp";
    ASSERT_TRUE(imagen.save(fichero));

    auto marcas = muestra(std::make_unique<TFMarcas>(dm()));
    // The brand was only being browsed. Loading the logo has to start the edit itself, otherwise
    // the post below would have nothing to save.
    marcas->CargaLogotipo(fichero);
    EXPECT_EQ(marcas->dataset().state(), db::DatasetState::Edit);
    marcas->navegador()->run(ui::DbNavigator::Post);
    EXPECT_GT(count("SELECT OCTET_LENGTH(LOGO_MARCA) FROM MARCAS WHERE MARCA = 'SONY'"), 0);
    marcas->reject();

    auto familias = muestra(std::make_unique<TFFamilias>(dm()));
    // A family's picture does not start an edit, so the row is put into edit first. Without this
    // line the file would be ignored.
    familias->dataset().edit();
    familias->CargaImagen(fichero);
    familias->navegador()->run(ui::DbNavigator::Post);
    EXPECT_GT(count("SELECT OCTET_LENGTH(IMAGEN) FROM FAMILIAS WHERE FAMILA = 'AUDIO'"), 0);
    familias->reject();
}

// "Buscar Condición" and the shops' F7: the lookup by the focused edit's
// column, the general one elsewhere; the row chosen becomes current.
TEST_F(Condiciones, SearchPositionsOnTheChosenCondition) {
    auto v = muestra(std::make_unique<TFCondiciones>(dm()));
    QString campo;
    test::AlAbrir<TVLoc>([&](TVLoc* l) {
        campo = l->cbCampos()->currentText();
        // Chooses the second row, NOR. The window stands on the first condition, GAR, so the check
        // below can pass only if the choice moved the dataset.
        l->Grid()->setCurrentIndex(l->Grid()->model()->index(1, 0));
        l->accept();
    });
    // The focus is set before the button is clicked, because the lookup takes its column from the
    // focused edit.
    v->edit("C_DESCRIPCION")->setFocus();
    boton(v.get(), "btnBuscar")->click();
    EXPECT_EQ(v->dataset()["CONDICION"].asString(), "NOR");
    EXPECT_FALSE(campo.isEmpty());
}

TEST_F(Maestros, ShopsF7SearchesAndPositionsOnTheShopChosen) {
    exec("INSERT INTO TIENDAS (NOMBRE, CIUDAD) VALUES ('ALCAMPO', 'ZARAGOZA')");
    exec("INSERT INTO TIENDAS (NOMBRE, CIUDAD) VALUES ('MEDIAMARKT', 'HUESCA')");
    auto v = muestra(std::make_unique<TFTiendas>(dm()));
    for (const char* campo : {"NOMBRE", "CIUDAD"}) {
        SCOPED_TRACE(campo);
        // Back to ALCAMPO before each search; otherwise the second pass would already stand on the
        // shop it expects to find.
        v->dataset().first();
        test::AlAbrir<TVLoc>([](TVLoc* l) {
            // Row 1 is expected to be MEDIAMARKT in both passes, although HUESCA comes before
            // ZARAGOZA, so searching by town does not put the rows in town order.
            l->Grid()->setCurrentIndex(l->Grid()->model()->index(1, 0));
            l->accept();
        });
        // The lookup of the previous pass took the activation, and the edit needs an active window
        // to receive the focus.
        v->activateWindow();
        v->edit(campo)->setFocus();
        QTest::keyClick(v->edit(campo), Qt::Key_F7);
        EXPECT_EQ(v->dataset()["NOMBRE"].asString(), "MEDIAMARKT");
    }
}
