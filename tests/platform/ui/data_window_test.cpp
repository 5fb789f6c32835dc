// The data-window kit on a real table: the navigator's buttons by state and
// the data source it follows with the focus, the key map in each state of a
// window (empty table, browsing, editing, focus in a memo), the card
// toolbar's tags, read-only while a window lives, and the edge magnet.

#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_range_calendar.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/marked_rows.h"
#include "platform/ui/support/scripted_messages.h"
#include "platform/ui/window_positions.h"

#include "support/database_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using Nav = ui::DbNavigator;

// Counts the key presses a control itself receives (after the window's filter).
struct Llegadas : QObject {
    QList<QKeyCombination> teclas;
    // Returning false lets the watched control go on handling the event, so counting does not
    // change what the test sees. The key is read only once the event type is known to be a key
    // press. Control itself is left out because QTest sends it as a press of its own before a Ctrl
    // combination.
    bool eventFilter(QObject*, QEvent* e) override {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && k->key() != Qt::Key_Control) teclas << k->keyCombination();
        return false;
    }
};

// A window with two tables behind it: PIEZAS_T feeds the grid, the edit and the memo, and LINEAS_T
// a second grid. SetUp() creates the tables empty and names them in the datasets; a test then adds
// rows with filas() and calls abre(), which builds the window and opens both datasets.
class DataWindow : public test::DatabaseTest {
protected:
    DataWindow() : test::DatabaseTest("empty") {}
    void SetUp() override {
        test::DatabaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE PIEZAS_T (CODIGO INTEGER NOT NULL PRIMARY KEY, "
                           "DESCRIPCION VARCHAR(40), NOTAS BLOB SUB_TYPE TEXT)"));
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE LINEAS_T (ID INTEGER NOT NULL PRIMARY KEY, "
                           "TEXTO VARCHAR(20))"));
        piezas.setConnection(&conn());
        lineas.setConnection(&conn());
        piezas.setTableName("PIEZAS_T");
        lineas.setTableName("LINEAS_T");
    }
    void TearDown() override {
        // The widgets and models point to the data sources and, through them, to the datasets, so
        // they go before the base class cleans up the database.
        window.reset();
        test::DatabaseTest::TearDown();
    }
    // Codes run from 1 to n, so the grid row with index i holds code i + 1, which the tests count
    // on. NOTAS stays null. A second call in the same test would repeat the primary keys.
    void filas(int n) {
        for (int i = 1; i <= n; ++i)
            conn().execute("INSERT INTO PIEZAS_T (CODIGO, DESCRIPCION) VALUES (:C, :D)",
                           {{"C", i}, {"D", QString("Pieza %1").arg(i)}});
    }
    // The window as a data window is laid out: navigator, grid, edit, memo, a plain edit.
    void abre() {
        // The widgets and models below are children of this window: window.reset() deletes them,
        // and the raw pointers of the fixture are then good for nothing until abre() runs again.
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        nav = new Nav(window.get());
        nav->setDataSource(&fuente);
        // The order of creation is also the Tab order. The key map test needs gridLineas right
        // after grid, and memo right after edit.
        grid = new ui::DataGrid(window.get());
        model = new ui::DatasetModel(&fuente, window.get());
        grid->setDatasetModel(model);
        gridLineas = new ui::DataGrid(window.get());
        gridLineas->setDatasetModel(new ui::DatasetModel(&fuenteLineas, window.get()));
        edit = new ui::DbEdit(window.get());
        edit->bind(&fuente, "DESCRIPCION");
        memo = new ui::DbMemo(window.get());
        memo->bind(&fuente, "NOTAS");
        suelto = new QLineEdit(window.get());
        for (QWidget* w : std::initializer_list<QWidget*>{nav, grid, gridLineas, edit, memo, suelto}) l->addWidget(w);
        keys = new ui::DataWindowKeys(window.get(), nav);
        keys->setDeleteQuestion("¿Desea eliminar esta Pieza?");
        keys->setHelp([this] { ++ayudas; });
        piezas.open();
        lineas.open();
        window->show();
        window->activateWindow();
        // Without an active window there is no focus widget for pulsa() to send keys to. A failed
        // assert here returns from abre() only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The key goes to whatever has the focus at that moment, not to a fixed control, so a test
    // sets the focus first, and a key that moves it changes where the next one lands.
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
    // Asks the table and not the dataset, so a row still being inserted does not count until it is
    // posted.
    qint64 cuenta() { return conn().scalar("SELECT COUNT(*) FROM PIEZAS_T").asInt(); }

    // Members are destroyed in reverse order: the window first, then the sources, then the
    // datasets they point to. Keep this order when adding any.
    db::TableDataset piezas, lineas;
    db::DataSource fuente{&piezas}, fuenteLineas{&lineas};
    std::unique_ptr<QWidget> window;
    Nav* nav = nullptr;
    ui::DataGrid* grid = nullptr;
    ui::DataGrid* gridLineas = nullptr;
    ui::DatasetModel* model = nullptr;
    ui::DbEdit* edit = nullptr;
    ui::DbMemo* memo = nullptr;
    QLineEdit* suelto = nullptr;
    ui::DataWindowKeys* keys = nullptr;
    int ayudas = 0;
};

}  // namespace

TEST_F(DataWindow, NavigatorHintsAndButtonsByState) {
    filas(3);
    abre();
    // Indexed by the Button value, so the texts must stay in the order of that enum.
    const char* hints[] = {"Primer registro",   "Registro anterior", "Registro siguiente", "Ultimo registro",
                           "Insertar registro", "Eliminar registro", "Editar registro",    "Guardar cambios",
                           "Cancelar Cambios",  "Refrescar datos"};
    for (Nav::Button b : Nav::allButtons()) EXPECT_EQ(nav->button(b)->toolTip(), QString::fromUtf8(hints[b]));
    EXPECT_EQ(Nav(nullptr, Nav::withoutDelete()).button(Nav::Delete), nullptr);

    struct Caso {
        const char* estado;
        std::function<void()> pon;
        QList<Nav::Button> activos;
    };
    // The cases run in order, and each starts from the state the one before left. "editing"
    // therefore happens on the last row, which is why First and Prior are enabled there but Next
    // and Last are not.
    const Caso casos[] = {
        {"browsing the first row",
         [&] { piezas.first(); },
         {Nav::Next, Nav::Last, Nav::Insert, Nav::Delete, Nav::Edit, Nav::Refresh}},
        {"browsing the last row",
         [&] { piezas.last(); },
         {Nav::First, Nav::Prior, Nav::Insert, Nav::Delete, Nav::Edit, Nav::Refresh}},
        {"editing", [&] { piezas.edit(); }, {Nav::First, Nav::Prior, Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel}},
        {"read-only",
         [&] {
             // Ends the edit begun by the case before, so that read-only is tried while browsing.
             piezas.cancel();
             piezas.first();
             piezas.setReadOnly(true);
             nav->updateButtons();
         },
         {Nav::Next, Nav::Last, Nav::Refresh}},
        {"closed",
         [&] {
             // Read-only is taken off first, so the disabled buttons can only come from the closed
             // dataset.
             piezas.setReadOnly(false);
             piezas.close();
         },
         {}},
    };
    // Goes through all the buttons, so one that is missing from activos must be disabled, not
    // merely left unchecked.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado);
        c.pon();
        for (Nav::Button b : Nav::allButtons())
            EXPECT_EQ(nav->button(b)->isEnabled(), c.activos.contains(b)) << Nav::hint(b).toStdString();
    }
}

TEST_F(DataWindow, NavigatorButtonsActAndDeleteAsksFirst) {
    filas(2);
    abre();
    test::ScriptedMessages msgs;
    nav->button(Nav::Last)->click();
    EXPECT_EQ(piezas["CODIGO"].asInt(), 2);
    nav->button(Nav::Insert)->click();
    EXPECT_EQ(piezas.state(), db::DatasetState::Insert);
    // The new row needs a key of its own: 7 is free, as the table holds 1 and 2. Saving it takes
    // the count from 2 to 3.
    piezas["CODIGO"].setAsInt(7);
    nav->button(Nav::Post)->click();
    EXPECT_EQ(cuenta(), 3);
    // The same question is answered twice: No must leave the three rows alone, and Yes must take
    // one away.
    msgs.expect(ui::MessageKind::Confirmation, "¿Eliminar el registro?", ui::Result::No);
    nav->button(Nav::Delete)->click();
    EXPECT_EQ(cuenta(), 3);
    msgs.expect(ui::MessageKind::Confirmation, "¿Eliminar el registro?", ui::Result::Yes);
    nav->button(Nav::Delete)->click();
    EXPECT_EQ(cuenta(), 2);
    // A refused save shows the database's message and keeps the row in edit.
    msgs.acknowledgeNotices();
    piezas.insert();
    // Code 1 is already taken, so the primary key makes the database refuse the save.
    piezas["CODIGO"].setAsInt(1);
    nav->button(Nav::Post)->click();
    EXPECT_EQ(piezas.state(), db::DatasetState::Insert);
    ASSERT_EQ(msgs.messages().last().kind, ui::MessageKind::Error);
}

TEST_F(DataWindow, NavigatorFollowsTheFocusedGridOrCard) {
    filas(1);
    abre();
    db::DataSource otra(&lineas);
    // The second argument is the source to go back to when the focus is on a control tied to no
    // dataset, such as suelto.
    nav->followFocus(window.get(), &fuente);
    gridLineas->setFocus();
    EXPECT_EQ(nav->dataSource(), &fuenteLineas);
    suelto->setFocus();
    EXPECT_EQ(nav->dataSource(), &fuente) << "a control of no dataset gives the window's own back";
    // Moves the navigator to the lines first; it already shows fuente, so focusing the edit
    // straight away would prove nothing.
    gridLineas->setFocus();
    edit->setFocus();
    EXPECT_EQ(nav->dataSource(), &fuente) << "a bound edit gives its own";
    // The keys act on what the navigator shows: Ctrl+Insert in the lines' grid inserts a line.
    gridLineas->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(lineas.state(), db::DatasetState::Insert);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
}

TEST_F(DataWindow, KeyMapInEachStateOfTheWindow) {
    test::ScriptedMessages msgs;
    Llegadas llegadas;

    // Empty table: nothing to delete, so Ctrl+Delete asks nothing; F9 starts a new row.
    abre();
    grid->setFocus();
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs.count(), 0);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(piezas.state(), db::DatasetState::Insert);
    piezas.cancel();
    // The dataset was opened on an empty table. Window and dataset are closed so that the next
    // abre() reads the rows added in between.
    window.reset();
    piezas.close();

    // Browsing three rows.
    filas(3);
    abre();
    grid->setFocus();
    grid->installEventFilter(&llegadas);
    struct Mueve {
        int tecla;
        int codigo;
    };
    // Each move starts where the last one ended: the last row (3), one back (2), the first (1),
    // one forward (2).
    for (const Mueve& m : {Mueve{Qt::Key_End, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_Home, 1}, {Qt::Key_PageDown, 2}}) {
        pulsa(m.tecla, Qt::ControlModifier);
        EXPECT_EQ(piezas["CODIGO"].asInt(), m.codigo) << m.tecla;
    }
    EXPECT_TRUE(llegadas.teclas.isEmpty()) << "moves are consumed";
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar esta Pieza?", ui::Result::No);
    // The question is the one given to the key map in abre(), not the navigator's own "¿Eliminar
    // el registro?".
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cuenta(), 3);
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar esta Pieza?", ui::Result::Yes);
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cuenta(), 2);
    pulsa(Qt::Key_F1);
    EXPECT_EQ(ayudas, 1);
    pulsa(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "Ctrl+Enter does nothing";
    pulsa(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), gridLineas) << "Enter leaves a grid as Tab does";
    // The filter has been on the grid since before the first move, so this also covers the
    // deletes, F1 and both Enter presses: the window took them before the grid could.
    EXPECT_TRUE(llegadas.teclas.isEmpty());

    // Editing: F9 saves, F9 again edits the same row; Ctrl+Backspace cancels, and the
    // edit does not take it as its own (deleting a word would edit again).
    edit->setFocus();
    // With the old text selected, typing replaces it, so the saved value is just "Fuente". Typing
    // alone puts the dataset in edit; nothing here calls edit().
    edit->selectAll();
    QTest::keyClicks(edit, "Fuente");
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    // Reads the row by the dataset's current code, so the check does not depend on which row
    // became current after the delete.
    EXPECT_EQ(conn()
                  .scalar("SELECT DESCRIPCION FROM PIEZAS_T WHERE CODIGO = :C", {{"C", piezas["CODIGO"].value()}})
                  .asString(),
              "Fuente");
    pulsa(Qt::Key_F9);
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit);
    // The list was found empty above and the grid no longer has the focus, so anything recorded
    // from here on reached the edit.
    edit->installEventFilter(&llegadas);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_TRUE(llegadas.teclas.isEmpty());
    // The text is whole: the cancel did not also delete a word from it.
    EXPECT_EQ(edit->text(), "Fuente");
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(piezas.state(), db::DatasetState::Insert);
    piezas.cancel();

    // In a memo Enter is a line break; from an edit it moves on.
    edit->setFocus();
    pulsa(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClicks(memo, "uno");
    pulsa(Qt::Key_Return);
    // Had Enter moved the focus, "dos" would have been typed into another control and the memo
    // would hold only "uno".
    QTest::keyClicks(memo, "dos");
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), "uno\ndos");
}

TEST_F(DataWindow, CardToolbarDispatchesByTag) {
    filas(3);
    abre();
    test::ScriptedMessages msgs;
    ui::CardToolbar barra(nav);
    // The toolbar has its own questions. The answers scripted below are for these texts, not for
    // those of the navigator or the key map.
    barra.setDeleteQuestion("¿Borrar la pieza?");
    barra.setCancelQuestion("¿Anular los cambios?");
    int buscadas = 0;
    barra.setAction(ui::CardToolbar::Search, [&] { ++buscadas; });
    QPushButton ultimo, nuevo;
    // The number is the tag that decides what a click does: 4 goes to the last row and 5 starts a
    // new one. It is also left in the button's "tag" property.
    barra.addButton(&ultimo, 4);
    barra.addButton(&nuevo, 5);
    ultimo.click();
    EXPECT_EQ(piezas["CODIGO"].asInt(), 3);
    EXPECT_EQ(ultimo.property("tag").toInt(), 4);
    barra.dispatch(ui::CardToolbar::First);
    EXPECT_EQ(piezas["CODIGO"].asInt(), 1);
    barra.dispatch(ui::CardToolbar::Next);
    EXPECT_EQ(piezas["CODIGO"].asInt(), 2);
    barra.dispatch(ui::CardToolbar::Search);
    EXPECT_EQ(buscadas, 1);
    // What this does depends on the state: while browsing it starts an edit, and EditOrSave
    // further down, sent during the edit, saves.
    barra.dispatch(ui::CardToolbar::EditOrSave2);
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit);
    // Answering No must keep the edit open; the save that follows needs it.
    msgs.expect(ui::MessageKind::Confirmation, "¿Anular los cambios?", ui::Result::No);
    barra.dispatch(ui::CardToolbar::Cancel);
    EXPECT_EQ(piezas.state(), db::DatasetState::Edit);
    barra.dispatch(ui::CardToolbar::EditOrSave);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    msgs.expect(ui::MessageKind::Confirmation, "¿Borrar la pieza?", ui::Result::Yes);
    barra.dispatch(ui::CardToolbar::Delete);
    EXPECT_EQ(cuenta(), 2);
    nuevo.click();
    EXPECT_EQ(piezas.state(), db::DatasetState::Insert);
}

TEST_F(DataWindow, ReadOnlyWhileTheWindowLives) {
    filas(1);
    abre();
    window.reset();
    piezas.close();
    // As a window without the right opens: read-only before its datasets open.
    test::ScriptedMessages msgs;  // nothing to say: the keys that change rows do nothing
    abre();
    // abre() opens the datasets itself, so this one is closed again in order to set read-only
    // before it opens.
    piezas.close();
    ui::setReadOnlyWhileOpen(window.get(), {&piezas});
    piezas.open();
    edit->setFocus();
    edit->selectAll();
    // The typed text must not start an edit: the state stays Browse and the field keeps "Pieza 1".
    QTest::keyClicks(edit, "Otra");
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_EQ(piezas["DESCRIPCION"].asString(), "Pieza 1");
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    pulsa(Qt::Key_F9);
    EXPECT_EQ(piezas.state(), db::DatasetState::Browse);
    EXPECT_FALSE(nav->button(Nav::Insert)->isEnabled());
    EXPECT_FALSE(nav->button(Nav::Edit)->isEnabled());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Nothing in the test switches read-only off; destroying the window has to do it, because the
    // dataset outlives the window and others may use it.
    window.reset();
    EXPECT_FALSE(piezas.isReadOnly()) << "the shared dataset gets its own setting back";
}

// The function takes the window's rectangle and returns its new top-left corner. Each axis is
// settled by itself, and the distance must be less than the limit: 31 snaps and 32 does not.
TEST(WindowMagnet, EdgesWithin32PixelsSnap) {
    const QRect area(0, 0, 1366, 740);
    struct Caso {
        QPoint desde;
        QPoint hasta;
    };
    // In the bottom-right case the window starts at (946, 435), so its right edge is 20 pixels
    // from 1366 and its bottom edge 5 from 740. Both snap, which gives (966, 440).
    const Caso casos[] = {
        {{10, 10}, {0, 0}},                                           // near the top-left corner
        {{31, 200}, {0, 200}},                                        // near the left edge only
        {{32, 200}, {32, 200}},                                       // just outside the magnet
        {{400, 300}, {400, 300}},                                     // in the middle
        {{1366 - 400 - 20, 740 - 300 - 5}, {1366 - 400, 740 - 300}},  // near the bottom-right corner
        {{-12, 5}, {0, 0}},                                           // a little off the screen comes back onto it
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ui::snapToEdges(QRect(c.desde, QSize(400, 300)), area, 32), c.hasta)
            << c.desde.x() << "," << c.desde.y();
    // A limit of 0 turns the magnet off, even 10 pixels from the corner.
    EXPECT_EQ(ui::snapToEdges(QRect(QPoint(10, 10), QSize(400, 300)), area, 0), QPoint(10, 10));
}

// Marks kept in the order the user clicked them, painted; Shift+click marks
// a run from the last one; a plain click leaves them.
TEST_F(DataWindow, MarkedRowsKeepTheOrderOfTheClicks) {
    filas(4);
    abre();
    // Marks are kept as values of CODIGO, not as row numbers: clicking the row with index 2 marks
    // code 3.
    ui::MarkedRows marcas(grid, "CODIGO");
    auto clic = [&](int fila, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, grid->visualRect(model->index(fila, 0)).center());
    };
    auto claves = [&] {
        QList<qint64> l;
        for (const db::Value& v : marcas.marks()) l << v.asInt();
        return l;
    };
    // Rows 2 and 0 give codes 3 and 1, in the order clicked and not in that of the table. The
    // plain click on row 3 neither adds a mark nor clears the others.
    clic(2, Qt::ControlModifier);
    clic(0, Qt::ControlModifier);
    clic(3, Qt::NoModifier);
    EXPECT_EQ(claves(), (QList<qint64>{3, 1}));
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0x90, 0xEE, 0x90));
    // A row without a mark supplies no colour of its own, and an empty value converts to an
    // invalid QColor.
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::BackgroundRole).value<QColor>().isValid());
    clic(2, Qt::ControlModifier);  // unmarks the first one marked
    EXPECT_EQ(claves(), (QList<qint64>{1}));
    // Row 0 holds code 1, the one mark left, so this click empties the list. Row 1 then marks code
    // 2, and Shift on row 3 adds the run up to it: 2, 3, 4.
    clic(0, Qt::ControlModifier);
    clic(1, Qt::ControlModifier);
    clic(3, Qt::ShiftModifier);
    EXPECT_EQ(claves(), (QList<qint64>{2, 3, 4}));
    marcas.clear();
    EXPECT_TRUE(marcas.isEmpty());
}

TEST(DateRangeCalendar, AClickStartsTheRangeAndShiftClickEndsIt) {
    ui::DateRangeCalendar c;
    // Also brings March 2024 into view, the month in which the clicks below look for their days.
    c.setSelectedDate(QDate(2024, 3, 10));
    c.show();
    // The clicks are aimed by the position of the cells, so the calendar has to be laid out on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    // The calendar gives no direct access to its table of days, so it is found by type among the
    // children.
    auto* tabla = c.findChild<QAbstractItemView*>();
    ASSERT_NE(tabla, nullptr);
    auto clic = [&](const QDate& d, Qt::KeyboardModifiers mods) {
        // The day's cell: look for the index whose text is its day in the month shown.
        for (int r = 0; r < tabla->model()->rowCount(); ++r)
            for (int col = 0; col < tabla->model()->columnCount(); ++col) {
                const QModelIndex i = tabla->model()->index(r, col);
                // The table also shows days of the months around, so a number can appear twice.
                // Row 0 has the names of the days, a number over 20 in row 1 belongs to the month
                // before, and one under 15 from row 5 on to the month after. For March 2024, the 5
                // in the last row is 5 April.
                if (tabla->model()->data(i).toInt() == d.day() && r > 0 && !(r == 1 && d.day() > 20) &&
                    !(r >= 5 && d.day() < 15)) {
                    QTest::mouseClick(tabla->viewport(), Qt::LeftButton, mods, tabla->visualRect(i).center());
                    return;
                }
            }
        // Otherwise a day that was not found would look like a click the calendar ignored.
        ADD_FAILURE() << "no cell for " << d.toString().toStdString();
    };
    // A plain click sets both ends, so the range is that single day until a Shift+click extends
    // it.
    clic(QDate(2024, 3, 12), Qt::NoModifier);
    EXPECT_EQ(c.startDate(), QDate(2024, 3, 12));
    EXPECT_EQ(c.endDate(), QDate(2024, 3, 12));
    clic(QDate(2024, 3, 20), Qt::ShiftModifier);
    EXPECT_EQ(c.startDate(), QDate(2024, 3, 12));
    EXPECT_EQ(c.endDate(), QDate(2024, 3, 20));
    // The range is measured from the last plain click, the 12th, and not from the end at the 20th.
    // As the 5th comes before it, the 12th becomes the end.
    clic(QDate(2024, 3, 5), Qt::ShiftModifier);  // backwards: kept in order
    EXPECT_EQ(c.startDate(), QDate(2024, 3, 5));
    EXPECT_EQ(c.endDate(), QDate(2024, 3, 12));
    EXPECT_TRUE(c.dateTextFormat(QDate(2024, 3, 8)).background().style() != Qt::NoBrush);
    // The 15th was inside the previous range, 12 to 20, so this also checks that the old paint is
    // removed when the range changes.
    EXPECT_TRUE(c.dateTextFormat(QDate(2024, 3, 15)).background().style() == Qt::NoBrush);
}
