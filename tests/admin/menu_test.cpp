// Every administration window from its main-menu item: the item is enabled
// once the area registered its windows, and the window opens modally on
// the data module and closes.

#include "admin/admin_fixture.h"
#include "admin/registration.h"

#include "core/registry/main_menu.h"
#include "core/registry/window_factory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

class MenuAdministracion : public test::AdminTest {};

TEST_F(MenuAdministracion, EveryWindowOpensFromItsMenuItem) {
    // The administrator's role is needed because the rights window refuses to open for anyone
    // else.
    ASSERT_NO_FATAL_FAILURE(arrancaComo(creaUsuario("secreta", "RDB$ADMIN")));
    // Has to come before the menu is built and refreshed: an item's availability is asked of the
    // factory, which knows the registered windows.
    admin::RegistraVentanas();
    QMainWindow principal;
    principal.setObjectName("SAT");
    QStringList abiertas;
    registry::ServiciosMenu servicios;
    servicios.disponible = [](const QString& d) { return registry::FabricaVentanas::Existe(d); };
    servicios.ejecuta = [&](const QString& d) { EXPECT_TRUE(registry::FabricaVentanas::Abre(d, &principal)); };
    registry::ConstruyeMenuPrincipal(principal.menuBar(), servicios);
    registry::ActualizaMenuPrincipal(principal.menuBar());
    for (const char* clase : {"TFParametros", "TFSQL", "TFCambioSerieyNumerosFactura", "TFCambioSeries", "TFTraduccion",
                              "TFAccesos", "TFTextosLegales", "TFAlertas"}) {
        SCOPED_TRACE(clase);
        QAction* item = nullptr;
        // A menu action carries the class name of its window in the property "destino"; the
        // visible text plays no part in the match.
        for (QAction* a : principal.menuBar()->findChildren<QAction*>())
            if (a->property("destino").toString() == QLatin1String(clase)) item = a;
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        QString titulo;
        // Set up before the trigger, since a modal window holds trigger() until it closes. The
        // handler notes the title and rejects the dialog, which lets the test go on.
        test::AlAbrir<QDialog>([&titulo](QDialog* d) {
            titulo = d->windowTitle();
            d->reject();
        });
        item->trigger();
        EXPECT_FALSE(titulo.isEmpty()) << "the window came up";
        // A window left open would block the next item of the loop.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(msgs_->count(), 0) << msgs_->texts().join("|").toStdString();
}

}  // namespace
