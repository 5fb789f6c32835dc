/*
 * Firebird events are posted from a second connection or from an isql process, and EventAlerter
 * must emit alert for the names it was given. Each test waits for the armed signal before posting,
 * so that no post runs ahead of the alerter. QSignalSpy's wait turns the event loop while it
 * waits.
 */
#include "platform/db/event_alerter.h"
#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

class EventsTest : public test::DatabaseTest {
protected:
    EventsTest() : DatabaseTest("empty") {}

    // Firebird delivers a posted event when its transaction commits; execute commits by itself
    // here, as no transaction was started on c. The name is pasted into a quoted literal, so it
    // must hold no apostrophe.
    static void post(db::Connection& c, const QString& name) {
        c.execute(QString("EXECUTE BLOCK AS BEGIN POST_EVENT '%1'; END").arg(name));
    }
};

TEST_F(EventsTest, DeliversEventsOfAnotherAttachmentOnTheOwnerThread) {
    db::EventAlerter alerter(conn());
    alerter.setNames({"PARAR_PROGRAMAS", "REPARACION_ACTUALIZADA"});
    QSignalSpy spy(&alerter, &db::EventAlerter::alert);
    QSignalSpy armed(&alerter, &db::EventAlerter::armed);
    alerter.start();
    ASSERT_TRUE(armed.wait(10000));
    QTest::qWait(100);
    EXPECT_EQ(spy.count(), 0) << "the baseline call is not an event";

    auto other = newConnection();
    post(*other, "PARAR_PROGRAMAS");
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "PARAR_PROGRAMAS");

    post(*other, "REPARACION_ACTUALIZADA");
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "REPARACION_ACTUALIZADA");

    // This name was not passed to setNames. Absence has no signal to wait for, hence the fixed
    // pause.
    post(*other, "OTRO_EVENTO");
    QTest::qWait(300);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(EventsTest, StopsCleanlyOnDisconnect) {
    db::EventAlerter alerter(conn());
    alerter.setNames({"PARAR_PROGRAMAS"});
    QSignalSpy armed(&alerter, &db::EventAlerter::armed);
    alerter.start();
    ASSERT_TRUE(armed.wait(10000));
    conn().close();
    EXPECT_FALSE(alerter.isActive());
    conn().open();
    // The names are not set again: those given before the disconnection must still serve after the
    // restart.
    alerter.start();
    QSignalSpy spy(&alerter, &db::EventAlerter::alert);
    ASSERT_TRUE(armed.wait(10000));
    auto other = newConnection();
    post(*other, "PARAR_PROGRAMAS");
    EXPECT_TRUE(spy.wait(5000));
}

TEST_F(EventsTest, DeliversEventsOfAnotherProcess) {
    db::EventAlerter alerter(conn());
    alerter.setNames({"PARAR_PROGRAMAS"});
    QSignalSpy spy(&alerter, &db::EventAlerter::alert);
    QSignalSpy armed(&alerter, &db::EventAlerter::armed);
    alerter.start();
    ASSERT_TRUE(armed.wait(10000));

    QStringList args{"-q", "-u", "SYSDBA"};
    db::ConnectionParams p = params();
    if (!p.password.isEmpty()) args << "-p" << p.password;
    args << p.connectionString();
    QProcess isql;
    isql.start("isql-fb", args);
    ASSERT_TRUE(isql.waitForStarted());
    // With ^ as terminator, the semicolons inside the block reach the server instead of ending the
    // statement early.
    isql.write("SET TERM ^;\nEXECUTE BLOCK AS BEGIN POST_EVENT 'PARAR_PROGRAMAS'; END^\nCOMMIT^\nQUIT^\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    EXPECT_TRUE(spy.wait(5000)) << isql.readAllStandardError().toStdString();
}

}  // namespace
