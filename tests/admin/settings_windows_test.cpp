// The alert rules, label translations and legal texts windows after a
// start-up, typed into as a user does: a rule enabled, retexted and
// disabled changes what the next check of an order finds; translations
// with the data-window keys; legal texts saved on closing.

#include "admin/admin_fixture.h"
#include "admin/alerts_window.h"
#include "admin/legal_texts.h"
#include "admin/translations_window.h"

#include "datamodule/areas/repairs.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Drives three settings windows with key presses and mouse clicks, as a user with the RDB$ADMIN
// role, and then reads the tables to see what was stored. Keys go to whichever widget has the
// focus, so the tests set the focus before they type. For the alert rules, an open repair order is
// checked again after an edit, which shows whether the stored rule takes effect. The other two
// tests cover the insert, save and delete keys of a grid, and texts that are stored when their
// window closes.
class Ajustes : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(arrancaComo(creaUsuario("secreta", "RDB$ADMIN")));
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // Types into a grid's cell: the first key opens the cell's editor.
    static void escribe(ui::DataGrid* grid, const QString& campo, const QString& texto) {
        // The row is the grid's current one, so a row must already be selected; the column is
        // found by field name. For "Sin calle", S goes to the grid and "in calle" to the editor,
        // which by then has the focus. Tab leaves the cell.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), grid->datasetModel()->columnOf(campo)));
        QTest::keyClicks(grid, texto.left(1));
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        pulsa(Qt::Key_Tab);
    }
    // Finds the button by its visible text; null when no button has it.
    static QRadioButton* radio(QWidget* v, const QString& texto) {
        for (QRadioButton* r : v->findChildren<QRadioButton*>())
            if (r->text() == texto) return r;
        return nullptr;
    }
    // Clicks 6 pixels from the left edge, on the indicator, because a Qt check box or radio button
    // wider than its text ignores clicks on the blank part. The height is read from b, so it must
    // not be null.
    static void marca(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    // The order being edited, as the main window shows it.
    void ordenSinCalle() {
        sql("INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO) VALUES (900, '1', 1)");
        dm().ConfiguraDM();
        // The query is narrowed to order 900 and opened before TReparaciones, and
        // applyMasterChange then brings TReparaciones onto that order. The assert ends only this
        // helper, which is why the caller wraps the call.
        dm().QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = 900");
        dm().QRep->open();
        dm().TReparaciones->open();
        dm().TReparaciones->applyMasterChange();
        ASSERT_EQ((*dm().TReparaciones)["NUMERO"].asInt(), 900);
    }
    bool encuentra(const QString& texto) {
        // Runs the check again on each call, so the answer is not left over from an earlier one.
        dm().Reparaciones().CompruebaAlertas({});
        return dm().Reparaciones().UltimasAlertas.contains(texto);
    }
};

TEST_F(Ajustes, AnAlertRuleEditedHereIsWhatTheNextCheckUses) {
    // Hides every rule first, so that an alert found later comes from rule 38 as edited here.
    sql("UPDATE ALERTAS SET MOSTRAR = FALSE, PROCESOS = NULL");
    ASSERT_EQ(count("SELECT COUNT(*) FROM ALERTAS"), 47);
    ASSERT_NO_FATAL_FAILURE(ordenSinCalle());
    const QString texto = scalar("SELECT TEXTO_ALERTA FROM ALERTAS WHERE ID = 38").asString();
    EXPECT_FALSE(encuentra(texto));

    // Each stage opens a new window on rule 38, so it starts from what the previous one saved on
    // closing.
    auto abre = [this] {
        auto v = std::make_unique<admin::TFAlertas>(conexion());
        muestra(v.get());
        EXPECT_TRUE(v->dataset().locate("ID", {db::Value(38)}));
        return v;
    };
    // On: process "Resguardo", level "Media", no-warranty repairs, shown.
    auto v = abre();
    QListWidget* procesos = v->procesos();
    procesos->setFocus();
    procesos->setCurrentRow(0);
    pulsa(Qt::Key_Space);
    EXPECT_EQ(v->dataset().state(), db::DatasetState::Edit) << "ticking a process edits the rule";
    marca(radio(v.get(), "Media"));
    marca(v->findChild<QCheckBox*>("cbNORMAL"));
    marca(v->findChild<QCheckBox*>("cbMOSTRAR"));
    AdminTest::captura(v.get(), "alertas");
    v->close();
    // Row 0 of the list is stored as process 01, and the level Media as 2.
    EXPECT_EQ(scalar("SELECT PROCESOS || '|' || NIVEL FROM ALERTAS WHERE ID = 38").asString(), "[01]|2");
    EXPECT_TRUE(encuentra(texto));

    // Its text, typed into the grid.
    v = abre();
    EXPECT_EQ(v->procesos()->item(0)->checkState(), Qt::Checked) << "the rule's processes ticked again";
    escribe(v->grid(), "TEXTO_ALERTA", "Sin calle");
    v->close();
    EXPECT_TRUE(encuentra("Sin calle"));

    // Off.
    v = abre();
    // The box is still ticked from the first stage, so one more click clears it.
    marca(v->findChild<QCheckBox*>("cbMOSTRAR"));
    v->close();
    EXPECT_FALSE(encuentra("Sin calle"));

    // Processes in list order, two digits each.
    v = abre();
    v->procesos()->setFocus();
    // Row 0 is still ticked from the first stage. Rows 0, 1 and 3 are processes 01, 02 and 04, and
    // row 3 is ticked before row 1 to show that the order of the clicks does not matter.
    for (int fila : {3, 1}) {
        v->procesos()->setCurrentRow(fila);
        pulsa(Qt::Key_Space);
    }
    v->close();
    EXPECT_EQ(scalar("SELECT PROCESOS FROM ALERTAS WHERE ID = 38").asString(), "[01,02,04]");
}

TEST_F(Ajustes, LabelTranslations) {
    // Starts from an empty table, so the row counts below are exact.
    sql("DELETE FROM TRADUCCIONES");
    admin::TFTraduccion v(dm());
    muestra(&v);
    QStringList columnas;
    for (const ui::GridColumn& c : v.grid()->datasetModel()->columns()) columnas << c.field;
    EXPECT_EQ(columnas, (QStringList{"FORM", "ORIGINAL", "NUEVO", "CONTROL"}));
    EXPECT_EQ(v.findChild<QToolButton*>("btnBorrar")->toolTip(), "Eliminar");
    EXPECT_EQ(v.findChild<QToolButton*>("navEliminar"), nullptr) << "no delete on the navigator";

    // Empty: Ctrl+Delete asks nothing.
    v.grid()->setFocus();
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs_->count(), 0);

    // A row typed in, NUEVO left empty: refused, nothing stored.
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(v.dataset().state(), db::DatasetState::Insert);
    escribe(v.grid(), "FORM", "SAT");
    escribe(v.grid(), "ORIGINAL", "Cliente");
    escribe(v.grid(), "CONTROL", "lCliente");
    // F9 goes to the widget with the focus, so the grid takes it back after the cells are typed.
    v.grid()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(msgs_->count(), 1) << "NUEVO is required";
    msgs_->clear();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRADUCCIONES"), 0);
    // The refused row is still being inserted, so filling in the missing field is enough to save
    // it.
    escribe(v.grid(), "NUEVO", "Usuario");
    v.grid()->setFocus();
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v.dataset().state(), db::DatasetState::Browse);
    EXPECT_EQ(scalar("SELECT NUEVO FROM TRADUCCIONES WHERE FORM = 'SAT' AND CONTROL = 'lCliente'").asString(),
              "Usuario");

    // F9 twice: edit, then save.
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v.dataset().state(), db::DatasetState::Edit);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(v.dataset().state(), db::DatasetState::Browse);

    // Deleting asks its question; No keeps the row, Yes deletes it.
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar esta entrada?"), ui::Result::No);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRADUCCIONES"), 1);
    // The button words its question differently from Ctrl+Delete, so each path needs its own exact
    // text.
    msgs_->expect(ui::MessageKind::Confirmation, "Desea eliminar esta entrada ?", ui::Result::Yes);
    QTest::mouseClick(v.findChild<QToolButton*>("btnBorrar"), Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRADUCCIONES"), 0);
    v.close();
    EXPECT_FALSE(v.dataset().isActive()) << "closing closes the dataset";
}

TEST_F(Ajustes, LegalTextsAreSavedOnClosing) {
    sql("DELETE FROM TEXTO_LEGAL");
    {
        // The block destroys the window before the table is read, so the checks see what leaving
        // through btnSalir stored.
        admin::TFTextosLegales v(dm());
        muestra(&v);
        auto* resguardo = v.findChild<QPlainTextEdit*>("DBMemoTEXTO_RESGUARDO");
        teclea(resguardo, "Sin garantia pasados 3 meses");
        auto* paginas = v.findChild<QTabWidget*>("PageControl1");
        // Brings the memo's page to the front before typing, as a widget on a hidden page does not
        // have the keyboard focus.
        paginas->setCurrentIndex(3);
        EXPECT_EQ(paginas->tabText(3), "Conf. Factura");
        teclea(v.findChild<QPlainTextEdit*>("DBMemoCONF_FACTURA"), "Conforme");
        AdminTest::captura(&v, "textos-legales");
        QTest::mouseClick(v.findChild<QPushButton*>("btnSalir"), Qt::LeftButton);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEXTO_LEGAL"), 1) << "a first keystroke made the row";
    EXPECT_EQ(scalar("SELECT TEXTO_RESGUARDO || '|' || CONF_FACTURA FROM TEXTO_LEGAL").asString(),
              "Sin garantia pasados 3 meses|Conforme");
    // This window is never shown or typed into, so the text must already be loaded when it is
    // constructed.
    admin::TFTextosLegales otra(dm());
    EXPECT_EQ(otra.findChild<QPlainTextEdit*>("DBMemoTEXTO_RESGUARDO")->toPlainText(), "Sin garantia pasados 3 meses");
}

}  // namespace
