// The window registry and the main menu on their own widgets: item names,
// items that follow what is registered each time their menu is shown and
// what the rights deny, openers that fail, windows kept for the run.

#include "core/registry/main_menu.h"
#include "core/registry/window_factory.h"

#include "platform/ui/support/scripted_messages.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace registry;

namespace {

// The search goes through all descendants, so items inside menus are found from the window. The
// result is null when no action has that name.
QAction* accion(QWidget& w, const QString& nombre) { return w.findChild<QAction*>(nombre); }

// Shows the menu as a user opens it, and closes it again.
void abre(QMenu* menu) {
    // popup returns at once, unlike exec, so the test keeps control while the menu is open.
    menu->popup(QPoint(0, 0));
    QTest::qWait(1);
    menu->close();
}

TEST(MenuPrincipal, NombresDeComponenteYVentanasQueExisten) {
    // The opener does nothing because the menu is given its own callback for running items; only
    // the registration matters here.
    FabricaVentanas::Registra("TFMarcas", [](QWidget*) {});
    QWidget ventana;
    QMenuBar barra(&ventana);
    QStringList ejecutados;
    // The callbacks tell in turn whether a destination exists, whether an item is allowed, and
    // what to do when it is chosen. The second is left empty, and Marcas1 still comes out enabled,
    // so having no rights check denies nothing.
    ConstruyeMenuPrincipal(&barra, {[](const QString& d) { return FabricaVentanas::Existe(d) || d == "#Informacion"; },
                                    {},
                                    [&](const QString& d) { ejecutados << d; }});
    // The registry is shared by the whole process, so the name is taken out again. Marcas1 is
    // still expected to be enabled below, because no menu is shown or refreshed after this point.
    FabricaVentanas::Quita("TFMarcas");

    struct Caso {
        const char* nombre;
        const char* caption;
        bool activo;
        bool visible;
    };
    // An unknown destination disables an item but leaves it visible, except CrearTarifaProveedor1,
    // which is hidden too. FormatosElectronicos1 is enabled because it heads a submenu. The two
    // AlbaranesRecepcion items share a caption and differ only by the number in their name.
    const Caso casos[] = {
        {"Auxiliares1", "&Auxiliares", true, true},
        {"Clientes1", "Clientes", false, true},
        {"Marcas1", "Marcas", true, true},
        {"AveriasStandard1", "Averías Standard", false, true},
        {"AlbaranesRecepcion1", "Albaranes Recepción", false, true},
        {"AlbaranesRecepcion2", "Albaranes Recepción", false, true},
        {"CrearTarifaProveedor1", "Crear Tarifa Proveedor", false, false},
        {"EstablecerMaestroCliente1", "Establecer Ordenador Principal", false, true},
        {"FormatosElectronicos1", "Formatos Electrónicos", true, true},
        {"PresupuestoReparacion1", "Presupuesto Reparación", false, true},
        {"SeleccionarEstilo1", "Seleccionar Estilo", false, true},
        {"Informacion1", "Información", true, true},
        {"VerificarContadores1", "Verificar Contadores", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QAction* a = accion(ventana, c.nombre);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->isEnabled(), c.activo);
        // This is the action's own visible property, so it can be checked without showing the
        // window.
        EXPECT_EQ(a->isVisible(), c.visible);
    }
    // Names must be unique, since a lookup by name returns a single action. Actions without a name
    // are passed over.
    QSet<QString> nombres;
    for (QAction* a : ventana.findChildren<QAction*>()) {
        if (a->objectName().isEmpty()) continue;
        EXPECT_FALSE(nombres.contains(a->objectName())) << a->objectName().toStdString();
        nombres.insert(a->objectName());
    }
    // A disabled action ignores trigger, so this also needs the item enabled. The callback
    // receives the destination, TFMarcas, and not the item name, Marcas1.
    accion(ventana, "Marcas1")->trigger();
    accion(ventana, "Informacion1")->trigger();
    EXPECT_EQ(ejecutados, (QStringList{"TFMarcas", "#Informacion"}));
}

// An item follows what is registered when its menu is shown: a window an
// area registers after the menu was built, one that goes, one the rights
// deny; submenus too.
TEST(MenuPrincipal, LosItemsSiguenLoRegistradoAlMostrarseSuMenu) {
    QWidget ventana;
    QMenuBar barra(&ventana);
    // Written in lower case while the item is Proveedores1; the callback below compares without
    // regard to case. It holds the list by reference, so clearing the list later changes its
    // answers.
    QStringList denegados = {"proveedores1"};
    ConstruyeMenuPrincipal(&barra, {[](const QString& d) { return FabricaVentanas::Existe(d); },
                                    [&](const QString& n) { return !denegados.contains(n, Qt::CaseInsensitive); },
                                    {}});
    QMenu* auxiliares = barra.findChild<QMenu*>("Auxiliares1");
    QMenu* electronicos = accion(ventana, "FormatosElectronicos1")->menu();
    ASSERT_TRUE(auxiliares && electronicos);
    QAction* clientes = accion(ventana, "Clientes1");
    QAction* proveedores = accion(ventana, "Proveedores1");
    QAction* factura = accion(ventana, "FacturaReparacion1");
    EXPECT_FALSE(clientes->isEnabled());

    for (const char* c : {"TFClientes", "TFProveedores", "#FormatoElectronico"})
        FabricaVentanas::Registra(c, [](QWidget*) {});
    EXPECT_FALSE(clientes->isEnabled()) << "not before the menu is shown";
    abre(auxiliares);
    EXPECT_TRUE(clientes->isEnabled());
    EXPECT_FALSE(proveedores->isEnabled()) << "denied";
    EXPECT_FALSE(factura->isEnabled()) << "its own menu was not shown";
    abre(electronicos);
    EXPECT_TRUE(factura->isEnabled());

    // One window goes and one denial is lifted, and ActualizaMenuPrincipal must bring both into
    // the items without any menu being shown.
    FabricaVentanas::Quita("TFClientes");
    denegados.clear();
    ActualizaMenuPrincipal(&barra);
    EXPECT_FALSE(clientes->isEnabled());
    EXPECT_TRUE(proveedores->isEnabled());
    for (const char* c : {"TFProveedores", "#FormatoElectronico"}) FabricaVentanas::Quita(c);
}

// An opener that throws makes Abre show the text of the exception and return false. A name that
// was never registered returns false as well, and only one message is scripted for the two calls.
TEST(FabricaVentanas, UnErrorAlAbrirLlegaAlUsuario) {
    test::ScriptedMessages respuestas;
    respuestas.expect(ui::MessageKind::Error, "No se pudo abrir", ui::Result::Ok);
    FabricaVentanas::Registra("TFFalla", [](QWidget*) { throw std::runtime_error("No se pudo abrir"); });
    EXPECT_FALSE(FabricaVentanas::Abre("TFFalla", nullptr));
    EXPECT_FALSE(FabricaVentanas::Abre("TFNoExiste", nullptr));
    FabricaVentanas::Quita("TFFalla");
    EXPECT_EQ(respuestas.pending(), 0);
}

// The windows kept for the run are made in the order registered, owned by
// the main window; one that fails is reported and the rest still made.
TEST(FabricaVentanas, VentanasPermanentesDelPrograma) {
    test::ScriptedMessages respuestas;
    respuestas.expect(ui::MessageKind::Error, "Sin modelos", ui::Result::Ok);
    QStringList hechas;
    // Builds an opener that notes its name and makes a dialog owned by the main window. nombre is
    // captured by value because it is a parameter of crea and is gone when the opener runs.
    auto crea = [&](const char* nombre) {
        return [&hechas, nombre](QWidget* principal) -> QWidget* {
            hechas << nombre;
            auto* d = new QDialog(principal);
            d->setObjectName(nombre);
            return d;
        };
    };
    FabricaVentanas::RegistraPermanente("TFBuscaDirEnvio", crea("TFBuscaDirEnvio"));
    FabricaVentanas::RegistraPermanente("TVLocArt", [&](QWidget*) -> QWidget* {
        // Noted before throwing, so the list shows that the attempt was made and in which
        // position.
        hechas << "TVLocArt";
        throw std::runtime_error("Sin modelos");
    });
    FabricaVentanas::RegistraPermanente("TFListadoAlbaranesPedido", crea("TFListadoAlbaranesPedido"));
    auto principal = std::make_unique<QWidget>();
    FabricaVentanas::CreaPermanentes(principal.get());
    EXPECT_EQ(hechas, (QStringList{"TFBuscaDirEnvio", "TVLocArt", "TFListadoAlbaranesPedido"}));
    EXPECT_EQ(respuestas.pending(), 0);
    QWidget* busca = FabricaVentanas::Permanente("TFBuscaDirEnvio");
    ASSERT_TRUE(busca);
    EXPECT_EQ(busca->parentWidget(), principal.get());
    // A window whose opener failed and one never registered both give null.
    EXPECT_FALSE(FabricaVentanas::Permanente("TVLocArt"));
    EXPECT_FALSE(FabricaVentanas::Permanente("TFNoRegistrada"));

    // Made once: a second call makes only what is missing.
    hechas.clear();
    // The failed window still counts as missing, so it is tried again and its error needs a second
    // scripted answer.
    respuestas.expect(ui::MessageKind::Error, "Sin modelos", ui::Result::Ok);
    FabricaVentanas::CreaPermanentes(principal.get());
    EXPECT_EQ(hechas, QStringList{"TVLocArt"});
    // Deleting the main window deletes its child dialogs, and the registry must then answer null
    // and not a pointer to a deleted window.
    principal.reset();
    EXPECT_FALSE(FabricaVentanas::Permanente("TFBuscaDirEnvio")) << "gone with its owner";
    // Removes the registrations too, because their openers refer to hechas, which ends with this
    // test.
    FabricaVentanas::QuitaPermanentes();
}

}  // namespace
