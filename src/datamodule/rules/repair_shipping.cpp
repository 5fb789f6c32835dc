// Repair shipping and reception notes: repairs sent to an outside service
// and back. While a repair is away the service is its technician (the
// shipping line's family, rules/line_members.cpp); a reception moves its
// process on through the repair order's own rules, so its alerts, logs and
// notices run as for a change made in the main window.

#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"

#include <QDate>

#include <memory>

namespace {

using E = db::DatasetEvent;

bool existeReparacion(db::Connection& c, const db::Value& numero) {
    return !numero.isNull() && dm::hayFila(c, "SELECT 1 FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}});
}

// The process a received repair goes on to: quoted ones await acceptance,
// repaired ones are to invoice.
int procesoTrasRecepcion(int proceso) {
    if (proceso == 2) return 3;
    if (proceso == 4) return 6;
    return proceso;
}

// The order's own dataset on order `numero` for one change through its
// rules, then back on what it showed. Answers false when there is no such order.
bool enReparacion(TDM& dm, int numero, const std::function<void(db::Dataset&)>& cambio) {
    db::TableDataset& R = *dm.TReparaciones;
    if (R.isActive()) R.applyMasterChange();
    if (R.isActive() && !R.isEmpty() && R["NUMERO"].asInt() == numero) {
        if (!R.isEditing()) R.edit();
        cambio(R);
        R.post();
        return true;
    }
    if (R.isEditing()) R.post();
    const bool activo = R.isActive();
    db::DataSource* maestro = R.master();
    const QString camposMaestro = R.masterFields().join(';'), camposDetalle = R.detailFields().join(';');
    const QString filtro = R.filter();
    struct Vuelta {
        db::TableDataset& R;
        bool activo;
        db::DataSource* maestro;
        QString camposMaestro, camposDetalle, filtro;
        ~Vuelta() {
            try {
                if (R.isActive()) R.close();
                R.setFilter(filtro);
                R.setMaster(maestro, camposMaestro, camposDetalle);
                if (activo) R.open();
            } catch (...) {
                // The list shows the order again when it is next read.
            }
        }
    } vuelta{R, activo, maestro, camposMaestro, camposDetalle, filtro};
    if (R.isActive()) R.close();
    R.setMaster(nullptr, {});
    R.setFilter("NUMERO = :NUMERO", {{"NUMERO", numero}});
    R.open();
    if (R.isEmpty()) return false;
    R.edit();
    cambio(R);
    R.post();
    return true;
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
        numeraCabecera(A, "ALBARAN ENVIO", QString::fromUtf8("No puedo obtener Número de Albarán de Envío"), false);
    });
    dm::BorraConLineas(modulo, *TAlbEnvio, *TLinAlbEnvio, {}, {});
    if (dm::FamiliaLineas* f = modulo.FamiliaLineas(*TLinAlbEnvio)) {
        auto antes = f->antesDeGuardar;
        // A repair shipped: one entry in its incident log, in the line's change.
        f->antesDeGuardar = [this, antes](TDM& d, db::Dataset& L) {
            if (antes) antes(d, L);
            if (L.state() != db::DatasetState::Insert || !existeReparacion(DatabaseMAESTROS, L["RESGUARDO"].value()))
                return;
            d.Reparaciones().GuardaIncidencia(
                int(L["RESGUARDO"].asInt()), "PA", "ENVIO REPARACION", ParametrosUsuario.Usuario,
                QString::fromUtf8("Envío Reparación en Albarán %1").arg(L["NUMERO"].asInt()));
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
        numeraCabecera(A, "ALB RECEPCION", QString::fromUtf8("No puedo obtener Número de Albarán de Recepción"), false);
    });
    dm::BorraConLineas(modulo, *TAlbRecepcion, *TLinAlbRecepcion, {}, {});

    // A reception line, its incident and the repair's new process and texts: one change.
    auto cambio = std::make_shared<dm::CambioPendiente>(modulo);
    auto aviso = std::make_shared<std::pair<int, int>>(0, 0);  // order and process to give notice of
    TLinAlbRecepcion->addHandler(E::BeforePost, [this, cambio](db::Dataset& L) {
        dm::CambioDocumento& c = cambio->inicia();
        c.toca(L, dm::CambioDocumento::Edicion::Conserva);
        if (L.state() != db::DatasetState::Insert) return;
        cambio->ejecuta([&] {
            if (!existeReparacion(DatabaseMAESTROS, L["RESGUARDO"].value())) return;
            modulo.Reparaciones().GuardaIncidencia(
                int(L["RESGUARDO"].asInt()), "PA", "ENVIO REPARACION", ParametrosUsuario.Usuario,
                QString::fromUtf8("Recepción Reparación en Albarán %1").arg(L["NUMERO"].asInt()));
        });
    });
    TLinAlbRecepcion->addHandler(E::AfterPost, [this, cambio, aviso](db::Dataset& L) {
        *aviso = {0, 0};
        cambio->ejecuta([&] {
            const db::Value numero = L["RESGUARDO"].value();
            if (!existeReparacion(DatabaseMAESTROS, numero)) return;
            int antes = 0, despues = 0;
            enReparacion(modulo, int(numero.asInt()), [&](db::Dataset& R) {
                antes = int(R["PROCESO"].asInt());
                R["PROCESO"].setAsInt(procesoTrasRecepcion(antes));
                R["AVERIA"].setValue(R["AVERIA"].convert(L["AVERIA"].value()));
                R["REPARACION"].setValue(R["REPARACION"].convert(L["REPARACION"].value()));
            });
            // The order's rules may have kept the process (a critical alert).
            despues = int(db::Query::scalar(DatabaseMAESTROS, "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N",
                                            {{"N", numero}})
                              .asInt());
            if (despues == antes) return;
            // To invoice: the parts it used leave the serial register, as in the main window.
            if (despues == 6) {
                DatabaseMAESTROS.execute(
                    "DELETE FROM ARTICULOS_SERIES S WHERE EXISTS (SELECT 1 FROM LINEAS_REPARACION L "
                    "WHERE L.NUMERO = :N AND L.CODIGO_RECAMBIO = S.CODIGO_ARTICULO AND L.NSERIE = S.SERIE)",
                    {{"N", numero}});
                if (TArtSeries->isActive() && !TArtSeries->isEditing()) TArtSeries->refresh();
            }
            *aviso = {int(numero.asInt()), despues};
        });
        cambio->confirma();
        if (aviso->first != 0 && AvisosProceso) AvisosProceso(aviso->first, aviso->second);
    });
    TLinAlbRecepcion->addHandler(E::PostError, [cambio](db::Dataset&) { cambio->anula(); });
}
