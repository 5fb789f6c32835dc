// The repair order's quote, customer and warranty amounts, run on the
// current order of TReparaciones through the plain calculations.

#include "datamodule/dm.h"
#include "datamodule/rules/line_calcs.h"

#include "common/parametros.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"

namespace {

dm::calc::Entorno entorno(db::Connection& c) {
    dm::calc::Entorno e;
    e.descuentoALinea = Parametros.DescuentoALinea;
    e.esSATPhilips = EsSATPhilips;
    e.porcentajeIVA = [&c](const QString& t) { return utils::GetPorcentajeIVA(c, t); };
    e.porcentajeRE = [&c](const QString& t) { return utils::GetPorcentajeRE(c, t); };
    return e;
}

}  // namespace

int TDM::GetFactorCliente(const QString& Campo) { return dm::calc::factorCliente((*TReparaciones)[Campo].asString()); }

int TDM::GetFactorGarantia(const QString& Campo) { return dm::calc::factorGarantia((*TReparaciones)[Campo].asString()); }

void TDM::portesPorPeso() {
    db::Dataset& R = *TReparaciones;
    // The district of the shipping address of the order's depositary.
    const QString distrito =
        db::Query::scalar(DatabaseMAESTROS,
                          "SELECT DISTRITO FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :NOMBRE AND CODIGO = :CODIGO",
                          {{"NOMBRE", R["DEPOSITARIO"].value()}, {"CODIGO", R["CODIGO_ENVIO"].value()}})
            .asString();
    PortesHalcourier(distrito, R["PESO"].asDouble(), R["PESO2"].asDouble());
}

void TDM::CalculosPresupuesto() {
    db::Dataset& R = *TReparaciones;
    if (R["F_PRESUPUESTO"].isNull()) return;
    if (!R.isEditing()) R.edit();
    portesPorPeso();
    dm::calc::RegistroDataset orden(R);
    dm::calc::presupuesto(orden, entorno(DatabaseMAESTROS));
}

void TDM::CalculosReparacion() {
    db::Dataset& R = *TReparaciones;
    if (!R.isEditing()) R.edit();
    portesPorPeso();
    dm::calc::RegistroDataset orden(R);
    dm::calc::reparacion(orden, entorno(DatabaseMAESTROS));
}
