// Grids over datasets: the model's columns and roles, editing in place
// through the dataset's rules, the grid following the record, sorting,
// the record cap and the column-layout menu.

#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/support/scripted_messages.h"

#include "platform/db/data_source.h"
#include "platform/db/memory_dataset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using db::FieldType;

namespace ui {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// GridColumnLayout. A failed comparison then shows field, title and width instead of raw bytes.
void PrintTo(const GridColumnLayout& c, std::ostream* os) {
    *os << c.field.toStdString() << " \"" << c.title.toStdString() << "\" " << c.width
        << (c.readOnly ? " read-only" : "");
}
}  // namespace ui

namespace {

// Delivery-note lines with a payment-form lookup and a calculated amount.
struct Lines {
    // The lookup field of lines reads from forms, so forms is declared first: it is built before
    // lines and destroyed after it.
    db::MemoryDataset forms;
    db::MemoryDataset lines;
    db::DataSource source{&lines};

    Lines() {
        forms.addField("FORMA_PAGO", FieldType::String, 15);
        forms.addField("DESCRIPCION", FieldType::String, 40);
        forms.appendRecord({"CONTADO", "Contado"});
        forms.appendRecord({"RECIBO", "Recibo domiciliado"});

        lines.setName("TLinAlbVentas");
        lines.addField("UNIDADES", FieldType::Decimal, 0, 3).setDisplayLabel("Udes.").setDisplayWidth(6);
        lines.addField("CODIGO_RECAMBIO", FieldType::String, 18).setDisplayLabel("Código");
        lines.addField("PRECIO", FieldType::Money).setDisplayLabel("Precio");
        lines.addField("SERVIDA", FieldType::Boolean);
        lines.addField("PAGO", FieldType::String, 15);
        lines.addField("FOTO", FieldType::Blob);
        // The value of PAGO is looked up in FORMA_PAGO of forms and the matching DESCRIPCION is
        // shown, so a line with RECIBO reads "Recibo domiciliado".
        lines.addLookupField("calPAGO", FieldType::String, 40, "PAGO", forms, "FORMA_PAGO", "DESCRIPCION")
            .setDisplayLabel("Forma de pago");
        lines.addCalculatedField("calIMPORTE", FieldType::Money).setDisplayLabel("Importe");
        // The amount is worked out from the record's own fields and is not stored: 2 units at 38.5
        // give 77.
        lines.addHandler(db::DatasetEvent::CalcFields, [](db::Dataset& ds) {
            ds["calIMPORTE"].setAsDouble(ds["UNIDADES"].asDouble() * ds["PRECIO"].asDouble());
        });
        // A record gives values for the six stored fields only, in the order they were added; the
        // lookup and calculated fields get none. A Decimal is the unscaled number and its scale,
        // so {2000, 3} is 2.000.
        lines.appendRecord({db::Decimal{2000, 3}, "FLY-32A", db::Value::money(38.5), true, "RECIBO", {}});
        lines.appendRecord({db::Decimal{1000, 3}, "CAP-470", db::Value::money(1.2), false, "CONTADO", {}});
        // The payment form is left null on purpose: the lookup tests need a line whose key matches
        // nothing yet.
        lines.appendRecord({db::Decimal{4000, 3}, "TORN-M3", db::Value::money(0.15), false, {}, {}});
        // The tests start from record 0 as the current one, for example when they check the row
        // indicator or the grid's first current cell.
        lines.first();
    }
};

int col(const ui::DatasetModel& m, const char* field) { return m.columnOf(field); }

}  // namespace

TEST(DatasetModel, ColumnsFromTheFieldsWithLookupsCalculationsAndCheckBoxes) {
    Lines f;
    ui::DatasetModel m(&f.source);
    // Six stored fields plus the lookup and the calculated one: without a setColumns call each
    // field gets a column.
    ASSERT_EQ(m.columnCount(), 8);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Udes.");
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, ui::FieldNameRole).toString(), "UNIDADES");
    // UNIDADES has a display width of 6, and 6 × 8 = 48.
    EXPECT_EQ(m.width(0), 48) << "8 pixels per display character";
    EXPECT_EQ(m.rowCount(), 3);

    EXPECT_EQ(m.index(0, col(m, "UNIDADES")).data().toString(), "2,000");
    EXPECT_EQ(m.index(0, col(m, "PRECIO")).data().toString(), "38,50");
    EXPECT_EQ(m.index(0, col(m, "PRECIO")).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(m.index(0, col(m, "calPAGO")).data().toString(), "Recibo domiciliado");
    EXPECT_EQ(m.index(1, col(m, "calPAGO")).data().toString(), "Contado");
    // The third line has a null PAGO, so its lookup shows an empty text, not an error.
    EXPECT_EQ(m.index(2, col(m, "calPAGO")).data().toString(), "");
    EXPECT_EQ(m.index(0, col(m, "calIMPORTE")).data().toString(), "77,00");
    EXPECT_EQ(m.index(2, col(m, "calIMPORTE")).data().toString(), "0,60");

    const QModelIndex served = m.index(0, col(m, "SERVIDA"));
    EXPECT_EQ(served.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(served.data().toString(), "") << "a check box, not a text";
    EXPECT_TRUE(m.flags(served) & Qt::ItemIsUserCheckable);
    // A calculated column takes no edits. A lookup column does, as
    // LookupColumnsChooseFromTheirListAndWriteTheKey checks.
    EXPECT_FALSE(m.flags(m.index(0, col(m, "calIMPORTE"))) & Qt::ItemIsEditable);

    // A chosen column list, in its order.
    m.setColumns({"CODIGO_RECAMBIO", "UNIDADES"});
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Código");
}

TEST(DatasetModel, PicturesColoursAndTheRecordIndicator) {
    Lines f;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    // The picture is encoded as PNG in memory and stored as the blob's bytes; the model has to
    // decode it again to give back an 8 × 8 pixmap.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    f.lines.edit();
    f.lines["FOTO"].setAsBytes(buffer.data());
    f.lines.post();

    ui::DatasetModel m(&f.source);
    m.setBlobPicture("FOTO");
    // The function decides per value: 2 units give a null pixmap and 4 units the red one. It keeps
    // a reference to red, which is declared before the model and so outlives it.
    m.setPicture("UNIDADES", [&](const db::Value& v) { return v.asDouble() > 3 ? red : QPixmap(); });
    // Only row 1 has colours. For a row with default RowColors the background role must give an
    // invalid variant, so that the view paints its normal background.
    m.setRowColors([](int row) {
        return row == 1 ? ui::RowColors{QColor(255, 221, 221), QColor(176, 123, 123)} : ui::RowColors{};
    });
    EXPECT_EQ(m.index(0, col(m, "FOTO")).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(8, 8));
    EXPECT_EQ(m.index(0, col(m, "FOTO")).data().toString(), "");
    EXPECT_TRUE(m.index(0, col(m, "UNIDADES")).data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_FALSE(m.index(2, col(m, "UNIDADES")).data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(m.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 221, 221));
    EXPECT_EQ(m.index(1, 0).data(ui::SelectedBackgroundRole).value<QColor>(), QColor(176, 123, 123));
    EXPECT_FALSE(m.index(0, 0).data(Qt::BackgroundRole).isValid());

    // The vertical header marks the current record only, and its sign changes with the dataset's
    // state: an arrow while browsing, a pencil while editing.
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "▶");
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), "");
    f.lines.edit();
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "✎");
    f.lines.cancel();
}

TEST(DatasetModel, EditsInPlaceGoThroughTheDatasetAndItsRules) {
    Lines f;
    ui::DatasetModel m(&f.source);
    test::ScriptedMessages msgs;

    // Typing a value puts the dataset into edit (automatic edit) on that row.
    ASSERT_TRUE(m.setData(m.index(1, col(m, "CODIGO_RECAMBIO")), "CAP-1000"));
    EXPECT_EQ(f.lines.state(), db::DatasetState::Edit);
    EXPECT_EQ(f.lines.currentRow(), 1);
    EXPECT_EQ(f.lines["CODIGO_RECAMBIO"].asString(), "CAP-1000");
    // The check box is written through CheckStateRole and joins the edit already open on this row;
    // one post then stores both values.
    ASSERT_TRUE(m.setData(m.index(1, col(m, "SERVIDA")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(f.lines["SERVIDA"].asBool());
    f.lines.post();

    // A rule that cancels the edit: nothing written, nothing said.
    const auto cancela = f.lines.addHandler(db::DatasetEvent::BeforeEdit, [](db::Dataset&) { throw db::Abort(); });
    EXPECT_FALSE(m.setData(m.index(0, col(m, "CODIGO_RECAMBIO")), "OTRO"));
    EXPECT_EQ(f.lines.state(), db::DatasetState::Browse);
    EXPECT_EQ(m.index(0, col(m, "CODIGO_RECAMBIO")).data().toString(), "FLY-32A");
    f.lines.removeHandler(cancela);

    // A value the field cannot take is refused with a message.
    msgs.acknowledgeNotices();
    EXPECT_FALSE(m.setData(m.index(0, col(m, "UNIDADES")), "dos"));
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
    // The refused value may or may not leave the edit open, and the test accepts both. Cancelling
    // brings the dataset back to browsing, which the next step needs.
    if (f.lines.isEditing()) f.lines.cancel();
    EXPECT_EQ(f.lines["UNIDADES"].asDouble(), 2.0);

    // Without automatic edit the grid does not start an edit by itself.
    f.source.setAutoEdit(false);
    EXPECT_FALSE(m.setData(m.index(0, col(m, "CODIGO_RECAMBIO")), "OTRO"));
    EXPECT_EQ(f.lines.state(), db::DatasetState::Browse);
    f.lines.edit();
    EXPECT_TRUE(m.setData(m.index(0, col(m, "CODIGO_RECAMBIO")), "OTRO"));
    f.lines.cancel();

    // Read-only datasets and columns take nothing.
    f.source.setAutoEdit(true);
    m.setColumnReadOnly("PRECIO", true);
    EXPECT_FALSE(m.flags(m.index(0, col(m, "PRECIO"))) & Qt::ItemIsEditable);
    // Automatic edit is on again here, so the refusal comes from the read-only dataset alone.
    f.lines.setReadOnly(true);
    EXPECT_FALSE(m.setData(m.index(0, col(m, "CODIGO_RECAMBIO")), "OTRO"));
}

TEST(DatasetModel, RecordCapLimitsTheRows) {
    db::MemoryDataset ds;
    ds.addField("N", FieldType::Integer);
    for (int i = 1; i <= 50; ++i) ds.appendRecord({i});
    db::DataSource source(&ds);
    ui::DatasetModel m(&source);
    m.setRecordCap(20);
    EXPECT_EQ(m.rowCount(), 20);
    // The cap is a limit and not a first page: with 20 of 50 records shown, a view must not be
    // told that it can fetch more.
    EXPECT_FALSE(m.canFetchMore({}));
    // A negative cap means no limit, and it takes effect on the live model without rebuilding it.
    m.setRecordCap(-1);
    EXPECT_EQ(m.rowCount(), 50);
}

namespace {

// A window with the grid between two edits, its keys filtered as data
// windows do.
struct GridWindow : QWidget {
    // Declared ahead of model, whose initializer takes the address of f.source.
    Lines f;
    QLineEdit* before = new QLineEdit(this);
    ui::DataGrid* grid = new ui::DataGrid(this);
    QLineEdit* after = new QLineEdit(this);
    ui::DatasetModel* model = new ui::DatasetModel(&f.source, grid);

    GridWindow() {
        auto* l = new QVBoxLayout(this);
        l->addWidget(before);
        l->addWidget(grid);
        l->addWidget(after);
        // The filter makes Enter move to the next control; the focus test relies on that to get
        // from the cell's editor to the edit after the grid.
        new ui::KeyFilter(this);
        grid->setDatasetModel(model);
        resize(700, 300);
        show();
        activateWindow();
        // Keyboard focus is only given in an active window. Without this wait, focusWidget() could
        // be null or another widget in the tests that type into an editor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

}  // namespace

TEST(DataGrid, FollowsTheRecordBothWays) {
    GridWindow w;
    EXPECT_EQ(w.grid->currentIndex().row(), 0);
    // First the dataset moves and the grid follows, then the grid's current cell changes and the
    // dataset follows.
    w.f.lines.last();
    EXPECT_EQ(w.grid->currentIndex().row(), 2);
    w.grid->setCurrentIndex(w.model->index(1, 1));
    EXPECT_EQ(w.f.lines.currentRow(), 1);
    EXPECT_EQ(w.f.lines["CODIGO_RECAMBIO"].asString(), "CAP-470");
}

TEST(DataGrid, TellsTheCellLeftBeforeTheRecordMoves) {
    GridWindow w;
    QStringList seen;
    // The handler reads the code from the dataset while the signal is being sent. If the record
    // moved first, the second entry would say TORN-M3 instead of FLY-32A.
    QObject::connect(w.grid, &ui::DataGrid::cellLeft, [&](int row, int, const QString& field) {
        seen << QString("%1 %2 %3").arg(row).arg(field, w.f.lines["CODIGO_RECAMBIO"].asString());
    });
    // The grid starts at row 0, column 0, so this move leaves UNIDADES within the same record; the
    // next one leaves PRECIO and changes the record too.
    w.grid->setCurrentIndex(w.model->index(0, 2));
    w.grid->setCurrentIndex(w.model->index(2, 2));
    EXPECT_EQ(seen, (QStringList{"0 UNIDADES FLY-32A", "0 PRECIO FLY-32A"}));
    EXPECT_EQ(w.f.lines.currentRow(), 2);
}

TEST(DataGrid, PostsWhenTheFocusLeavesItAndKeepsTheEditWhenARuleRefuses) {
    GridWindow w;
    test::ScriptedMessages msgs;
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model->index(0, 1));
    w.grid->edit(w.grid->currentIndex());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(w.grid->isAncestorOf(editor));
    // The result is "X" and not "FLY-32AX": the cell's text is selected when its editor opens, so
    // typing replaces it.
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);  // the window's Enter: next control
    EXPECT_EQ(QApplication::focusWidget(), w.after);
    EXPECT_EQ(w.f.lines.state(), db::DatasetState::Browse) << "posted on leaving the grid";
    EXPECT_EQ(w.f.lines["CODIGO_RECAMBIO"].asString(), "X");

    // From here on each post is refused with db::Error, whose text the user must see, so the
    // message is announced to msgs before the focus moves.
    const auto facturado = w.f.lines.addHandler(db::DatasetEvent::BeforePost, [](db::Dataset&) {
        throw db::Error("Albarán facturado. No se puede modificar.");
    });
    msgs.expect(ui::MessageKind::Error, "Albarán facturado. No se puede modificar.", ui::Result::Ok);
    w.grid->setFocus();
    ASSERT_TRUE(w.model->setData(w.model->index(0, 1), "Y"));
    // Leaving the grid tries to post. The rule refuses, and the typed "Y" must survive so that the
    // user can go on from it.
    w.before->setFocus();
    EXPECT_EQ(w.f.lines.state(), db::DatasetState::Edit) << "the edit goes on";
    EXPECT_EQ(w.f.lines["CODIGO_RECAMBIO"].asString(), "Y");
    w.f.lines.removeHandler(facturado);
    w.f.lines.cancel();
}

TEST(DataGrid, PickListsAndEscape) {
    GridWindow w;
    w.model->setPickList("PAGO", {"N", "P", "D"});
    const QModelIndex pago = w.model->index(0, w.model->columnOf("PAGO"));
    w.grid->setCurrentIndex(pago);
    w.grid->edit(pago);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    // Index 1 of N, P, D is "P".
    combo->setCurrentIndex(1);
    w.grid->setCurrentIndex(w.model->index(0, 0));  // commits the cell
    EXPECT_EQ(w.f.lines["PAGO"].asString(), "P");
    EXPECT_EQ(w.f.lines.state(), db::DatasetState::Edit);
    w.grid->setFocus();
    // No cell editor is open any more, so Escape reaches the grid itself and cancels the whole
    // record's edit: PAGO goes back from "P" to "RECIBO".
    QTest::keyClick(w.grid, Qt::Key_Escape);
    EXPECT_EQ(w.f.lines.state(), db::DatasetState::Browse);
    EXPECT_EQ(w.f.lines["PAGO"].asString(), "RECIBO");
}

TEST(DataGrid, LookupColumnsChooseFromTheirListAndWriteTheKey) {
    GridWindow w;
    // Row 2 is the line with the null payment form, so both the key and the text checked below can
    // only come from the choice made here.
    const QModelIndex pago = w.model->index(2, w.model->columnOf("calPAGO"));
    EXPECT_TRUE(w.model->flags(pago) & Qt::ItemIsEditable);
    EXPECT_EQ(w.model->lookupChoices(pago.column()), (QStringList{"Contado", "Recibo domiciliado"}));
    w.grid->setCurrentIndex(pago);
    w.grid->edit(pago);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    // Moving within the same row commits the cell without posting the record, which is why the
    // edit still has to be cancelled at the end.
    w.grid->setCurrentIndex(w.model->index(2, 0));
    EXPECT_EQ(w.f.lines["PAGO"].asString(), "RECIBO");
    EXPECT_EQ(pago.data().toString(), "Recibo domiciliado");
    w.f.lines.cancel();
}

TEST(DataGrid, TitleClickSortsAndTellsTheWindow) {
    GridWindow w;
    QSignalSpy clicks(w.grid, &ui::DataGrid::titleClicked);
    QHeaderView* h = w.grid->horizontalHeader();
    const int code = w.model->columnOf("CODIGO_RECAMBIO");
    // Reads the codes row by row through the model, so the list shows the order the user sees
    // after each click.
    auto codes = [&] {
        QStringList list;
        for (int r = 0; r < w.model->rowCount(); ++r) list << w.model->index(r, code).data().toString();
        return list;
    };
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(code) + 5, 5));
    EXPECT_EQ(codes(), (QStringList{"CAP-470", "FLY-32A", "TORN-M3"}));
    // A second click on the same title turns the order round, from ascending to descending.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(code) + 5, 5));
    EXPECT_EQ(codes(), (QStringList{"TORN-M3", "FLY-32A", "CAP-470"}));
    ASSERT_EQ(clicks.count(), 2);
    // The signal's second argument is the field name, not the caption "Código".
    EXPECT_EQ(clicks[0][1].toString(), "CODIGO_RECAMBIO");

    // A grid whose window orders the rows only tells it.
    w.grid->setSortOnTitleClick(false);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(code) + 5, 5));
    EXPECT_EQ(codes(), (QStringList{"TORN-M3", "FLY-32A", "CAP-470"}));
    EXPECT_EQ(clicks.count(), 3);
}

TEST(DataGrid, ColumnLayoutSavedAndRestoredThroughItsMenu) {
    GridWindow w;
    QTemporaryDir dir;
    const QString user = dir.filePath("GRIDS/DBGridLineas.COL");
    const QString factory = dir.filePath("GRIDS Originales/DBGridLineas.COL");
    w.grid->setLayoutFiles(user, factory);
    QStringList items;
    for (QAction* a : w.grid->layoutMenu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"&Regenerar", "&Guardar", "&Eliminar Columna", "&Cargar Ultima", "Título"}));

    const int price = w.model->columnOf("PRECIO");
    const int code = w.model->columnOf("CODIGO_RECAMBIO");
    // moveSection works with visual positions, so the logical column is translated first. Logical
    // indexes do not change, and code and price stay valid to the end of the test.
    w.grid->horizontalHeader()->moveSection(w.grid->horizontalHeader()->visualIndex(code), 0);
    w.grid->setColumnWidth(code, 150);
    // The menu's actions work on the current column, so the cell is chosen before each trigger.
    w.grid->setCurrentIndex(w.model->index(0, price));
    w.grid->layoutAction("&Eliminar Columna")->trigger();
    // "Eliminar Columna" hides the column and leaves it in the model: its index can still be asked
    // for, but it is no longer editable.
    EXPECT_TRUE(w.grid->isColumnHidden(price));
    EXPECT_FALSE(w.model->flags(w.model->index(0, price)) & Qt::ItemIsEditable);
    {
        test::ScriptedMessages msgs;
        // The title is asked for in an input box; the script answers it with "Ref." and Ok.
        msgs.expect(ui::MessageKind::Input, "Título Columna", ui::Result::Ok, "Ref.");
        w.grid->setCurrentIndex(w.model->index(0, code));
        w.grid->layoutAction("Título")->trigger();
        EXPECT_EQ(msgs.messages().at(0).caption, "Personalización Columnas");
    }
    EXPECT_EQ(w.model->headerData(code, Qt::Horizontal).toString(), "Ref.");
    w.grid->layoutAction("&Guardar")->trigger();
    const auto saved = ui::GridLayout::load(user);
    ASSERT_TRUE(saved);
    // Columns are saved in visual order: the code comes first because it was moved there, although
    // its logical index is 1.
    EXPECT_EQ(saved->columns.first(), (ui::GridColumnLayout{"CODIGO_RECAMBIO", "Ref.", 150, false}));

    // A fresh grid takes the user's layout back.
    GridWindow other;
    other.grid->setLayoutFiles(user, factory);
    other.grid->layoutAction("&Cargar Ultima")->trigger();
    EXPECT_EQ(other.grid->horizontalHeader()->logicalIndex(0), code);
    EXPECT_EQ(other.grid->columnWidth(code), 150);
    EXPECT_TRUE(other.grid->isColumnHidden(price));
    EXPECT_EQ(other.model->headerData(code, Qt::Horizontal).toString(), "Ref.");

    // "Regenerar" puts the factory layout back, also as the user's.
    ui::GridLayout{{{"PRECIO", "Precio", 70, false}}}.save(factory);
    other.grid->layoutAction("&Regenerar")->trigger();
    EXPECT_FALSE(other.grid->isColumnHidden(price));
    EXPECT_EQ(other.grid->columnWidth(price), 70);
    EXPECT_EQ(other.grid->horizontalHeader()->logicalIndex(0), price);
    // The user's file now holds that single column, so a later "&Cargar Ultima" would load the
    // factory layout too.
    EXPECT_EQ(ui::GridLayout::load(user)->columns.size(), 1);
}
