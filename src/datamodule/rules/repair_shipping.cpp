// Repair shipping and reception notes: repairs sent to an outside service
// and back. While a repair is away the service is its technician (the
// shipping line's family, rules/line_members.cpp); a reception moves its
// process on and brings its texts. Both write the order's row directly:
// the order's own save rules do not run, so no alert can hold a repair
// that came back.

#include "datamodule/areas/purchasing.h"
#include "core/utils/processes.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "platform/db/query.h"

#include <memory>

namespace {

using E = db::DatasetEvent;

bool existeReparacion(db::Connection& c, const db::Value& numero) {
    return !numero.isNull() && dm::hayFila(c, "SELECT 1 FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}});
}

// The main window's order reads again what a note wrote into it.
void releeReparacion(TDM& dm, const db::Value& numero) {
    db::Dataset& R = *dm.TReparaciones;
    if (R.isActive() && !R.isEditing() && !R.isEmpty() && R["NUMERO"].value().asInt() == numero.asInt())
        R.refreshRecord();
}

}  // namespace

void dm::AreaCompras::InstalaReglasEnvios() {
    // ---- shipping notes ----
    TAlbEnvio->addHandler(E::AfterInsert, [this](db::Dataset& A) {
        numeraCabecera(A, "ALBARAN ENVIO", QStringLiteral("No puedo obtener Número de Albarán de Envío"), false);
    });
    dm::BorraConLineas(modulo, *TAlbEnvio, *TLinAlbEnvio, {}, {});
    if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*TLinAlbEnvio)) {
        auto antes = f->antesDeGuardar;
        // A repair shipped: one entry in its incident log, in the line's change.
        f->antesDeGuardar = [this, antes](TDM& d, db::Dataset& L) {
            if (antes) antes(d, L);
            if (L.state() != db::DatasetState::Insert || !existeReparacion(DatabaseMAESTROS, L["RESGUARDO"].value()))
                return;
            d.Reparaciones().GuardaIncidencia(
                int(L["RESGUARDO"].asInt()), "PA", "ENVIO REPARACION", ParametrosUsuario.Usuario,
                QStringLiteral("Envío Reparación en Albarán %1").arg(L["NUMERO"].asInt()));
        };
        auto confirmado = f->trasConfirmar;
        f->trasConfirmar = [this, confirmado](dm::Linea& l) {
            if (confirmado) confirmado(l);
            releeReparacion(modulo, l.valor("RESGUARDO"));
        };
    }
    auto releeTrasBorrar = std::make_shared<db::Value>();
    TLinAlbEnvio->addHandler(E::BeforeDelete,
                             [releeTrasBorrar](db::Dataset& L) { *releeTrasBorrar = L["RESGUARDO"].value(); });
    TLinAlbEnvio->addHandler(E::AfterDelete,
                             [this, releeTrasBorrar](db::Dataset&) { releeReparacion(modulo, *releeTrasBorrar); });

    // ---- reception notes ----
    TAlbRecepcion->addHandler(E::AfterInsert, [this](db::Dataset& A) {
        numeraCabecera(A, "ALB RECEPCION", QStringLiteral("No puedo obtener Número de Albarán de Recepción"), false);
    });
    dm::BorraConLineas(modulo, *TAlbRecepcion, *TLinAlbRecepcion, {}, {});

    // A reception line, its incident and the repair's new process and texts: one change.
    auto cambio = std::make_shared<dm::CambioPendiente>(modulo);
    TLinAlbRecepcion->addHandler(E::BeforePost, [this, cambio](db::Dataset& L) {
        dm::CambioDocumento& c = cambio->inicia();
        c.toca(L, dm::CambioDocumento::Edicion::Conserva);
        if (L.state() != db::DatasetState::Insert) return;
        cambio->ejecuta([&] {
            if (!existeReparacion(DatabaseMAESTROS, L["RESGUARDO"].value())) return;
            modulo.Reparaciones().GuardaIncidencia(
                int(L["RESGUARDO"].asInt()), "PA", "ENVIO REPARACION", ParametrosUsuario.Usuario,
                QStringLiteral("Recepción Reparación en Albarán %1").arg(L["NUMERO"].asInt()));
        });
    });
    TLinAlbRecepcion->addHandler(E::AfterPost, [this, cambio](db::Dataset& L) {
        const db::Value numero = L["RESGUARDO"].value();
        cambio->ejecuta([&] {
            if (numero.isNull()) return;
            DatabaseMAESTROS.execute(
                // Received back: to quote becomes awaiting acceptance, to repair becomes to invoice.
                QString("UPDATE REPARACIONES SET PROCESO = CASE PROCESO WHEN %1 THEN %2 WHEN %3 THEN %4 ELSE PROCESO "
                        "END, AVERIA = :AVERIA, REPARACION = :REPARACION WHERE NUMERO = :N")
                    .arg(utils::Proceso::Presupuestar)
                    .arg(utils::Proceso::PendienteAceptacion)
                    .arg(utils::Proceso::Reparar)
                    .arg(utils::Proceso::Facturar),
                {{"AVERIA", L["AVERIA"].value()}, {"REPARACION", L["REPARACION"].value()}, {"N", numero}});
        });
        cambio->confirma();
        releeReparacion(modulo, numero);
    });
    TLinAlbRecepcion->addHandler(E::PostError, [cambio](db::Dataset&) { cambio->anula(); });
}
