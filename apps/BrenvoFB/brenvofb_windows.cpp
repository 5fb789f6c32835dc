#include "core/startup/version.h"
#include "core/utils/wiring.h"
#include "platform/ui/styles.h"
#include "brenvofb_windows.h"

#include "admin/registration.h"
#include "articles/registration.h"
#include "customers/registration.h"
#include "finance/registration.h"
#include "invoicing/registration.h"
#include "listings/registration.h"
#include "notify/windows/registration.h"
#include "purchasing/registration.h"
#include "sales/registration.h"
#include "selection/registration.h"
#include "stock/registration.h"
#include "suppliers/registration.h"
#include "workshop/tsat.h"
#include "workshop/web/web_help.h"
#include "core/registry/window_factory.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/translation.h"
#include "workshop/windows/registration.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

#include <algorithm>

void RegistraVentanasBrenvoFB() {
    workshop::RegistraVentanas();
    workshop::InstalaNavegadorWeb();
    notify::RegistraVentanas();
    sales::RegistraVentanas();
    purchasing::RegistraVentanas();
    listings::RegistraVentanas();
    admin::RegistraVentanas();
    customers::RegistraVentanas();
    articles::RegistraVentanas();
    invoicing::RegistraVentanas();
    finance::RegistraVentanas();
    suppliers::RegistraVentanas();
    stock::RegistraVentanas();
    seleccion::RegistraVentanas();
}

void PreparaProgramaBrenvoFB() {
    QApplication::setApplicationVersion(kVersionPrograma);
    QApplication::setApplicationDisplayName(kNombreProducto);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    try {
        ui::styles::apply("Lavender Classico");
    } catch (const std::exception&) {
    }
    utils::conectaParametros();
    // Each area's windows; a menu asks for them each time it is shown.
    RegistraVentanasBrenvoFB();
}

std::unique_ptr<TSAT> ArrancaBrenvoFB(int& salida) {
    ui::installSpanishTranslation();
    // SIGTERM and SIGINT end the start-up at once, and later close the main
    // window so that its close path runs.
    db::startClient();
    os::exitOnTermination();
    PreparaProgramaBrenvoFB();

    // Creating the main window is the start-up; a stop or an error ends the
    // program there, its message already shown.
    auto sat = std::make_unique<TSAT>();
    switch (sat->FormCreate()) {
    case ResultadoArranque::Completo: break;
    case ResultadoArranque::Parado: salida = 0; return nullptr;
    default: salida = 1; return nullptr;
    }

    // The windows that live for the whole run.
    registry::FabricaVentanas::CreaPermanentes(sat.get());

    // The window opens whole on its screen: a remembered or default place
    // may lie partly past the screen's edge (a smaller screen, no window manager).
    if (const QScreen* pantalla = sat->screen()) {
        const QRect area = pantalla->availableGeometry();
        QRect g(sat->geometry().topLeft(), sat->geometry().size().boundedTo(area.size()));
        g.moveLeft(std::clamp(g.left(), area.left(), area.right() - g.width() + 1));
        g.moveTop(std::clamp(g.top(), area.top(), area.bottom() - g.height() + 1));
        if (g != sat->geometry()) sat->setGeometry(g);
    }
    sat->show();
    salida = 0;
    return sat;
}
