/*
 * Runs the distance lookup against a local HTTP server in place of the map service. A test writes
 * the XML answer into a shared folder, calls the lookup with settings that point at the server,
 * and checks the kilometres or the request the server recorded. The last test needs no server and
 * covers where the settings come from.
 */
#include "core/utils/distance.h"
#include "platform/net/script_server.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class DistanceTest : public ::testing::Test {
protected:
    // One server serves the whole suite. The folder has to exist first because its path is a
    // server argument, and it is deleted last.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        server_ =
            new test::ScriptServer(test::sourceDir() + "/tests/platform/net/http_server.py", {"--dir", dir_->path()});
    }
    static void TearDownTestSuite() {
        delete server_;
        delete dir_;
    }
    // Replaces the previous answer; the file is closed on return, so the next request sees it
    // complete.
    static void reply(const QByteArray& xml) {
        QFile f(dir_->filePath("reply.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(xml);
    }
    // The duration comes first and has a value element too, so the lookup must take the one inside
    // distance. The readable text stays at 48,4 km whatever the metres, so it cannot be the source
    // of the result.
    static QByteArray metres(const char* value) {
        return QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DistanceMatrixResponse>"
                   "<status>OK</status><row><element><status>OK</status>"
                   "<duration><value>2940</value></duration>"
                   "<distance><value>") +
               value +
               "</value><text>48,4 km</text></distance>"
               "</element></row></DistanceMatrixResponse>";
    }
    // The key holds an ampersand and an equals sign, which would split the query if sent
    // unencoded.
    static utils::AjustesDistancia settings() {
        return {QString("http://127.0.0.1:%1/").arg(server_->port()), "AIza&clave=x"};
    }
    static QTemporaryDir* dir_;
    static test::ScriptServer* server_;
};

QTemporaryDir* DistanceTest::dir_ = nullptr;
test::ScriptServer* DistanceTest::server_ = nullptr;

TEST_F(DistanceTest, KilometresRoundedHalfToEven) {
    struct Case {
        const char* metres;
        int decimals;
        double km;
    };
    // Halves go to the even neighbour: 6500 m is 6.5 and gives 6, while 7500 m is 7.5 and gives 8.
    const Case cases[] = {{"48370", 1, 48.4}, {"48370", 0, 48}, {"6500", 0, 6}, {"7500", 0, 8}, {"250", 2, 0.25}};
    for (const Case& c : cases) {
        reply(metres(c.metres));
        EXPECT_EQ(utils::CalculaDistancia(settings(), "Alcalá de Henares", "Móstoles", c.decimals), c.km)
            << c.metres << " m, " << c.decimals << " decimals";
    }
}

TEST_F(DistanceTest, TownsAndKeyTravelEncoded) {
    reply(metres("1000"));
    utils::CalculaDistancia(settings(), "Alcalá de Henares", "A&B", 0);
    QFile f(dir_->filePath("request.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "/maps/api/distancematrix/xml?origins=Alcal%C3%A1%20de%20Henares%20Spain"
              "&destinations=A%26B%20Spain&mode=driving&sensor=false&key=AIza%26clave%3Dx");
}

TEST_F(DistanceTest, NoDistanceGivesZero) {
    // A refusal, a value that is not a number, an answer that is not XML and a refused connection
    // all return 0 without throwing.
    reply("<DistanceMatrixResponse><status>REQUEST_DENIED</status></DistanceMatrixResponse>");
    EXPECT_EQ(utils::CalculaDistancia(settings(), "A", "B", 1), 0);
    reply(metres("cerca"));
    EXPECT_EQ(utils::CalculaDistancia(settings(), "A", "B", 1), 0);
    reply("no es xml");
    EXPECT_EQ(utils::CalculaDistancia(settings(), "A", "B", 1), 0);
    const utils::AjustesDistancia down{QString("http://127.0.0.1:%1").arg(test::closedPort()), "k"};
    EXPECT_EQ(utils::CalculaDistancia(down, "A", "B", 1), 0);
}

TEST(DistanceSettings, InstalledSourceWins) {
    utils::instalaAjustesDistancia([] { return utils::AjustesDistancia{"https://distancias.example", "K1"}; });
    EXPECT_EQ(utils::ajustesDistancia().servidor, "https://distancias.example");
    EXPECT_EQ(utils::ajustesDistancia().clave, "K1");
    // An empty function removes the installed source, which is global, and brings back one that
    // names a server.
    utils::instalaAjustesDistancia({});
    EXPECT_EQ(utils::ajustesDistancia().servidor.isEmpty(), false);
}

}  // namespace
