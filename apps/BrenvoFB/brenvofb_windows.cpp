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
#include "workshop/web/web_help.h"
#include "workshop/windows/registration.h"

#include <QApplication>
#include <QLocale>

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
