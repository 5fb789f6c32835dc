// "Show in folder" through the freedesktop file-manager interface: on a bus
// of the test's own, a file manager that answers gets the file's address;
// one that is missing, or no bus at all, falls back to opening the folder.

#include "platform/os/shell.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// The file manager's side: what ShowItems received.
class FileManager : public QDBusVirtualObject {
public:
    explicit FileManager(QDBusConnection bus) : bus_(bus) {}
    QStringList shown;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        if (m.interface() != "org.freedesktop.FileManager1" || m.member() != "ShowItems") return false;
        shown << m.arguments().value(0).toStringList();
        bus_.send(m.createReply());
        return true;
    }

private:
    QDBusConnection bus_;
};

// A session bus of the test's own, from dbus-daemon.
class Bus {
public:
    Bus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~Bus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Runs the call and waits until the file manager or the fallback had it.
bool waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    tick.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

TEST(ShowInFileManager, TheFileManagerGetsTheFileElseTheFolderOpens) {
    Bus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon here";
    QTemporaryDir dir;
    const QString file = dir.filePath("Formatos Impresión/Factura ñ.fr3");

    // No file manager on the bus: the folder opens instead.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "cliente");
    ASSERT_TRUE(client.isConnected());
    int fallbacks = 0;
    os::showInFileManager(
        file, [&] { ++fallbacks; }, "cliente");
    EXPECT_TRUE(waitFor([&] { return fallbacks == 1; }));

    // A file manager answers: it gets the file's address, nothing else opens.
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), "gestor");
    FileManager manager(server);
    ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));
    os::showInFileManager(
        file, [&] { ++fallbacks; }, "cliente");
    EXPECT_TRUE(waitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QUrl(manager.shown.value(0)).toLocalFile(), file);
    EXPECT_EQ(fallbacks, 1);

    // No bus at all: at once.
    QDBusConnection::disconnectFromBus("cliente");
    os::showInFileManager(
        file, [&] { ++fallbacks; }, "ninguna");
    EXPECT_EQ(fallbacks, 2);
    QDBusConnection::disconnectFromBus("gestor");
}

}  // namespace
