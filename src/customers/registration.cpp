#include "customers/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "customers/customer_card.h"
#include "datamodule/dm.h"

namespace customers {

void RegistraVentanas() {
    using registry::FabricaVentanas;
    FabricaVentanas::Registra("TFClientes", [](QWidget* propietario) {
        if (!DM) return;
        TFClientes v(*DM, propietario);
        v.exec();
    });
    registry::Entradas& e = registry::entradas();
    e.TFClientes.Muestra = [](QWidget* propietario, const QString& nombre) {
        if (!DM) return 0;
        TFClientes v(*DM, propietario);
        return v.Muestra(nombre);
    };
    e.TFClientes.AltaCliente = [](QWidget* propietario, QString& nombre) {
        if (!DM) return 0;
        TFClientes v(*DM, propietario);
        return v.AltaCliente(nombre);
    };
}

}  // namespace customers
