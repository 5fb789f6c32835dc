/*
 * Tests SMS sending from the settings files down to the bytes that reach the gateway. The fixture
 * points BRENVO_HOME at a temporary folder, so the settings calls that take no path read and write
 * there. The sending tests run EnviaSMS against a local gateway and compare its result with the
 * recorded requests, for the form POST, GET and JSON over TLS transports. Failures are expected as
 * ErrorSMS, and the number of requests received shows whether anything left the program.
 */
#include "common/cripta.h"
#include "core/sms/settings.h"
#include "core/sms/gateway.h"
#include "common/support/settings_env.h"
#include "sms_gateway.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace sms;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty home folder and
// no settings files.
class SmsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("BRENVO_HOME", home_.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("BRENVO_HOME"); }
    QString file(const QString& name) const { return home_.filePath(name); }
    // A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
    // comparison in the caller.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        // ASSERT_TRUE needs a void function and returns only from write(); the calling test goes
        // on after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Keeps the order of the list, which the form and query tests rely on when they compare whole
    // bodies and paths. The header names stay at their default.
    static ParametrosSMS params(QList<ParametroSMS> l) {
        ParametrosSMS p;
        p.lineas = std::move(l);
        return p;
    }
    QTemporaryDir home_;
};

TEST_F(SmsTest, SettingsKeepTheirDefaultsAndRoundTripWithThePasswordEnciphered) {
    // No settings file exists yet, so this reads the defaults: a missing file is not an error
    // here.
    const ConfigSMS none = LeeConfigSMS(file("ConfigSMS.INI"));
    EXPECT_TRUE(none.server.isEmpty());
    EXPECT_FALSE(none.get);
    EXPECT_FALSE(none.ssl);
    EXPECT_EQ(none.protocolVersion, 1);
    EXPECT_FALSE(none.resultado);

    // GET, the protocol version and RESULTADO all differ from the defaults checked above, so a
    // field lost in writing or reading would show.
    ConfigSMS c{"https://sms.example.com", "/api/send", true, false, 0, true, {}};
    GuardaConfigSMS(c);
    const QString ini = QString::fromUtf8(read(file("ConfigSMS.INI")));
    for (const char* line : {"[POST]", "SERVER=https://sms.example.com", "ACTION=/api/send", "GET=1",
                             "ProtocolVersion=0", "RESULTADO=1", "SSL=0"})
        EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.toStdString();
    // Called without a path, it must find the file that GuardaConfigSMS wrote in BRENVO_HOME.
    const ConfigSMS back = LeeConfigSMS();
    EXPECT_EQ(back.server, c.server);
    EXPECT_TRUE(back.get);
    EXPECT_EQ(back.protocolVersion, 0);

    // The JSON body holds the separator and quotes: one quoted cell.
    const QString body = R"({"to":"%TELEFONO%","user":"%USUARIO%","text":"%MENSAJE%"})";
    GuardaParametrosSMS(params({{"usuario", "taller"}, {"clave", "s3creta=1"}, {"body", body}, {"tel", "%TELEFONO%"}}));
    const QString csv = QString::fromUtf8(read(file("ConfigSMS.csv")));
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(test::fileMode(file("ConfigSMS.csv")), 0600) << "it holds the gateway's password";
    EXPECT_TRUE(csv.startsWith("Claves=Valores\r\n")) << csv.toStdString();
    // Inside the quoted cell each quote is doubled: {"to" is written as {""to"".
    EXPECT_TRUE(csv.contains(R"(body="{""to"":""%TELEFONO%"",)")) << csv.toStdString();
    EXPECT_FALSE(csv.contains("s3creta")) << "the password is kept enciphered";
    const ParametrosSMS p = LeeParametrosSMS();
    EXPECT_EQ(p.cabecera, (QStringList{"Claves", "Valores"}));
    ASSERT_EQ(p.lineas.size(), 4);
    EXPECT_EQ(p.valor("clave"), "s3creta=1");
    EXPECT_EQ(p.valor("body"), body);
    EXPECT_EQ(p.valor("tel"), "%TELEFONO%");
}

TEST_F(SmsTest, ParameterFilesWrittenByHandAreReadAndBadOnesNamed) {
    // A password written in the clear, a value with "=" unquoted, a blank line.
    write("ConfigSMS.csv", "Claves=Valores\nclave=abc\n\nurl=a=b\n");
    // A password that was never enciphered is taken as it stands, and the blank line is skipped
    // instead of being reported as a bad one.
    const ParametrosSMS p = LeeParametrosSMS();
    EXPECT_EQ(p.valor("clave"), "abc");
    // Only the first "=" separates name from value: "url=a=b" gives the name "url" and the value
    // "a=b".
    EXPECT_EQ(p.valor("url"), "a=b");

    write("ConfigSMS.csv", "Claves=Valores\nsolo_nombre\n");
    try {
        LeeParametrosSMS();
        FAIL() << "no error";
    } catch (const ErrorSMS& e) {
        EXPECT_EQ(e.message(), "La línea 2 del fichero de parámetros SMS no tiene la forma nombre=valor.");
    }
    QFile::remove(file("ConfigSMS.csv"));
    // Unlike the settings file, a missing parameters file is an error.
    EXPECT_THROW(LeeParametrosSMS(), ErrorSMS);
}

TEST(SmsText, EncodingAndTheMemosLineBreaks) {
    // Each line ends in CR LF, and the last one gets its line end only if it has none:
    // "uno\ndos\n" gives two line ends, not three.
    EXPECT_EQ(TextoMemo("Hola Juan"), "Hola Juan\r\n");
    EXPECT_EQ(TextoMemo("uno\ndos\n"), "uno\r\ndos\r\n");
    EXPECT_EQ(CodificaURL(TextoMemo("Hola Juan")), "Hola+Juan%0D%0A");
    // The gateways' own table, class by class.
    const std::pair<QString, QString> tabla[] = {
        {" ", "+"},
        {"#$%&*+/<=>?@[\\]", "%23%24%25%26%2A%2B%2F%3C%3D%3E%3F%40%5B%5C%5D"},
        {"!\"'(),-.:;^_`{|}~", "!\"'(),-.:;^_`{|}~"},  // the rest of "!" to code 128 as it is
        {"aZ09", "aZ09"},
        {QString(QChar(127)) + QChar(128), QString(QChar(127)) + QChar(128)},
        {"\t\x01", "%09%01"},                               // controls, two digits
        {QString(QChar(129)) + "ñÑáü", "%81%F1%D1%E1%FC"},  // above 128: the UTF-16 code
        {"5€ ł", "5%20AC+%142"},
        {"año 5€ & 100%", "a%F1o+5%20AC+%26+100%25"},
    };
    // Codes above 128 are written in hexadecimal with at least two digits and no further padding.
    // In "5€ ł" the euro sign U+20AC becomes %20AC, the space "+", and U+0142 becomes %142. Code
    // 128 itself stays as it is, while 129 becomes %81.
    for (const auto& [texto, codificado] : tabla) EXPECT_EQ(CodificaURL(texto), codificado) << texto.toStdString();

    ConfigSMS c;
    EXPECT_EQ(EligeTransporte(c), TransporteSMS::Formulario);
    c.get = true;
    EXPECT_EQ(EligeTransporte(c), TransporteSMS::Get);
    c.ssl = true;
    // `get` is still true here, so this also fixes the precedence: SSL is chosen before GET.
    EXPECT_EQ(EligeTransporte(c), TransporteSMS::Json);
}

TEST_F(SmsTest, FormPostSendsEachParameterReplacingOnlyWholeValues) {
    test::SmsGateway gw;
    ConfigSMS c{gw.url(), "/envio", false, false, 1, false, {}};
    // "nota" holds the phone placeholder inside a longer text. Only a value that is nothing but
    // the placeholder is replaced, so this one must arrive unchanged.
    const ParametrosSMS p =
        params({{"user", "taller"}, {"to", "%TELEFONO%"}, {"text", "%MENSAJE%"}, {"nota", "tel %TELEFONO%"}});
    const ResultadoSMS r = EnviaSMS(c, p, TextoMemo("Su TV está lista"), "600111222");
    EXPECT_EQ(r.estado, 200);
    // An ASSERT, because the next line takes element 0 and an empty list has none.
    ASSERT_EQ(gw.received().size(), 1);
    const test::GatewayRequest in = gw.received()[0];
    EXPECT_EQ(in.method, "POST");
    EXPECT_EQ(in.path, "/envio");
    EXPECT_EQ(in.header("User-Agent"), "WebPost");
    EXPECT_EQ(in.header("Content-Type"), "application/x-www-form-urlencoded");
    // The message is encoded: á is U+00E1 and becomes %E1, and the memo's line end becomes %0D%0A.
    // "nota" is sent raw, with its space and percent signs.
    EXPECT_EQ(in.bytes, "user=taller&to=600111222&text=Su+TV+est%E1+lista%0D%0A&nota=tel %TELEFONO%");
    // The reply is saved for the send window.
    EXPECT_EQ(r.ficheroRespuesta, QDir::tempPath() + "/SMSResult.htm");
    EXPECT_EQ(read(r.ficheroRespuesta), "OK 1");

    // Only the header line: nothing is posted but the request goes.
    EnviaSMS(c, params({}), "x", "600");
    // value(1) gives an empty request when there is no second one, so an empty body alone does not
    // prove the send; the count at the end of the test does.
    EXPECT_EQ(gw.received().value(1).body, "");

    // Names and other values go as the settings write them, in Windows-1252;
    // the phone is not encoded.
    EnviaSMS(c, params({{"remitente", "Peña€"}, {"to", "%TELEFONO%"}, {"text", "%MENSAJE%"}}), TextoMemo("¡Ya!"),
             "+34 600111222");
    // The literal is split after \xF1 because a hexadecimal escape takes every hex digit that
    // follows, and the "a" of the name would become part of it. In Windows-1252 ñ is the byte F1
    // and € is 80; the message's ¡ goes percent-encoded as %A1 instead.
    EXPECT_EQ(gw.received().value(2).bytes, QByteArray("remitente=Pe\xF1"
                                                       "a\x80&to=+34 600111222&text=%A1Ya!%0D%0A"));

    // A phone that would add or cut a parameter goes nowhere.
    for (const char* telefono : {"600&text=otro", "600=1", "600#", "600?x", "600%26", "600\n1"})
        EXPECT_THROW(EnviaSMS(c, params({{"to", "%TELEFONO%"}}), "x", telefono), ErrorSMS) << telefono;
    // The three sends above; the six bad phones added none.
    EXPECT_EQ(gw.received().size(), 3);
}

TEST_F(SmsTest, GetPutsTheParametersInTheQueryWithTheChosenHttpVersion) {
    test::SmsGateway gw;
    ConfigSMS c{gw.url(), "/api", true, false, 1, false, {}};
    EnviaSMS(c, params({{"u", "taller"}, {"dest", "%TELEFONO%"}, {"msg", "%MENSAJE%"}}), TextoMemo("Hola Juan"),
             "600111222");
    EnviaSMS(c, params({}), "x", "600");
    // The setting is the minor number of the HTTP version: 0 asks for 1.0 and 1 for 1.1.
    c.protocolVersion = 0;
    EnviaSMS(c, params({}), "x", "600");
    c.protocolVersion = 5;  // not a version: the client's own, 1.1
    EnviaSMS(c, params({}), "x", "600");
    // Read once after the four sends, so the indexes below follow the order of the calls.
    const QList<test::GatewayRequest> in = gw.received();
    ASSERT_EQ(in.size(), 4);
    EXPECT_EQ(in[0].method, "GET");
    EXPECT_EQ(in[0].path, "/api?u=taller&dest=600111222&msg=Hola+Juan%0D%0A");
    EXPECT_EQ(in[0].header("Accept"), "text/html, */*");
    // With no parameters the "?" still follows the action.
    EXPECT_EQ(in[1].path, "/api?");
    EXPECT_EQ(in[0].version, "HTTP/1.1");
    EXPECT_EQ(in[2].version, "HTTP/1.0");
    EXPECT_EQ(in[3].version, "HTTP/1.1");
}

TEST_F(SmsTest, JsonOverTlsVerifiesTheGatewayAndKeepsTheBodyValidJson) {
    test::SmsGateway gw(true);
    // SSL wins over GET; the certificate names "localhost".
    ConfigSMS c{gw.url("localhost"), "/sms", true, true, 1, false, gw.certificate()};
    // "usuario" and "clave" travel as request headers, and "usuario" also fills %USUARIO% in the
    // body. The "n" field has its placeholder outside quotes, where a bare replacement would give
    // a number.
    const ParametrosSMS p =
        params({{"usuario", "taller"},
                {"clave", "s3creta"},
                {"body", R"({"to":"%TELEFONO%","from":"%USUARIO%","text":"%MENSAJE%","n":%TELEFONO%})"}});
    // Quotes, a backslash and the line end that TextoMemo adds: all of them must be escaped for
    // the body to stay valid JSON.
    const QString mensaje = TextoMemo("Dijo \"listo\" \\ ok");
    const ResultadoSMS r = EnviaSMS(c, p, mensaje, "600111222");
    ASSERT_EQ(gw.received().size(), 1);
    const test::GatewayRequest in = gw.received()[0];
    EXPECT_EQ(in.method, "POST");
    EXPECT_EQ(in.path, "/sms");
    EXPECT_EQ(in.header("DSMS-User"), "taller");
    EXPECT_EQ(in.header("DSMS-Pass"), "s3creta");
    EXPECT_EQ(in.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(in.header("Accept"), "application/json");
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(in.body.toUtf8(), &e).object();
    // Checked before the fields, since a body that fails to parse gives an empty object and four
    // misleading failures.
    ASSERT_EQ(e.error, QJsonParseError::NoError) << in.body.toStdString();
    EXPECT_EQ(o["to"].toString(), "600111222");
    EXPECT_EQ(o["from"].toString(), "taller");
    // The text comes back exactly, line end included: this transport escapes for JSON and does not
    // use the URL encoding.
    EXPECT_EQ(o["text"].toString(), mensaje);
    EXPECT_EQ(o["n"].toString(), "600111222");  // a placeholder outside quotes goes in as a string
    // The JSON transport saves its reply in the home folder, whereas the form post saves it in the
    // system's temporary folder.
    EXPECT_EQ(r.ficheroRespuesta, file("_result.txt"));
    EXPECT_EQ(read(file("_result.txt")), "OK 1");

    // Without the gateway's certificate among the trusted ones nothing is sent.
    c.ficheroCA.clear();
    EXPECT_THROW(EnviaSMS(c, p, "x", "600"), ErrorSMS);
    // Nor when the name does not match the certificate.
    c.ficheroCA = gw.certificate();
    c.server = gw.url("127.0.0.1");
    EXPECT_THROW(EnviaSMS(c, p, "x", "600"), ErrorSMS);
    // Still only the first request: both refused connections ended before a request was recorded.
    EXPECT_EQ(gw.received().size(), 1);
}

TEST_F(SmsTest, FailuresOfTheGatewayAndOfTheSettingsAreReportedNotSwallowed) {
    test::SmsGateway gw;
    struct Case {
        const char* name;
        ConfigSMS config;
        ParametrosSMS params;
        QString telefono;
        QString message;  // a prefix of the message
    };
    // The /error/N paths get an answer with status N. The rows cover all three transports being
    // refused, a connection that cannot be made, and settings or arguments that rule out the send.
    const QList<Case> cases{
        {"form post refused",
         {gw.url(), "/error/401", false, false, 1, false, {}},
         params({}),
         "600",
         "La pasarela SMS ha rechazado el envío (error 401): Credenciales no válidas"},
        {"GET refused",
         {gw.url(), "/error/500", true, false, 1, false, {}},
         params({}),
         "600",
         "La pasarela SMS ha rechazado el envío (error 500)"},
        {"JSON refused",
         {gw.url(), "/error/403", false, true, 1, false, {}},
         params({{"body", "{}"}}),
         "600",
         "La pasarela SMS ha rechazado el envío (error 403)"},
        {"nobody listening",
         {QString("http://127.0.0.1:%1").arg(test::closedPort()), "/", false, false, 1, false, {}},
         params({}),
         "600",
         "No se ha podido enviar el SMS: "},
        {"no server", {}, params({}), "600", "No se ha configurado el servidor de envío de SMS."},
        {"no phone",
         {gw.url(), "/", false, false, 1, false, {}},
         params({}),
         " ",
         "No hay teléfono al que enviar el SMS."},
        {"no JSON body",
         {gw.url(), "/", false, true, 1, false, {}},
         params({}),
         "600",
         "Falta el parámetro «body» con el cuerpo JSON del envío SMS."},
        {"body not JSON",
         {gw.url(), "/", false, true, 1, false, {}},
         params({{"body", "{\"a\":"}}),
         "600",
         "El cuerpo JSON del envío SMS no es válido"},
    };
    // Each case has its own try block and ADD_FAILURE does not leave the test, so one bad case
    // does not hide those after it.
    for (const Case& k : cases) {
        try {
            EnviaSMS(k.config, k.params, "hola", k.telefono);
            ADD_FAILURE() << k.name << ": no error";
        } catch (const ErrorSMS& e) {
            EXPECT_TRUE(e.message().startsWith(k.message)) << k.name << ": " << e.message().toStdString();
        }
    }
    // The cases with a blank phone, without a body and with a broken body also point at this
    // gateway, so the count shows that they are stopped before anything is sent.
    EXPECT_EQ(gw.received().size(), 3);  // only the three refused sends reached the gateway

    // A program folder with neither settings file: what is missing is the server.
    try {
        // This overload reads the settings and parameters itself. A missing parameters file would
        // raise its own error, so the server has to be checked first for this message to appear.
        EnviaSMS("hola", "600");
        ADD_FAILURE() << "no error";
    } catch (const ErrorSMS& e) {
        EXPECT_EQ(e.message(), "No se ha configurado el servidor de envío de SMS.");
    }
}

}  // namespace
