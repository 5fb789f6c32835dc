// A grid over a table of the database: rows read as the grid scrolls, up
// to the cap; a title click orders the rows in the database; edits in
// place reach the table, unless a rule stops the post.

#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"

#include "support/database_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"

#include <QHeaderView>
#include <QTest>

namespace {

class TableGrid : public test::DatabaseTest {
protected:
    TableGrid() : test::DatabaseTest("empty") {}
    void SetUp() override {
        test::DatabaseTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it is
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        DB_ASSERT_NO_THROW(
            conn().execute("CREATE TABLE ARTICULOS_T (CODIGO VARCHAR(18) NOT NULL PRIMARY KEY, "
                           "DESCRIPCION VARCHAR(50), PRECIO NUMERIC(15,4), ACTIVO BOOLEAN)"));
        DB_ASSERT_NO_THROW(
            conn().execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 500) DO BEGIN "
                           "INSERT INTO ARTICULOS_T VALUES (LPAD(:I, 5, '0'), 'Artículo ' || :I, :I * 1.25, :I < 10); "
                           "I = I + 1; END END"));
        table.setConnection(&conn());
        table.setTableName("ARTICULOS_T");
        DB_ASSERT_NO_THROW(table.open());
        grid.setDatasetModel(&model);
        grid.resize(600, 300);
        grid.show();
    }
    QString code(int row) { return model.index(row, model.columnOf("CODIGO")).data().toString(); }

    // Each member points to the one declared before it, so this order matters: destruction runs
    // backwards, the grid first and the table last.
    db::TableDataset table;
    db::DataSource source{&table};
    ui::DatasetModel model{&source};
    ui::DataGrid grid;
};

}  // namespace

TEST_F(TableGrid, ReadsAsTheGridScrollsUpToTheCap) {
    const int first = model.rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 500) << "not every row at once";
    EXPECT_TRUE(model.canFetchMore({}));

    model.setRecordCap(120);
    // The limit of 20 passes makes a grid that stops reading fail the checks below instead of
    // hanging the test.
    for (int i = 0; i < 20 && model.canFetchMore({}); ++i) {
        grid.scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(code(119), "00120");

    // -1 lifts the cap, so reading goes on from row 120 to the end of the table.
    model.setRecordCap(-1);
    for (int i = 0; i < 50 && model.canFetchMore({}); ++i) model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 500);

    // The dataset's own moves read rows too; the grid follows.
    table.first();
    // Coming from the first record, this is a real move; the last of 500 rows has index 499.
    table.last();
    EXPECT_EQ(grid.currentIndex().row(), 499);
}

TEST_F(TableGrid, TitleClickOrdersTheRowsInTheDatabase) {
    QHeaderView* h = grid.horizontalHeader();
    const int price = model.columnOf("PRECIO");
    auto clickTitle = [&] {
        // The header is a scroll area, so the click goes to its viewport, 5 pixels inside the
        // column's left edge.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(price) + 5, 5));
    };
    clickTitle();
    EXPECT_EQ(code(0), "00001");
    clickTitle();
    EXPECT_EQ(table.indexName(), "PRECIO:D") << "the second click reverses";
    // The current record stays current; the grid reads the rows above it
    // as the user goes up.
    EXPECT_EQ(table["CODIGO"].asString(), "00001");
    grid.setFocus();
    // In descending price the row above 00001 (1.25) is 00002 (2.50).
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(table["CODIGO"].asString(), "00002");
    EXPECT_EQ(code(grid.currentIndex().row()), "00002");
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(code(0), "00500");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(model.index(0, price).data().toString(), "625,00");
}

TEST_F(TableGrid, EditsInPlaceReachTheTableUnlessARuleStopsThePost) {
    test::ScriptedMessages msgs;
    const int text = model.columnOf("DESCRIPCION");
    grid.setCurrentIndex(model.index(2, text));
    ASSERT_TRUE(model.setData(model.index(2, text), "Mando a distancia"));
    grid.setCurrentIndex(model.index(3, text));  // moving on posts
    EXPECT_EQ(table.state(), db::DatasetState::Browse);
    EXPECT_EQ(conn().scalar("SELECT DESCRIPCION FROM ARTICULOS_T WHERE CODIGO = '00003'").asString(),
              "Mando a distancia");

    // Abort thrown before the post leaves the record unwritten and still in Edit, which holds the
    // grid on row 3.
    const auto cancela = table.addHandler(db::DatasetEvent::BeforePost, [](db::Dataset&) { throw db::Abort(); });
    ASSERT_TRUE(model.setData(model.index(3, text), "Otro texto"));
    grid.setCurrentIndex(model.index(4, text));
    EXPECT_EQ(grid.currentIndex().row(), 3) << "the grid stays on the record";
    EXPECT_EQ(table.state(), db::DatasetState::Edit);
    EXPECT_EQ(conn().scalar("SELECT DESCRIPCION FROM ARTICULOS_T WHERE CODIGO = '00004'").asString(), "Artículo 4");
    EXPECT_EQ(msgs.count(), 0) << "an aborting rule says nothing";
    table.removeHandler(cancela);
    table.cancel();
}
