// Window positions in ZPOSICIONES, per window name, user and machine.

#include "platform/ui/window_positions.h"

#include "support/database_fixture.h"

#include "platform/db/query.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Starts from the "v1" database, which has to bring ZPOSICIONES with it: the tests use the table
// without creating it.
class WindowPositions : public test::DatabaseTest {
protected:
    WindowPositions() : test::DatabaseTest("v1") {}
    // Counts the whole table, whatever the window, user or machine, so a stray extra row shows up
    // too.
    qint64 rows() { return conn().scalar("SELECT COUNT(*) FROM ZPOSICIONES").asInt(); }
};

}  // namespace

TEST_F(WindowPositions, StoredPerWindowUserAndMachine) {
    ui::PositionStore ana(conn(), "ANA", "TALLER-1");
    ui::PositionStore luis(conn(), "LUIS", "TALLER-1");
    // Shares the user with the first store and differs only in the machine, so finding nothing
    // here shows the machine is part of the key.
    ui::PositionStore anaElsewhere(conn(), "ANA", "MOSTRADOR");

    DB_ASSERT_NO_THROW(ana.save("FIVA", {{10, 20, 300, 200}, 0}));
    DB_ASSERT_NO_THROW(luis.save("FIVA", {{50, 60, 640, 480}, 2}));
    EXPECT_EQ(ana.load("FIVA"), (ui::WindowPlacement{{10, 20, 300, 200}, 0}));
    EXPECT_EQ(luis.load("FIVA"), (ui::WindowPlacement{{50, 60, 640, 480}, 2}));
    EXPECT_EQ(anaElsewhere.load("FIVA"), std::nullopt);
    EXPECT_EQ(ana.load("FMarcas"), std::nullopt);

    // Saving again replaces the row.
    DB_ASSERT_NO_THROW(ana.save("FIVA", {{11, 21, 301, 201}, 0}));
    EXPECT_EQ(ana.load("FIVA")->geometry, QRect(11, 21, 301, 201));
    // Three saves, two rows: one for each user, with the first user's second save over the first.
    EXPECT_EQ(rows(), 2);
}

TEST_F(WindowPositions, AWindowComesBackWhereItWasClosed) {
    // The row is found again only if the long name is treated alike when saving and when loading.
    ui::PositionStore store(conn(), "ANA", QString(70, 'M'));  // a machine name longer than the column
    {
        // The block destroys the saver and its dialog before the rows are counted, so the place
        // has to come from the database and not from a living window.
        QDialog dialog;
        ui::PositionSaver saver(&dialog, "FFormasDePago", &store);
        dialog.show();
        dialog.move(40, 50);
        dialog.resize(420, 310);
        dialog.accept();  // a dialog's button, not the close box
    }
    EXPECT_EQ(rows(), 1);
    QDialog again;
    ui::PositionSaver saver(&again, "FFormasDePago", &store);
    // Nothing sets a size or position on this second dialog; both checks below depend on the saver
    // restoring them by the time it is shown.
    again.show();
    EXPECT_EQ(again.size(), QSize(420, 310));
    EXPECT_EQ(again.pos(), QPoint(40, 50));
}

TEST_F(WindowPositions, APlaceOffTheScreensIsBroughtBack) {
    ui::PositionStore store(conn(), "ANA", "TALLER-1");
    // The corner at 9000, 7000 is far outside the screen. Only the position may be changed to
    // bring the window back; the 400 by 300 size has to survive.
    DB_ASSERT_NO_THROW(store.save("FAgencias", {{9000, 7000, 400, 300}, 0}));
    QWidget w;
    ASSERT_TRUE(store.restore(&w, "FAgencias"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(QRect(w.pos(), w.size()))) << "restored inside the main screen";
    EXPECT_EQ(w.size(), QSize(400, 300));
}

TEST_F(WindowPositions, ADatabaseFailureNeverStopsTheWindow) {
    ui::PositionStore store(conn(), "ANA", "TALLER-1");
    // Dropped before the saver exists, so neither reading the place nor saving it can work. The
    // window must open and close all the same.
    conn().execute("DROP TABLE ZPOSICIONES");
    QWidget w;
    ui::PositionSaver saver(&w, "FIVA", &store);
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.close());
}

TEST_F(WindowPositions, WithoutAStoreNothingHappens) {
    // The saver below is given no store, so the test first makes sure there is no default one
    // either.
    ASSERT_EQ(ui::PositionStore::defaultStore(), nullptr);
    QWidget w;
    ui::PositionSaver saver(&w, "FIVA");
    w.show();
    w.close();
    EXPECT_EQ(rows(), 0);
}
