// The alert window, the progress window and the styles.

#include "platform/ui/alert_window.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/styles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Shows the alert and progress windows for real and switches the application's style, checking
// what the user would see and which events arrive. The windows depend on timers and posted events,
// so a test must let events run, through a spy's wait or the progress window's refresh, before it
// checks their effect. The style sheet belongs to the whole application and outlasts a test, so
// both style tests end by applying "Windows", which leaves it empty.
TEST(AlertWindow, ShowsCentredFadesInAndHidesByItself) {
    ui::AlertWindow alert;
    alert.setDuration(500);  // long enough for the 9 fade steps
    alert.setText("<FONT  size=\"12\" face=\"Arial\"><B>Reparaciones recibidas de las APP</B></FONT><HR><BR>");
    alert.addLine("<FONT color=\"#006600\">Recibida OT: 17 del Operario: ANA</FONT><BR>");
    QSignalSpy shown(&alert, &ui::AlertWindow::shown);
    QSignalSpy closed(&alert, &ui::AlertWindow::closed);

    alert.popup();
    EXPECT_TRUE(alert.isShowing());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_LE(alert.windowOpacity(), 0.01) << "starts transparent";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Whole-pixel centres can be off by one on each axis when sizes are odd or even, hence the 2.
    EXPECT_LE((alert.geometry().center() - area.center()).manhattanLength(), 2);
    auto* label = alert.findChild<QLabel*>();
    EXPECT_TRUE(label->text().contains("Recibida OT: 17"));
    EXPECT_GE(alert.width(), label->sizeHint().width()) << "sized to its text";

    // Waiting runs the event loop, which the fade and the hiding need; 2000 ms is only the upper
    // limit for a duration of 500.
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_FALSE(alert.isShowing());
    EXPECT_NEAR(alert.windowOpacity(), 180 / 255.0, 0.01) << "faded in to 180 of 255";
}

TEST(AlertWindow, AClickDismissesItAndADragKeepsItsPlace) {
    ui::AlertWindow alert;
    alert.setText("<B>Incidencias Reparación 5</B>");
    QSignalSpy closed(&alert, &ui::AlertWindow::closed);
    alert.popup();
    QTest::mouseClick(&alert, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);

    alert.popup();
    // Press at (5, 5) and release at (45, 25): 40 pixels across and 20 down make it a drag.
    QTest::mousePress(&alert, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&alert, QPoint(45, 25));
    QTest::mouseRelease(&alert, Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_TRUE(alert.isShowing()) << "a drag is not a click";
    const QPoint place = alert.pos();
    alert.hide();
    // A second popup after hiding must come back where the drag left the window.
    alert.popup();
    EXPECT_EQ(alert.pos(), place);
}

// The job itself never lets events run (a slow row here is plain work): only
// the window's refresh can have handled what was posted meanwhile.
TEST(ProgressWindow, ShowsWithoutBlockingAndRepaintsWhileTheJobRuns) {
    QWidget owner;
    owner.show();
    ui::ProgressWindow progress("Recalculando", &owner);
    int handled = 0;
    int paints = 0;
    struct PaintCounter : QObject {
        int* n;
        explicit PaintCounter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            // False lets the event go on to the window, so counting does not stop the painting.
            return false;
        }
    } counter(&paints);
    progress.installEventFilter(&counter);

    progress.start(50);
    EXPECT_TRUE(progress.isVisible());
    // The window is modal although start() has already returned, so the loop below can do its
    // work.
    EXPECT_EQ(QApplication::activeModalWidget(), &progress);
    for (int i = 0; i < 50; ++i) {
        // A queued call waits until events are handled; with no event loop running here, it is
        // refresh() that delivers it, one per pass.
        QMetaObject::invokeMethod(
            &owner, [&] { ++handled; }, Qt::QueuedConnection);
        progress.setText(QString("Artículo %1").arg(i));
        progress.step();
        progress.refresh();
        EXPECT_EQ(handled, i + 1) << "the posted event ran during the job";
    }
    EXPECT_EQ(progress.value(), 50);
    EXPECT_GT(paints, 0) << "the window painted during the job";
    progress.finish();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProgressWindow, CancelButtonStopsTheJob) {
    ui::ProgressWindow progress("Importando");
    progress.setCancellable(true);
    progress.start();
    auto* cancel = progress.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancelar");
    // The click is queued too, so it can only land inside a refresh() of the loop below.
    QTimer::singleShot(0, cancel, &QPushButton::click);
    int rows = 0;
    // The limit of 1000 ends the loop if the click never takes effect, and the last check then
    // fails.
    while (!progress.cancelled() && rows < 1000) {
        ++rows;
        progress.refresh();
    }
    EXPECT_TRUE(progress.cancelled());
    EXPECT_LT(rows, 1000);
}

TEST(Styles, SwitchByNameAtRunTime) {
    const QStringList names = ui::styles::names();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.first(), "Windows");
    EXPECT_TRUE(names.contains("Lavender Classico"));

    ui::styles::apply("Lavender Classico");
    EXPECT_EQ(ui::styles::active(), "Lavender Classico");
    EXPECT_TRUE(qApp->styleSheet().contains("#ece8f5"));

    ui::styles::apply("lavender classico");  // names compare without case
    // The active name keeps the spelling of the list, not the one passed in.
    EXPECT_EQ(ui::styles::active(), "Lavender Classico");

    EXPECT_THROW(ui::styles::apply("Aqua Graphite"), ui::StyleError);
    EXPECT_EQ(ui::styles::active(), "Lavender Classico") << "an unknown name changes nothing";
    // Repeated to read the message; if nothing were thrown this block would check nothing, and the
    // EXPECT_THROW above covers that case.
    try {
        ui::styles::apply("Aqua Graphite");
    } catch (const ui::StyleError& e) {
        EXPECT_STREQ(e.what(), "No existe el estilo \"Aqua Graphite\".");
    }

    ui::styles::apply("Windows");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Applying the style in force again re-styles no window: the start-up
// applies the default style and then the user's, often the same one.
TEST(Styles, TheStyleInForceIsNotAppliedAgain) {
    struct Cambios : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::StyleChange) ++n;
            return false;
        }
    } cambios;
    QWidget w;
    // Declared after its parent, the button is destroyed first and leaves the parent's children,
    // so it is not deleted twice.
    QPushButton b("Aceptar", &w);
    w.show();
    b.installEventFilter(&cambios);
    ui::styles::apply("Lavender Classico");
    // Pending events are handled before the count is taken, so late changes from the first apply
    // are not blamed on the repeated ones.
    QCoreApplication::processEvents();
    const int tras = cambios.n;
    ui::styles::apply("Lavender Classico");
    // The same style in other capitals must count as the one in force.
    ui::styles::apply("LAVENDER CLASSICO");
    QCoreApplication::processEvents();
    EXPECT_EQ(cambios.n, tras);
    EXPECT_TRUE(qApp->styleSheet().contains("#ece8f5"));
    ui::styles::apply("Windows");
    QCoreApplication::processEvents();
    // This also proves the counter works: without it, a filter that saw nothing would pass the
    // equality above.
    EXPECT_GT(cambios.n, tras) << "another style still re-styles";
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}
