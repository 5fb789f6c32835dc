// Calculated fields and recalculations of the repair order, the policy
// number carried to the customer card, the repair term of a device type,
// and the IRIS object of the current device.

#include "datamodule/areas/repairs.h"
#include "datamodule/rules/support.h"

#include "core/utils/money.h"
#include "platform/db/query.h"

// Both globals are set by EstableceObjetoIRIS, so they describe the current order only after that
// call has been made for it.
QString vObjetoIRIS;
bool EsPhilipsTV = false;

void dm::AreaReparaciones::TReparacionesCalcFields(db::Dataset& R) {
    db::Field& total = R["calTotalDesplazamientos"];
    if (R["A_DOMICILIO"].asString() != "S") {
        total.setAsMoney(0.0);
        return;
    }
    // Every trip there and back; the free kilometres come off without a floor.
    const double viajes = R["NUM_VIAJES"].asDouble();
    // The free kilometres come off the one-way distance, so each leg of each trip gets them. With
    // 1 trip, 20 km, 5 free, 0.30 per km and a fixed 10.00, the total is 1 * 2 * 0.30 * 15 + 10 =
    // 19.00.
    const double km = R["DISTANCIA"].asDouble() - R["C_KMGRATIS"].asDouble();
    total.setAsMoney(
        utils::Redondea(viajes * 2 * R["C_PRECIOKM"].asDouble() * km + R["C_PRECIO_DESPLAZAMIENTOS"].asDouble()));
}

namespace {

// The shown lines' amounts summed into `campo` of the order, which goes into edit.
bool sumaMateriales(db::Dataset& orden, db::Dataset& lineas, const QString& campo) {
    // An order that reports itself empty still passes while it is in edit. On false nothing has
    // been touched, and the callers skip their external calculation.
    if (!orden.isActive() || (orden.isEmpty() && !orden.isEditing())) return false;
    if (!orden.isEditing()) orden.edit();
    dm::Abierto abierto(lineas);
    db::Field& total = orden[campo];
    // The field itself is the running total. If no line is shown it stays cleared instead of
    // becoming 0.00.
    total.clear();
    // The walk moves the cursor of the lines, so their place is kept here and restored after the
    // sum.
    const db::Bookmark donde = lineas.bookmark();
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        if (lineas["MOSTRAR"].asString() == "N") continue;
        total.setAsMoney(utils::Redondea(total.asDouble() + lineas["IMPORTE"].asDouble()));
    }
    if (donde.isValid()) lineas.gotoBookmark(donde);
    return true;
}

}  // namespace

void dm::AreaReparaciones::RecalculaPresupuestoReparacion() {
    // The external calculation starts from the materials total, so it runs after the sum and only
    // if the sum was made.
    if (sumaMateriales(*TReparaciones, *TLineasPresupuesto, "TP_MATERIALES")) ReglasExternas.CalculosPresupuesto();
}

void dm::AreaReparaciones::RecalculaFacturasReparacion() {
    if (sumaMateriales(*TReparaciones, *TLineasReparacion, "T_MATERIALES")) ReglasExternas.CalculosReparacion();
}

void dm::AreaReparaciones::dsTReparacionesDataChange(db::Field* Field) {
    if (Field && Field->name().compare(QLatin1String("NUMERO_POLIZA"), Qt::CaseInsensitive) == 0) CambioPoliza = true;
}

void dm::AreaReparaciones::GuardaPolizaCliente(const QString& Nombre, const QString& NumeroPoliza) {
    // An empty policy number is stored as NULL, which clears the one on the card. The card is
    // found by the customer's name.
    DatabaseMAESTROS.execute(
        "UPDATE CLIENTES SET NUMERO_POLIZA = :POLIZA WHERE NOMBRE = :NOMBRE",
        {{"POLIZA", NumeroPoliza.isEmpty() ? db::Value() : db::Value(NumeroPoliza)}, {"NOMBRE", Nombre}});
}

int dm::AreaReparaciones::GetPlazoTipoAparato(const QString& ATipoAparato) {
    return int(db::Query::scalar(DatabaseMAESTROS, "SELECT PLAZO FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = :TIPO",
                                 {{"TIPO", ATipoAparato}})
                   .asInt());
}

void dm::AreaReparaciones::QRepAfterOpen(db::Dataset&) {
    if (db::Field* f = QRep->findField("F_PREVISTA")) f->setVisible(false);
}

void dm::AreaReparaciones::EstableceObjetoIRIS() {
    db::Dataset& R = *TReparaciones;
    {
        dm::Abierto areas(*qAreasNegocio);
        // The business area has to follow the current order before it is read, or the code tested
        // below could belong to another record.
        qAreasNegocio->applyMasterChange();
        EsPhilipsTV = !qAreasNegocio->isEmpty() && (*qAreasNegocio)["CODIGO_AREA_NEGOCIO"].asString() == "6918";
    }
    // The television area is tested first, so it decides the object even when the order has a CTG
    // value.
    if (EsPhilipsTV) {
        vObjetoIRIS = "PhilipsTV";
    } else if (!dm::vacio(R["CTG"])) {
        db::Query q(DatabaseMAESTROS,
                    "SELECT I.IRIS FROM PHCLAIM_MODELS C JOIN PHMAG_IRIS I ON I.MAG = C.MAC "
                    "WHERE C.CLAIM_MODEL = :MODELO");
        q.setParam("MODELO", R["MODELO"].value());
        q.execute();
        if (q.next()) vObjetoIRIS = "Philips_" + q.value(0).asString();
    } else {
        vObjetoIRIS = "STANDARD";
    }
}
