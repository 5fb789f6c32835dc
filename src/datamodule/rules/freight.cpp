// The courier's outgoing freight of a warranty repair, from the weight bands
// of the rate table TARIFAPORTESHC.

#include "datamodule/areas/repairs.h"

#include "common/parameters.h"
#include "platform/db/query.h"

namespace {

// The smallest rate of the bands heavier than the parcel; 0 for no parcel or
// one above every band. Balearic postal codes begin with 07.
double tarifaHalcourier(db::Connection& c, const QString& distrito, double peso) {
    if (peso == 0) return 0;
    const QString sql = distrito.startsWith("07") ? "SELECT MIN(BALEARES) FROM TARIFAPORTESHC WHERE PESO > :PESO"
                                                  : "SELECT MIN(PENINSULA) FROM TARIFAPORTESHC WHERE PESO > :PESO";
    return db::Query::scalar(c, sql, {{"PESO", peso}}).asDouble();
}

}  // namespace

bool dm::AreaReparaciones::conPortesHalcourier() {
    db::Dataset& R = *TReparaciones;
    // A shop without the courier's name set has no courier orders.
    if (!EsSATPhilips || Parametros.Halcourier.isEmpty()) return false;
    return R["AGENCIA"].asString() == Parametros.Halcourier && R["TIPO_REPARACION"].asString() == "2";
}

void dm::AreaReparaciones::PortesHalcourier(const QString& ADistrito, double APeso, double APeso2) {
    db::Dataset& R = *TReparaciones;
    if (!conPortesHalcourier()) return;
    // The rate table is in use once it holds bands.
    if (db::Query::scalar(DatabaseMAESTROS, "SELECT FIRST 1 1 FROM TARIFAPORTESHC").isNull()) return;
    double portes = tarifaHalcourier(DatabaseMAESTROS, ADistrito, APeso);
    if (!R["ENTREGA_EN_DOMICILIO"].asBool()) portes += tarifaHalcourier(DatabaseMAESTROS, ADistrito, APeso2);
    R["T_PORTES_SALIDA"].setAsMoney(portes);
}
