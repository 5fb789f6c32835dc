// Typing into a data grid as a user does, on a real table: a cell opens
// its editor by typing, F2 or a double click, which puts a browsed row
// into edit; leaving the cell or "✔" stores it; a pick list's choice is
// stored; the keys after "+" or Ctrl+Insert go into the new row's first
// cell that takes them; a refused value names the caption the user reads;
// a focused text editor keeps Ctrl+A, C, V, X, Z; captions set before the
// dataset opens stay, and columns without one read as words.

#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/support/scripted_messages.h"

#include "support/database_fixture.h"
#include "support/qt_print.h"

#include "platform/db/data_source.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_dataset.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using Nav = ui::DbNavigator;

class GridEditing : public test::DatabaseTest {
protected:
    GridEditing() : test::DatabaseTest("empty") {}
    void SetUp() override {
        test::DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE PIEZAS_T (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(20), "
                           "PRECIO NUMERIC(15,4), TIPO VARCHAR(1), HORA TIME, ULTIMA_MODIFICACION TIMESTAMP)"));
        DB_ASSERT_NO_THROW(conn().execute(
            "INSERT INTO PIEZAS_T (CODIGO, DESCRIPCION, PRECIO, TIPO) VALUES (1, 'Tornillo', 1.5, 'A')"));
        DB_ASSERT_NO_THROW(
            conn().execute("INSERT INTO PIEZAS_T (CODIGO, DESCRIPCION, PRECIO, TIPO) VALUES (2, 'Tuerca', 2, 'A')"));
        piezas.setConnection(&conn());
        piezas.setTableName("PIEZAS_T");
        // A new row gets its code as the data module's rules give one.
        piezas.addHandler(db::DatasetEvent::AfterInsert, [this](db::Dataset& d) { d["CODIGO"].setAsInt(siguiente++); });
    }
    void TearDown() override {
        window.reset();
        test::DatabaseTest::TearDown();
    }
    // A data window: navigator, a plain edit, the grid, an hour edit under its label.
    void abre() {
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        nav = new Nav(window.get());
        nav->setDataSource(&fuente);
        suelto = new QLineEdit(window.get());
        model = new ui::DatasetModel(&fuente, window.get());
        // Set before the table opens, as windows built before their data do.
        model->setColumns({"CODIGO", "DESCRIPCION", "PRECIO", "TIPO", "HORA", "ULTIMA_MODIFICACION"});
        model->setColumnReadOnly("CODIGO", true);
        model->setColumnTitle("DESCRIPCION", QStringLiteral("Descripción"));
        model->setColumnTitle("PRECIO", "Precio Venta");
        model->setPickList("TIPO", {"A", "B", "C"});
        grid = new ui::DataGrid(window.get());
        grid->setDatasetModel(model);
        auto* form = new QFormLayout;
        hora = new ui::DbEdit(window.get());
        hora->bind(&fuente, "HORA");
        form->addRow("De las", hora);
        for (QWidget* w : std::initializer_list<QWidget*>{nav, suelto, grid}) l->addWidget(w);
        l->addLayout(form);
        keys = new ui::DataWindowKeys(window.get(), nav);
        keys->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_A), [this] { ++ventanasAbiertas; });
        piezas.open();
        window->resize(1366, 768);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QModelIndex celda(int fila, const QString& campo) const { return model->index(fila, model->columnOf(campo)); }
    void clic(const QModelIndex& i) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
    }
    void dobleClic(const QModelIndex& i) {
        const QPoint p = grid->visualRect(i).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
    }
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // Key by key into whatever has the focus: the first key may open a cell's editor.
    static void teclea(const QString& texto) {
        for (const QChar c : texto) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void pulsaBoton(Nav::Button b) { QTest::mouseClick(nav->button(b), Qt::LeftButton); }
    db::Value enTabla(const QString& campo, int codigo) {
        return conn().scalar(QString("SELECT %1 FROM PIEZAS_T WHERE CODIGO = :C").arg(campo), {{"C", codigo}});
    }

    db::TableDataset piezas;
    db::DataSource fuente{&piezas};
    std::unique_ptr<QWidget> window;
    Nav* nav = nullptr;
    QLineEdit* suelto = nullptr;
    ui::DatasetModel* model = nullptr;
    ui::DataGrid* grid = nullptr;
    ui::DbEdit* hora = nullptr;
    ui::DataWindowKeys* keys = nullptr;
    int ventanasAbiertas = 0;
    int siguiente = 99;
};

}  // namespace

TEST_F(GridEditing, ABrowsedRowTakesWhatIsTypedHoweverTheCellOpensAndIsLeft) {
    abre();
    enum class Abre { Tecleando, F2, DobleClic };
    enum class Guarda { Tab, Confirmar };
    struct Caso {
        const char* nombre;
        Abre abre;
        Guarda guarda;
        const char* texto;
    };
    const Caso casos[] = {
        {"typing, Tab", Abre::Tecleando, Guarda::Tab, "Arandela"},
        {"typing, post button", Abre::Tecleando, Guarda::Confirmar, "Clavija"},
        {"F2, Tab", Abre::F2, Guarda::Tab, "Muelle"},
        {"double click, post button", Abre::DobleClic, Guarda::Confirmar, "Junta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_EQ(piezas.state(), db::DatasetState::Browse);
        const QModelIndex i = celda(1, "DESCRIPCION");
        clic(i);
        switch (c.abre) {
        case Abre::Tecleando: teclea(c.texto); break;
        case Abre::F2:
        case Abre::DobleClic:
            if (c.abre == Abre::F2) pulsa(Qt::Key_F2);
            else dobleClic(i);
            ASSERT_TRUE(grid->isEditingCell());
            // The editor's own select-all, not the window's Ctrl+A.
            pulsa(Qt::Key_A, Qt::ControlModifier);
            teclea(c.texto);
            break;
        }
        ASSERT_TRUE(grid->isEditingCell());
        EXPECT_EQ(piezas.state(), db::DatasetState::Edit) << "opening the cell starts the edit";
        EXPECT_TRUE(nav->button(Nav::Post)->isEnabled());
        if (c.guarda == Guarda::Tab) {
            pulsa(Qt::Key_Tab);
            EXPECT_EQ(piezas["DESCRIPCION"].asString(), c.texto) << "leaving the cell stores it";
            pulsaBoton(Nav::Post);
        } else {
            pulsaBoton(Nav::Post);
        }
        EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
        EXPECT_FALSE(grid->isEditingCell());
        EXPECT_EQ(enTabla("DESCRIPCION", 2).asString(), c.texto);
    }
    EXPECT_EQ(ventanasAbiertas, 0);
    EXPECT_EQ(enTabla("DESCRIPCION", 1).asString(), "Tornillo");

    // A read-only column opens no editor and starts no edit.
    clic(celda(0, "CODIGO"));
    teclea("7");
    EXPECT_FALSE(grid->isEditingCell());
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
}

TEST_F(GridEditing, APickListsChoiceIsStoredByThePostButton) {
    abre();
    const QModelIndex i = celda(0, "TIPO");
    clic(i);
    pulsa(Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // Chosen from its list with the arrow keys.
    pulsa(Qt::Key_Down);
    pulsa(Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), "C");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_EQ(enTabla("TIPO", 1).asString(), "C");
}

TEST_F(GridEditing, KeysAfterInsertGoIntoTheNewRowsFirstEditableCell) {
    abre();
    struct Caso {
        const char* nombre;
        std::function<void()> inserta;
    };
    const Caso casos[] = {
        {"the + button", [this] { pulsaBoton(Nav::Insert); }},
        {"Ctrl+Insert", [] { pulsa(Qt::Key_Insert, Qt::ControlModifier); }},
    };
    int codigo = 99;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The user was typing elsewhere in the window.
        QTest::mouseClick(suelto, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), suelto);
        c.inserta();
        ASSERT_EQ(piezas.state(), db::DatasetState::Insert);
        EXPECT_EQ(grid->currentIndex().column(), model->columnOf("DESCRIPCION")) << "the code is read-only";
        teclea("Nueva");
        pulsa(Qt::Key_Tab);
        teclea("3,25");
        pulsaBoton(Nav::Post);
        EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
        EXPECT_EQ(enTabla("DESCRIPCION", codigo).asString(), "Nueva");
        EXPECT_EQ(enTabla("PRECIO", codigo).asDouble(), 3.25);
        EXPECT_TRUE(suelto->text().isEmpty());
        ++codigo;
    }
}

TEST_F(GridEditing, ARefusedValueNamesTheCaptionAndStopsThePost) {
    abre();
    test::ScriptedMessages msgs;
    // A cell: the column's title.
    msgs.expect(ui::MessageKind::Error, QStringLiteral("'doce' no es un valor válido para el campo Precio Venta"),
                ui::Result::Ok);
    clic(celda(0, "PRECIO"));
    teclea("doce");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit) << "the post stops";
    EXPECT_TRUE(grid->isEditingCell()) << "the text stays to be mended";
    pulsa(Qt::Key_A, Qt::ControlModifier);
    teclea("12,5");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_EQ(enTabla("PRECIO", 1).asDouble(), 12.5);

    // A column without a title: its readable name. Hours are typed without the colon.
    msgs.expect(ui::MessageKind::Error, QStringLiteral("'25h' no es un valor válido para el campo Hora"),
                ui::Result::Ok);
    clic(celda(0, "HORA"));
    teclea("25h");
    pulsa(Qt::Key_Tab);
    clic(celda(0, "HORA"));
    teclea("0930");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(enTabla("HORA", 1).asTime(), QTime(9, 30));

    // A bound editor: the label beside it, never the column's name.
    msgs.expect(ui::MessageKind::Error, QStringLiteral("'9 y media' no es un valor válido para el campo De las"),
                ui::Result::Ok);
    QTest::mouseClick(hora, Qt::LeftButton);
    pulsa(Qt::Key_A, Qt::ControlModifier);
    teclea("9 y media");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit);
    pulsa(Qt::Key_A, Qt::ControlModifier);
    teclea("1015");
    pulsaBoton(Nav::Post);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_EQ(enTabla("HORA", 1).asTime(), QTime(10, 15));
    EXPECT_EQ(msgs.count(), 3);
    EXPECT_EQ(ventanasAbiertas, 0);
}

TEST_F(GridEditing, ATextEditorKeepsTheEditingKeysTheWindowBindsElsewhere) {
    abre();
    QTest::mouseClick(suelto, Qt::LeftButton);
    teclea("alfa");
    pulsa(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(suelto->selectedText(), "alfa");
    pulsa(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(suelto->text().isEmpty());
    pulsa(Qt::Key_V, Qt::ControlModifier);
    pulsa(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(suelto->text(), "alfaalfa");
    pulsa(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(suelto->text(), "alfa");
    EXPECT_EQ(ventanasAbiertas, 0);
    // Anywhere else the window's key acts.
    clic(celda(0, "DESCRIPCION"));
    pulsa(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ventanasAbiertas, 1);
    EXPECT_FALSE(grid->isEditingCell());
}

TEST_F(GridEditing, CaptionsSetBeforeTheDataOpensStayAndTheRestReadAsWords) {
    abre();
    QStringList titulos;
    for (int c = 0; c < model->columnCount(); ++c) titulos << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, QStringList({QStringLiteral("Código"), QStringLiteral("Descripción"), "Precio Venta", "Tipo",
                                    "Hora", QStringLiteral("Última Modificación")}));
    // The pick list set before the data opened is offered too.
    clic(celda(0, "TIPO"));
    pulsa(Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    pulsa(Qt::Key_Escape);

    const std::pair<const char*, const char*> nombres[] = {
        {"ULTIMA_MODIFICACION", "Última Modificación"},
        {"LKTipoIncidencia", "Tipo Incidencia"},
        {"NIF_CLIENTE", "NIF Cliente"},
        {"calTotalDesplazamientos", "Total Desplazamientos"},
        {"TELEFONO1", "Teléfono 1"},
        {"Nombre", "Nombre"},
    };
    for (const auto& [nombre, legible] : nombres) EXPECT_EQ(db::readableName(nombre), QString::fromUtf8(legible));
}
