/*
 * Checks the HTTP client against real loopback servers, one plain and one with TLS, which a Python
 * script runs for the whole suite. Most tests request a path that makes the server behave in a
 * chosen way, then look at the reply or at the message of the net::Error thrown. The echo path
 * returns the request as JSON, so what is compared is what the server saw, not what the client
 * meant to send. The last test needs no server and checks the encoding functions alone.
 */
#include "platform/net/http.h"
#include "platform/net/script_server.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

class HttpTest : public ::testing::Test {
protected:
    // The certificate has to exist before the TLS server starts, since its file paths go in as
    // arguments. The port is known once a ScriptServer constructor returns, so url() and tlsUrl()
    // work from then on.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        test::makeCertificate(dir_->path());
        const QString script = test::sourceDir() + "/tests/platform/net/http_server.py";
        plain_ = new test::ScriptServer(script, {});
        tls_ =
            new test::ScriptServer(script, {"--cert", dir_->filePath("cert.pem"), "--key", dir_->filePath("key.pem")});
    }
    // The servers stop before the folder goes, because the TLS one was started with files inside
    // it.
    static void TearDownTestSuite() {
        delete plain_;
        delete tls_;
        delete dir_;
    }
    static QString url(const QString& path) { return QString("http://127.0.0.1:%1%2").arg(plain_->port()).arg(path); }
    // The host can be changed while the port stays, which lets a test reach the same server under
    // a name its certificate lacks.
    static QString tlsUrl(const QString& path, const QString& host = "localhost") {
        return QString("https://%1:%2%3").arg(host).arg(tls_->port()).arg(path);
    }
    // A body that is not JSON gives an empty object, so the fields read from it come out empty and
    // the comparison fails without a crash.
    static QJsonObject echo(const net::HttpResponse& r) { return QJsonDocument::fromJson(r.body).object(); }

    static QTemporaryDir* dir_;
    static test::ScriptServer* plain_;
    static test::ScriptServer* tls_;
};

QTemporaryDir* HttpTest::dir_ = nullptr;
test::ScriptServer* HttpTest::plain_ = nullptr;
test::ScriptServer* HttpTest::tls_ = nullptr;

TEST_F(HttpTest, GetAndPostBodiesAndHeadersReachTheServer) {
    const auto g = net::get(url("/echo?a=1"), {{"DSMS-User", "taller"}});
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(echo(g)["method"].toString(), "GET");
    EXPECT_EQ(echo(g)["path"].toString(), "/echo?a=1");
    EXPECT_EQ(echo(g)["headers"].toObject()["dsms-user"].toString(), "taller");
    EXPECT_TRUE(g.contentType.startsWith("application/json"));

    // Values are escaped as UTF-8 bytes: the space becomes %20 rather than a plus sign, í becomes
    // %C3%AD, and the & inside the text becomes %26 so that it does not start another field.
    const auto f = net::postForm(url("/echo"), {{"texto", "Hola Juan & cía"}, {"tel", "600 111 222"}});
    EXPECT_EQ(echo(f)["method"].toString(), "POST");
    EXPECT_EQ(echo(f)["headers"].toObject()["content-type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(echo(f)["body"].toString(), "texto=Hola%20Juan%20%26%20c%C3%ADa&tel=600%20111%20222");

    const QByteArray json = R"({"to":"600111222","text":"Reparación lista"})";
    const auto j = net::postJson(url("/echo"), json, {{"DSMS-Pass", "x"}});
    EXPECT_EQ(echo(j)["body"].toString(), QString::fromUtf8(json));
    EXPECT_EQ(echo(j)["headers"].toObject()["content-type"].toString(), "application/json; charset=utf-8");
    EXPECT_EQ(echo(j)["headers"].toObject()["accept"].toString(), "application/json");
}

TEST_F(HttpTest, RedirectsAreFollowedAndLoopsStop) {
    const auto r = net::get(url("/redirect"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(echo(r)["path"].toString(), "/echo?from=redirect");
    EXPECT_TRUE(r.finalUrl.endsWith("/echo?from=redirect"));

    // With following turned off, the 302 comes back as an ordinary reply instead of an error, and
    // its Location is still the relative path the server sent.
    net::HttpRequest noFollow;
    noFollow.url = url("/redirect");
    noFollow.followRedirects = false;
    EXPECT_EQ(net::send(noFollow).status, 302);
    EXPECT_EQ(net::send(noFollow).header("location"), "/echo?from=redirect");

    // FAIL() returns from the test rather than throwing, so the catch below sees just what the
    // request throws.
    try {
        net::get(url("/loop"));
        FAIL();
    } catch (const net::Error& e) {
        EXPECT_TRUE(e.message().startsWith("Demasiadas redirecciones")) << e.message().toStdString();
    }
}

TEST_F(HttpTest, FailuresGiveSpanishMessages) {
    try {
        net::get(url("/status/503"));
        FAIL();
    } catch (const net::Error& e) {
        EXPECT_EQ(e.message(), "El servidor 127.0.0.1 ha respondido con el error 503.");
        EXPECT_EQ(e.httpStatus(), 503);
    }
    // The same kind of status that threw above is returned as a plain value once failOnHttpError
    // is off.
    net::HttpRequest lenient;
    lenient.url = url("/status/404");
    lenient.failOnHttpError = false;
    EXPECT_EQ(net::send(lenient).status, 404);

    // A port nobody listens on.
    const int closed = test::closedPort();
    try {
        net::get(QString("http://127.0.0.1:%1/").arg(closed));
        FAIL();
    } catch (const net::Error& e) {
        EXPECT_TRUE(e.message().startsWith("No se puede conectar con el servidor 127.0.0.1"))
            << e.message().toStdString();
    }

    // The server answers after 5 s: the request gives up at its own
    // timeout, before the answer.
    net::HttpRequest slow;
    slow.url = url("/slow");
    slow.timeoutMs = 300;
    try {
        net::send(slow);
        FAIL();
    } catch (const net::Error& e) {
        EXPECT_EQ(e.message(), "El servidor 127.0.0.1 no responde: tiempo de espera agotado.");
    }

    // A scheme other than HTTP is refused, and so is a header value with a line break, which would
    // otherwise reach the server as a second header, "Injected: 1".
    EXPECT_THROW(net::get("ftp://127.0.0.1/x"), net::Error);
    EXPECT_THROW(net::get(url("/echo"), {{"X-Bad", "a\r\nInjected: 1"}}), net::Error);
}

TEST_F(HttpTest, HttpsChecksTheCertificateAndTheHostName) {
    // The certificate is self-signed, so giving it as caFile makes it its own trust anchor.
    net::HttpRequest r;
    r.url = tlsUrl("/echo");
    r.caFile = dir_->filePath("cert.pem");
    EXPECT_EQ(net::send(r).status, 200);

    // Same server and address, but without caFile nothing vouches for the certificate. Either
    // message is accepted.
    net::HttpRequest untrusted;
    untrusted.url = tlsUrl("/echo");
    try {
        net::send(untrusted);
        FAIL();
    } catch (const net::Error& e) {
        EXPECT_TRUE(e.message().startsWith("El certificado del servidor localhost no es válido") ||
                    e.message().startsWith("No se puede establecer la conexión segura"))
            << e.message().toStdString();
    }

    // The certificate names localhost, not the address.
    net::HttpRequest wrongName = r;
    // Copied from the request that worked, so it still trusts the certificate; the host alone
    // differs and must be what makes it fail.
    wrongName.url = tlsUrl("/echo", "127.0.0.1");
    EXPECT_THROW(net::send(wrongName), net::Error);
}

TEST_F(HttpTest, ReplySavedToFileAndProtocolVersion) {
    net::HttpRequest r;
    r.url = url("/echo");
    // Saving to a file does not empty the reply: the body must be there too, with the same bytes
    // as the file.
    r.saveTo = dir_->filePath("reply.json");
    r.version = net::HttpVersion::Http10;
    const auto reply = net::send(r);
    QFile f(r.saveTo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), reply.body);
    EXPECT_EQ(echo(reply)["version"].toString(), "HTTP/1.0");
}

TEST(HttpEncoding, FormAndUrlEncoding) {
    // Each byte of a non-ASCII letter is escaped, so ñ gives %C3%B1. A literal plus becomes %2B,
    // since form decoders read a bare one as a space.
    EXPECT_EQ(net::urlEncode("Peñíscola de Mar+1"), "Pe%C3%B1%C3%ADscola%20de%20Mar%2B1");
    // Names are escaped like values, and an empty value keeps its equals sign.
    EXPECT_EQ(net::formEncode({{"a b", "c&d=e"}, {"x", ""}}), "a%20b=c%26d%3De&x=");
}

}  // namespace
