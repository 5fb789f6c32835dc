/*
 * These tests check how the program finds its folders through environment variables, how launcher
 * arguments are quoted, and how shipped files are copied into the user's folder. Two of them
 * redirect BRENVO_HOME to a temporary folder, so they share process-wide state and put the saved
 * value back at the end.
 */
#include "platform/os/paths.h"
#include "support/qt_print.h"
#include "platform/os/shortcuts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ProgramFolder, HomeVariableOrExecutableFolder) {
    const QByteArray saved = qgetenv("BRENVO_HOME");
    QTemporaryDir dir;
    // The "sub" folder is not created, so the ".." has to be resolved on the text of the path.
    qputenv("BRENVO_HOME", (dir.path() + "/sub/..").toUtf8());
    EXPECT_EQ(os::programFolder(), dir.path() + "/");
    qunsetenv("BRENVO_HOME");
    EXPECT_EQ(os::programFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(os::programFileName(), "test_platform_os");
    // A null array means the variable was unset, which is how the test already leaves it.
    if (!saved.isNull()) qputenv("BRENVO_HOME", saved);
}

TEST(DesktopShortcut, ExecArgumentsQuoted) {
    // Each pair is input and expected output. In a"b$c the quote and the dollar each gain a
    // backslash and the whole is wrapped in quotes, while % is only doubled. An empty argument
    // becomes a pair of quotes so that it still counts as one.
    const std::pair<QString, QString> cases[] = {
        {"Splash=N", "Splash=N"},
        {"/opt/Taliora Brenvo/BrenvoFB", "\"/opt/Taliora Brenvo/BrenvoFB\""},
        {"100%", "100%%"},
        {"a\"b$c", "\"a\\\"b\\$c\""},
        {"", "\"\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(os::quoteExecArgument(in), out) << in.toStdString();
}

// Shipped files fill the program folder's empty folders and never touch a
// folder the user has put files in.
TEST(ShippedFiles, FillOnlyFoldersWithoutFiles) {
    const QByteArray savedHome = qgetenv("BRENVO_HOME"), savedRes = qgetenv("BRENVO_RESOURCES");
    QTemporaryDir shipped, home;
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString t = QStringLiteral("Formatos Impresión/Documentos/Reparaciones/");
    write(shipped.path() + "/" + t + "Resguardos/Standard.fr3", "shipped receipt");
    write(shipped.path() + "/" + t + "Presupuestos/Standard.fr3", "shipped quote");
    write(shipped.path() + "/" + t + "Presupuestos/Corto.fr3", "shipped short quote");
    // A read-only source shows whether the copy inherits its permissions.
    QFile::setPermissions(shipped.path() + "/" + t + "Resguardos/Standard.fr3", QFileDevice::ReadOwner);
    // The user's own quote template; the receipts' folder exists, empty.
    write(home.path() + "/" + t + "Presupuestos/Standard.fr3", "my quote");
    QDir().mkpath(home.path() + "/" + t + "Resguardos");
    qputenv("BRENVO_HOME", home.path().toUtf8());
    qputenv("BRENVO_RESOURCES", shipped.path().toUtf8());

    EXPECT_EQ(os::shippedFolder(), QDir(shipped.path()).canonicalPath() + "/");
    // Only the empty Resguardos folder is filled, hence 1. Presupuestos holds a user file, so
    // Corto.fr3 is left out too.
    EXPECT_EQ(os::completeFromShipped(QStringLiteral("Formatos Impresión/")), 1);
    EXPECT_EQ(read(home.path() + "/" + t + "Resguardos/Standard.fr3"), "shipped receipt");
    EXPECT_TRUE(QFileInfo(home.path() + "/" + t + "Resguardos/Standard.fr3").isWritable()) << "the copy is the user's";
    EXPECT_EQ(read(home.path() + "/" + t + "Presupuestos/Standard.fr3"), "my quote");
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/" + t + "Presupuestos/Corto.fr3"));
    EXPECT_EQ(os::completeFromShipped(QStringLiteral("Formatos Impresión/")), 0) << "nothing twice";
    EXPECT_EQ(os::completeFromShipped("Ayuda/"), 0) << "nothing shipped there";

    qputenv("BRENVO_HOME", savedHome);
    if (savedRes.isNull()) qunsetenv("BRENVO_RESOURCES");
    else qputenv("BRENVO_RESOURCES", savedRes);
}

}  // namespace
