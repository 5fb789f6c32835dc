// The update check: versions compared part by part, the description file
// read from the update server, and no update when it cannot be reached.

#include "core/startup/update_check.h"
#include "platform/net/script_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(Actualizacion, VersionsComparePartByPart) {
    struct Caso {
        const char* a;
        const char* b;
        bool posterior;
    };
    const Caso casos[] = {
        {"7.12.1.228", "7.12.1.227", true}, {"7.12.1.227", "7.12.1.227", false}, {"7.12.1.99", "7.12.1.227", false},
        {"7.13", "7.12.1.227", true},       {"7.12.1", "7.12.1.0", false},       {"8.0.0.0", "7.99.99.999", true},
    };
    for (const Caso& c : casos) EXPECT_EQ(VersionPosterior(c.a, c.b), c.posterior) << c.a << " " << c.b;
}

TEST(Actualizacion, ReadsTheDescriptionFile) {
    QTemporaryDir dir;
    QFile f(dir.filePath("brenvo.inf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[update]\r\nfecha=01/02/2026\r\nVersion = 7.12.2.5\r\n");
    f.close();
    test::ScriptServer servidor(test::sourceDir() + "/tests/platform/net/http_server.py",
                                {"--dir", dir.path(), "--type", "text/plain"});
    const QString base = QString("http://127.0.0.1:%1/file/").arg(servidor.port());
    EXPECT_EQ(VersionPublicada(base + "brenvo.inf"), std::optional<QString>("7.12.2.5"));
    EXPECT_EQ(VersionPublicada(base + "no-existe.inf"), std::nullopt);
    EXPECT_EQ(VersionPublicada(QString("http://127.0.0.1:%1/x").arg(test::closedPort())), std::nullopt);
    EXPECT_EQ(VersionPublicada(""), std::nullopt);
}

}  // namespace
