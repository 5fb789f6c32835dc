// The page rights of a user on the real main window: each page's boxes
// that the user's USUARIOS columns deny are hidden, the page itself and its
// other boxes stay.

#include "workshop/main_window/main_window_fixture.h"

#include "platform/db/query.h"

#include <gtest/gtest.h>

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
    ASSERT_NO_FATAL_FAILURE(arranca());
    auto* paginas = sat_->findChild<QTabWidget*>("PageControl1");
    ASSERT_TRUE(paginas);
    for (const Caso& c : casos) {
        const bool permitida = QString(c.columna) != "TABSHEETCONDICIONES" && QString(c.columna) != "TABSHEETFACTURAS";
        for (const QString& nombre : c.controles) {
            const QList<QWidget*> ws = sat_->findChildren<QWidget*>(nombre);
            ASSERT_FALSE(ws.isEmpty()) << nombre.toStdString() << " no está en la ventana";
            for (QWidget* w : ws) {
                // As the user sees it: on its page, with that page shown.
                for (int i = 0; i < paginas->count(); ++i)
                    if (paginas->widget(i)->isAncestorOf(w)) paginas->setCurrentIndex(i);
                EXPECT_EQ(w->isVisible(), permitida) << c.columna << " " << nombre.toStdString();
            }
        }
    }
    // The pages themselves stay.
    for (const char* pagina : {"TabSheetCondiciones", "TabSheetFacturas"})
        EXPECT_GE(paginas->indexOf(sat_->findChild<QWidget*>(pagina)), 0) << pagina;
}

}  // namespace
