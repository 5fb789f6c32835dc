// "Ayuda Web" through the real main window: the toggle gives the window to
// the support page and back; a page that loads is shown inside the window,
// and one that cannot be reached says so in Spanish and offers the desktop's
// browser.

#include "datamodule/dm.h"
#include "platform/net/script_server.h"
#include "platform/os/settings_store.h"
#include "platform/ui/data_grid.h"
#include "workshop/main_window/main_window_fixture.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat_commands.h"
#include "workshop/web/web_help.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using workshop::ComandosTSAT;
using workshop::NavegadorWeb;

class AyudaWebTest : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        workshop::InstalaNavegadorWeb();
        arranca();
        sat_->resize(1366, 768);
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        comandos = ComandosTSAT::de(*sat_);
        ASSERT_TRUE(comandos && comandos->sbSAM);
        ComandosTSAT::abreDireccion() = [this](const QString& d) {
            abiertas << d;
            return true;
        };
    }
    void TearDown() override {
        ComandosTSAT::creaNavegador() = nullptr;
        ComandosTSAT::abreDireccion() = [](const QString&) { return false; };
        VentanaPrincipalTest::TearDown();
    }
    // Presses "Ayuda Web" and waits for its page, when one is asked for.
    NavegadorWeb* pulsaYEspera() {
        QTest::mouseClick(comandos->sbSAM, Qt::LeftButton);
        auto* n = sat_->findChild<NavegadorWeb*>();
        if (!n) return nullptr;
        QSignalSpy cargada(n, &NavegadorWeb::cargada);
        if (cargada.isEmpty()) cargada.wait(30000);
        return n;
    }
    QWidget* grid() const { return sat_->lista()->DBGrid1(); }
    // The support page "Soporte Brenvo" served on loopback from `dir`, set as
    // the program's support page.
    std::unique_ptr<test::ScriptServer> sirveSoporte(const QTemporaryDir& dir, const char* cuerpo) {
        QFile f(dir.filePath("soporte.html"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<html><head><title>Soporte Brenvo</title></head><body>") + cuerpo + "</body></html>");
        f.close();
        auto servidor = std::make_unique<test::ScriptServer>(
            test::sourceDir() + "/tests/platform/net/http_server.py",
            QStringList{"--dir", dir.path(), "--type", "text/html; charset=utf-8"});
        os::writeSetting("PaginaSoporte", QString("http://127.0.0.1:%1/file/soporte.html").arg(servidor->port()));
        return servidor;
    }
    ComandosTSAT* comandos = nullptr;
    QStringList abiertas;
};

TEST_F(AyudaWebTest, LaPaginaDeSoporteLlenaLaVentanaYSeRetiraAlSoltarElBoton) {
    QTemporaryDir dir;
    const auto servidor = sirveSoporte(dir, "Preguntas frecuentes");

    NavegadorWeb* n = pulsaYEspera();
    ASSERT_TRUE(n);
    EXPECT_TRUE(comandos->sbSAM->isChecked());
    EXPECT_EQ(n->Titulo(), "Soporte Brenvo");
    EXPECT_FALSE(n->MuestraAviso());
    EXPECT_TRUE(n->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    EXPECT_EQ(sat_->Splitter1->sizes().value(1), 0) << "the pages give the window to the browser";
    EXPECT_TRUE(abiertas.isEmpty()) << "shown inside the window, not in the desktop's browser";

    // Raised: the list and the pages come back; pressed again, the page is
    // still there and is not asked for again.
    QTest::mouseClick(comandos->sbSAM, Qt::LeftButton);
    EXPECT_FALSE(n->isVisible());
    EXPECT_TRUE(grid()->isVisible());
    EXPECT_EQ(sat_->Splitter1->sizes().value(1), 448);
    QSignalSpy otra(n, &NavegadorWeb::cargada);
    QTest::mouseClick(comandos->sbSAM, Qt::LeftButton);
    EXPECT_TRUE(n->isVisible());
    EXPECT_FALSE(otra.wait(500));
    EXPECT_EQ(n->Titulo(), "Soporte Brenvo");
}

TEST_F(AyudaWebTest, UnaPaginaQueNoCargaLoDiceYOfreceElNavegador) {
    const QString pagina = QString("http://127.0.0.1:%1/soporte").arg(test::closedPort());
    os::writeSetting("PaginaSoporte", pagina);
    NavegadorWeb* n = pulsaYEspera();
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->MuestraAviso());
    EXPECT_TRUE(n->lAviso->isVisible());
    EXPECT_EQ(n->lAviso->text(), QStringLiteral("No se puede cargar la página de soporte «%1».").arg(pagina));
    ASSERT_TRUE(n->bNavegador->isVisible());
    EXPECT_EQ(n->bNavegador->text(), "Abrir en el navegador");
    QTest::mouseClick(n->bNavegador, Qt::LeftButton);
    EXPECT_EQ(abiertas, QStringList{pagina});

    // Raised and pressed again once the page is there: it is tried again.
    QTemporaryDir dir;
    const auto servidor = sirveSoporte(dir, "Ya responde");
    QTest::mouseClick(comandos->sbSAM, Qt::LeftButton);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(pulsaYEspera(), n);
    EXPECT_FALSE(n->MuestraAviso());
    EXPECT_EQ(n->Titulo(), "Soporte Brenvo");
}

TEST_F(AyudaWebTest, SinPaginaWebConfiguradaLoDiceYNoCambiaLaVentana) {
    struct Caso {
        QString valor, mensaje;
    };
    const Caso casos[] = {
        {"", QStringLiteral("No hay ninguna página de soporte configurada.")},
        {"file:///etc/passwd", QStringLiteral("La página de soporte «file:///etc/passwd» no es una dirección web.")},
    };
    for (const Caso& c : casos) {
        os::writeSetting("PaginaSoporte", c.valor);
        msgs_->clear();
        QTest::mouseClick(comandos->sbSAM, Qt::LeftButton);
        EXPECT_EQ(msgs_->texts(), QStringList{c.mensaje});
        EXPECT_FALSE(comandos->sbSAM->isChecked());
        EXPECT_TRUE(grid()->isVisible());
        EXPECT_EQ(sat_->findChild<NavegadorWeb*>(), nullptr);
    }
    EXPECT_TRUE(abiertas.isEmpty());
}

}  // namespace
