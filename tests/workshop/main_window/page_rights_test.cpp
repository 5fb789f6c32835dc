// The page rights of a user on the real main window: each page's boxes
// that the user's USUARIOS columns deny are hidden, the page itself and its
// other boxes stay.

#include "workshop/main_window/main_window_fixture.h"

#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

namespace {

class DerechosPaginas : public test::VentanaPrincipalTest {};

TEST_F(DerechosPaginas, DeniedPagesHideTheirBoxesOnTheRealWindow) {
    struct Caso {
        const char* columna;
        QStringList controles;
    };
    const Caso casos[] = {
        {"TABSHEETRESGUARDO", {"GroupBoxDatosDelCliente"}},
        {"TABSHEETCONDICIONES", {"gbCondiciones"}},
        {"TABSHEETPRESUPUESTO", {"gbPresupuesto1", "gbPresupuesto2", "GroupBoxRecambiosPresupuesto"}},
        {"TABSHEETRPRESUPUESTO", {"gbResumenPto"}},
        {"TABSHEETREPARACION", {"GroupBoxReparacion", "GroupBoxDescripcionReparacion", "GroupBoxRecambios"}},
        {"TABSHEETFACTURAS", {"gbFacturas"}},
        {"TABSHEETHISTORIAL", {"PanelHistorico"}},
    };
    // Conditions and invoices denied, every other page allowed.
    sql("UPDATE USUARIOS SET TABSHEETRPRESUPUESTO = TRUE, TABSHEETCONDICIONES = FALSE, TABSHEETFACTURAS = FALSE "
        "WHERE USUARIO = :U",
        {{"U", usuario_}});
    // Not the first start: the window's captions are stored, so the pages
    // not shown yet are made when first shown, and get the rights then.
    sql("INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) VALUES ('SAT', 'LNotas', 'Notas', 'Notas')");
    ASSERT_NO_FATAL_FAILURE(arranca());
    auto* paginas = sat_->findChild<QTabWidget*>("PageControl1");
    ASSERT_TRUE(paginas);
    ASSERT_EQ(sat_->findChild<QWidget*>("gbFacturas"), nullptr) << "la página de facturas ya estaba hecha";
    for (const Caso& c : casos) {
        const bool permitida = QString(c.columna) != "TABSHEETCONDICIONES" && QString(c.columna) != "TABSHEETFACTURAS";
        for (const QString& nombre : c.controles) {
            // As the user sees it: on its page, with that page shown.
            QList<QWidget*> ws;
            for (int i = 0; i < paginas->count() && ws.isEmpty(); ++i) {
                paginas->setCurrentIndex(i);
                ws = paginas->widget(i)->findChildren<QWidget*>(nombre);
            }
            ASSERT_FALSE(ws.isEmpty()) << nombre.toStdString() << " no está en la ventana";
            for (QWidget* w : ws) EXPECT_EQ(w->isVisible(), permitida) << c.columna << " " << nombre.toStdString();
        }
    }
    // The pages themselves stay.
    for (const char* pagina : {"TabSheetCondiciones", "TabSheetFacturas"})
        EXPECT_GE(paginas->indexOf(sat_->findChild<QWidget*>(pagina)), 0) << pagina;
}

TEST_F(DerechosPaginas, StoredCaptionsReachAPageMadeWhenShown) {
    sql("INSERT INTO TRADUCCIONES (FORM, CONTROL, ORIGINAL, NUEVO) VALUES ('SAT', 'LFacturado', '(FACTURADO)', "
        "'(FACTURADA)')");
    ASSERT_NO_FATAL_FAILURE(arranca());
    auto* paginas = sat_->findChild<QTabWidget*>("PageControl1");
    ASSERT_TRUE(paginas);
    ASSERT_EQ(sat_->findChild<QLabel*>("LFacturado"), nullptr);
    paginas->setCurrentWidget(sat_->findChild<QWidget*>("TabSheetFacturas"));
    auto* etiqueta = sat_->findChild<QLabel*>("LFacturado");
    ASSERT_TRUE(etiqueta);
    EXPECT_EQ(etiqueta->text(), "(FACTURADA)");
}

TEST_F(DerechosPaginas, TheFirstStartStoresTheCaptionsOfEveryPage) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = 'SAT' AND CONTROL = 'LFacturadoGarantia'").asInt(),
              1);
}

}  // namespace
