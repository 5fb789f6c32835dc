// The help viewer: the topic's page from the help folder or from a web
// server, the start page for an empty topic, a missing page, and the
// desktop's browser when the parameters ask for the web.

#include "lookup_fixture.h"

#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "platform/net/script_server.h"
#include "platform/os/settings_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class HelpTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
    // without the page.
    void escribe(const QString& carpeta, const QString& nombre, const QByteArray& html) {
        QDir().mkpath(carpeta);
        QFile f(carpeta + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    }
    // Shows the topic and returns the text the browser showed ("" when it
    // did not show).
    QString muestra(const QString& tema) {
        QString texto;
        bool visto = false;
        // Queued before the call because MuestraTema may stay in its own event loop until the
        // viewer closes. The timer fires inside that loop, reads the page and rejects the dialog,
        // which lets the call return.
        QTimer::singleShot(0, [&] {
            if (FHelp && FHelp->isVisible()) {
                visto = true;
                texto = FHelp->Navegador()->toPlainText();
                FHelp->reject();
            }
        });
        TFHelp::MuestraTema(tema);
        // When no viewer opened, the timer may still be pending. It must run now, while the locals
        // it holds by reference exist.
        if (!visto) QCoreApplication::processEvents();
        return visto ? texto : QString();
    }
    // The flag is global and the web test sets it. Resetting it here also covers a test that ends
    // early on a failed ASSERT.
    void TearDown() override { Parametros.AyudaWeb = false; }

    test::SettingsEnv env;
    test::ScriptedMessages msgs;
};

TEST_F(HelpTest, PagesFromTheHelpFolder) {
    const QString manual = env.programDir() + "/Ayuda/TalioraCS/Manual";
    escribe(manual, "Impresiones.html", "<html><body><h1>Impresiones</h1><p>Cómo imprimir.</p></body></html>");
    escribe(manual, kPaginaInicioAyuda, "<html><body><p>Índice del manual</p></body></html>");

    EXPECT_TRUE(muestra("Impresiones.html").contains("Cómo imprimir."));
    // The viewer was only rejected, not destroyed, so its title and address can still be read
    // after muestra returns.
    EXPECT_EQ(FHelp->windowTitle(), "Ayuda Taliora");
    EXPECT_EQ(FHelp->Direccion(), QUrl::fromLocalFile(manual + "/Impresiones.html"));
    EXPECT_TRUE(muestra("").contains("Índice del manual"));

    msgs.expect(ui::MessageKind::Error, "No se encuentra la página de ayuda «NoHay.html».", ui::Result::Ok);
    EXPECT_EQ(muestra("NoHay.html"), "");
}

// The help topics the windows name (F1, "Ayuda"), read from the sources.
QStringList temasDeLasVentanas() {
    QStringList temas;
    // Matches a quoted literal of letters, digits, underscores, spaces and hyphens that ends in
    // .html; a name with a slash or an accent is not picked up. The raw string needs the re
    // delimiter because the pattern itself contains a parenthesis followed by a quote.
    const QRegularExpression literal(R"re("([A-Za-z0-9_ \-]+\.html)")re");
    QDirIterator it(test::sourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // An unreadable source is passed over silently, so the caller checks that enough topics
        // were found.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString codigo = QString::fromUtf8(f.readAll());
        for (auto m = literal.globalMatch(codigo); m.hasNext();) temas << m.next().captured(1);
    }
    temas.removeDuplicates();
    temas.sort();
    return temas;
}

QStringList enlaces(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString html = QString::fromUtf8(f.readAll());
    QStringList temas;
    // Captures the page without its fragment: a link to Clientes.html#alta gives Clientes.html,
    // and a link to a bare #alta gives nothing. The name is then percent-decoded, so that
    // Taliora%20Brenvo%20FB.html can be compared with a file name.
    const QRegularExpression enlace("href=\"([^\"#]+\\.html)(#[^\"]*)?\"");
    for (auto it = enlace.globalMatch(html); it.hasNext();)
        temas << QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
    return temas;
}

// A program folder without help gets the shipped manual: the start page
// links every page a window names, each shows with its text, and no page
// links to one that is not there.
TEST_F(HelpTest, ShippedManualHasEveryTopicTheWindowsName) {
    // The folder must be missing at first, since the call to muestra below is what fills it; the
    // rest of the test reads the pages from there.
    ASSERT_FALSE(QFileInfo::exists(env.programDir() + "/Ayuda"));
    const QString inicio = muestra("");
    EXPECT_TRUE(inicio.contains("Ayuda de Taliora Brenvo FB")) << inicio.toStdString();
    const QString manual = env.programDir() + "/Ayuda/TalioraCS/Manual/";

    const QStringList temas = temasDeLasVentanas();
    // Without this, an empty list would skip the loop and the test would pass with nothing
    // checked.
    ASSERT_GT(temas.size(), 50);  // the sources were read
    const QStringList indice = enlaces(manual + kPaginaInicioAyuda);
    // Counts sentence ends: a period, colon or semicolon before a space or the end of the text, so
    // the period in 2.5 does not count. Four of them tell a written page from a bare title.
    const QRegularExpression frase("[.:;](\\s|$)");
    for (const QString& t : temas) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_TRUE(t == kPaginaInicioAyuda || indice.contains(t)) << "the start page does not link it";
        const QString texto = muestra(t);
        EXPECT_GE(texto.count(frase), 4) << texto.toStdString();
    }

    // Goes through each page in the folder, not just those a window names, so a broken link
    // between two secondary pages is found too.
    for (const QString& pagina : QDir(manual).entryList({"*.html"}, QDir::Files)) {
        SCOPED_TRACE(pagina.toStdString());
        for (const QString& t : enlaces(manual + pagina)) EXPECT_TRUE(QFileInfo::exists(manual + t)) << t.toStdString();
    }
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(HelpTest, PagesFromTheHelpServer) {
    QTemporaryDir paginas;
    escribe(paginas.path(), "Impresiones.html", "<html><body><p>Página del servidor</p></body></html>");
    test::ScriptServer servidor(test::sourceDir() + "/tests/platform/net/http_server.py",
                                {"--dir", paginas.path(), "--type", "text/html; charset=utf-8"});
    // This base ends in a slash and the one in the web test does not. Both must give a single
    // slash before TalioraCS.
    os::writeSetting("ServidorAyuda", QString("http://127.0.0.1:%1/file/").arg(servidor.port()));

    EXPECT_EQ(TFHelp::DireccionTema("Impresiones.html").toString(),
              QString("http://127.0.0.1:%1/file/TalioraCS/Manual/Impresiones.html").arg(servidor.port()));
    EXPECT_TRUE(muestra("Impresiones.html").contains("Página del servidor"));

    // Nothing listens on this port, so the request fails. The end of the message depends on the
    // network error, so only its beginning is compared.
    os::writeSetting("ServidorAyuda", QString("http://127.0.0.1:%1").arg(test::closedPort()));
    msgs.acknowledgeNotices();
    EXPECT_EQ(muestra("Impresiones.html"), "");
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.startsWith("No se puede obtener la página de ayuda «Impresiones.html»:"));
}

TEST_F(HelpTest, WebHelpOpensTheDesktopBrowser) {
    Parametros.AyudaWeb = true;
    os::writeSetting("ServidorAyuda", "https://ayuda.example.org");
    QList<QUrl> abiertas;
    // The replacement records the address instead of starting a browser, and the call returns the
    // opener it replaced. That one is put back before the checks, because a failed ASSERT would
    // otherwise leave a lambda installed that refers to the dead list.
    auto anterior = TFHelp::setAbridorExterno([&](const QUrl& u) {
        abiertas << u;
        return true;
    });
    TFHelp::MuestraTema("");
    TFHelp::setAbridorExterno(anterior);
    ASSERT_EQ(abiertas.size(), 1);
    // The empty topic resolves to the start page, whose name has spaces; the fully encoded form
    // shows them as %20.
    EXPECT_EQ(abiertas[0].toString(QUrl::FullyEncoded),
              "https://ayuda.example.org/TalioraCS/Manual/Taliora%20Brenvo%20FB.html");
}

}  // namespace
