// Shared main of the test binaries: a Qt application (offscreen) so event
// delivery, timers and widgets work, the suite's Firebird root, and a
// temporary program folder and configuration folder of the binary's own, so
// no test writes beside the binary or into the user's settings.

#include "platform/db/environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Every test starts on the binary's folders, whatever an earlier test set
// or unset; a test that needs folders of its own still sets them itself.
class ProgramFolders : public ::testing::EmptyTestEventListener {
public:
    explicit ProgramFolders(const QString& root)
        : home_(QDir(root).filePath("programa").toLocal8Bit()), config_(QDir(root).filePath("config").toLocal8Bit()) {
        QDir().mkpath(QString::fromLocal8Bit(home_));
        QDir().mkpath(QString::fromLocal8Bit(config_));
        set();
    }
    void OnTestStart(const ::testing::TestInfo&) override { set(); }

private:
    void set() {
        qputenv("BRENVO_HOME", home_);
        qputenv("XDG_CONFIG_HOME", config_);
    }
    QByteArray home_;
    QByteArray config_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A binary that a test starts as a child keeps the folders its parent
    // test set; a binary started by CTest or by hand makes its own.
    QTemporaryDir folders;
    const bool child = qEnvironmentVariableIsSet("BRENVO_TEST_FOLDERS");
    if (!child) {
        if (!folders.isValid()) {
            fprintf(stderr, "No se pudo crear la carpeta temporal de las pruebas\n");
            return 1;
        }
        qputenv("BRENVO_TEST_FOLDERS", "1");
    }
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!child) ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramFolders(folders.path()));
    return RUN_ALL_TESTS();
}
