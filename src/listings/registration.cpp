/*
 * Connects the windows with the registry, by class name and through the entries for pickers and
 * lookups. The lambdas here build their window only when called and test DM at that moment, so
 * they can be registered before there is a data module.
 */
#include "listings/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "listings/catalogue.h"
#include "listings/conditions.h"
#include "listings/format_manager.h"
#include "listings/master_table.h"
#include "listings/shops.h"

namespace listings {

namespace {

using registry::FabricaVentanas;

// A picker of `clase` shown until the user closes it.
std::function<int(QWidget*, registry::Entradas::Anade)> selector(const QString& clase, bool presupuesto) {
    // Both values are captured by copy, because the lambda is stored and runs after selector() has
    // returned.
    return [clase, presupuesto](QWidget* propietario, registry::Entradas::Anade anade) {
        // 0 equals QDialog::Rejected, so a missing data module looks like a cancelled window.
        if (!DM) return 0;
        TFTablaMaestra v(*DM, Miembro(clase), propietario);
        return presupuesto ? v.SeleccionaPresupuesto(std::move(anade)) : v.Selecciona(std::move(anade));
    };
}

}  // namespace

void RegistraVentanas() {
    for (const MiembroMaestro& m : Miembros()) {
        FabricaVentanas::Registra(m.clase, [clase = m.clase](QWidget* propietario) {
            if (DM) AbreMaestro(*DM, clase, propietario);
        });
    }
    registry::RegistraModal<TFConfiguracionFormatos>("TFConfiguracionFormatos");
    registry::Entradas& e = registry::entradas();
    e.TFTrabajosStandard.Selecciona = selector("TFTrabajosStandard", false);
    e.TFTrabajosStandard.SeleccionaPresupuesto = selector("TFTrabajosStandard", true);
    e.TFTiposAveria.Selecciona = selector("TFTiposAveria", false);
    e.TFTiposSituacion.Selecciona = selector("TFTiposSituacion", false);
    // The choice is read after exec() and copied out before the window goes; without a data module
    // it is an empty string.
    e.TFCondiciones.Seleccionada = [](QWidget* propietario) {
        if (!DM) return QString();
        TFCondiciones v(*DM, propietario);
        v.exec();
        return v.Seleccionada;
    };
    // nombre goes in as the shop to look for and comes back as the name at closing; without a data
    // module it stays unchanged.
    e.TFTiendas.AltaCliente = [](QWidget* propietario, QString& nombre) {
        if (!DM) return 0;
        TFTiendas v(*DM, propietario);
        return v.AltaCliente(nombre);
    };
    e.TFDocumentos.BuscaFichaModelo = [](QWidget* propietario, const QString& modelo) {
        if (!DM) return 0;
        TFDocumentos v(*DM, propietario);
        return v.BuscaFichaModelo(modelo);
    };
}

}  // namespace listings
