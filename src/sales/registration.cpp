#include "sales/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "sales/delivery_address_search.h"
#include "sales/order_delivery_notes.h"

namespace sales {

void RegistraVentanas() {
    registry::RegistraPermanente("TFBuscaDirEnvio", FBuscaDirEnvio);
    registry::RegistraPermanente("TFListadoAlbaranesPedido", FListadoAlbaranesPedido);
    registry::entradas().TFBuscaDirEnvio.Busca = [](const QString& nombre, QString& codigo, QString& agencia) {
        if (!FBuscaDirEnvio) return 2;
        const int r = FBuscaDirEnvio->Busca(nombre);
        codigo = FBuscaDirEnvio->Codigo;
        agencia = FBuscaDirEnvio->Agencia;
        return r;
    };
}

}  // namespace sales
