#include "platform/os/paths.h"
#include "platform/os/qt_print.h"
#include "platform/os/shortcuts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

TEST(ProgramFolder, HomeVariableOrExecutableFolder)
{
    const QByteArray saved = qgetenv("BRENVO_HOME");
    QTemporaryDir dir;
    qputenv("BRENVO_HOME", (dir.path() + "/sub/..").toUtf8());
    EXPECT_EQ(os::programFolder(), dir.path() + "/");
    qunsetenv("BRENVO_HOME");
    EXPECT_EQ(os::programFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(os::programFileName(), "test_platform_os");
    if (!saved.isNull()) qputenv("BRENVO_HOME", saved);
}

TEST(DesktopShortcut, ExecArgumentsQuoted)
{
    const std::pair<QString, QString> cases[] = {
        {"Splash=N", "Splash=N"},
        {"/opt/Taliora Brenvo/BrenvoFB", "\"/opt/Taliora Brenvo/BrenvoFB\""},
        {"100%", "100%%"},
        {"a\"b$c", "\"a\\\"b\\$c\""},
        {"", "\"\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(os::quoteExecArgument(in), out) << in.toStdString();
}

}  // namespace
