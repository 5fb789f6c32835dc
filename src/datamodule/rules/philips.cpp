// The warranty conditions of repairs of the brand the shop services for
// Philips: substitute model, claim category and kind, freight and labour.

#include "datamodule/areas/repairs.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <optional>

namespace {

// The IRIS sections whose repair earns the additional labour.
constexpr const char* kSeccionesAdicionales[] = {"AMX", "APA", "AXN", "CBT", "CLK", "CTR", "DDC", "DVD", "EXC",
                                                 "INC", "INP", "LCD", "LMP", "NIF", "PSU", "SPK", "SYS", "WIR"};

// The first row of a keyed look-up, or nothing.
std::optional<db::Row> fila(db::Connection& c, const QString& sql, const db::Params& p) {
    db::Query q(c, sql);
    q.setParams(p);
    q.execute();
    // No match is reported as nullopt, which callers test before indexing; rows after the first
    // are ignored.
    if (!q.next()) return std::nullopt;
    return q.row();
}

}  // namespace

void dm::AreaReparaciones::CargaCondicionesPhilips() {
    db::Dataset& R = *TReparaciones;
    // The emptiness test comes first because an unset brand parameter would otherwise equal the
    // empty brand of a repair and let it through.
    if (Parametros.MarcaPhillips.isEmpty() || R["MARCA"].asString() != Parametros.MarcaPhillips) return;
    db::Connection& c = DatabaseMAESTROS;
    const QString modelo = R["MODELO"].asString();

    // Only a blank substitute is filled, so one already entered survives. A model without a
    // substitute row gets itself.
    if (vacio(R["MODELO_SUSTUTUCION"])) {
        const auto s = fila(c, "SELECT MODELO2 FROM PHSUSTITUTOS WHERE MODELO = :MODELO", {{"MODELO", modelo}});
        R["MODELO_SUSTUTUCION"].setAsString(s ? (*s)[0].asString() : modelo);
    }

    const bool garantia = R["TIPO_REPARACION"].asString() == "2";
    if (const auto m =
            fila(c, "SELECT CTG, ESP FROM PHCLAIM_MODELS WHERE CLAIM_MODEL = :MODELO", {{"MODELO", modelo}})) {
        R["CTG"].setValue((*m)[0]);
        // A claim kind already present is kept. For a blank one under warranty, "S" gives "R" and
        // anything else gives "E".
        if (Parametros.CangeReparacionAutomatico && vacio(R["KIND_OF_CLAIM"]) && garantia)
            R["KIND_OF_CLAIM"].setAsString((*m)[1].asString() == "S" ? "R" : "E");
    } else {
        ui::Messages::warning(QString("El modelo de Philips %1 no existe.").arg(modelo));
    }
    // Other repairs stop here, with the substitute and category set but no rates.
    if (!garantia) return;

    // Looks up by the CTG assigned above, so it must stay after the model look-up.
    const auto t = fila(c,
                        "SELECT TU, LABOUR_COLLECTION, LABOUR_REPAIR, LABOUR_ADDITIONAL FROM PHTARIFAS_ECS "
                        "WHERE CTG = :CTG",
                        {{"CTG", R["CTG"].value()}});
    if (!t) return;
    // Read after the automatic choice above, so a kind just filled in already counts for the
    // rates.
    const QString tipo = R["KIND_OF_CLAIM"].asString();
    const QString recogida = R["KIND_OF_CLAIM_CR"].asString();
    R["T_PORTES_ENTRADA"].setValue((*t)[0]);
    // The two labour cases exclude each other: "E" with "C" takes the collection rate, "E" with
    // "R" takes the repair rate, and "E" with a blank second kind leaves the price untouched.
    if (tipo == "E" && recogida == "C") R["C_PRECIO_MANO_OBRA"].setValue((*t)[1]);
    if (tipo == "R" || recogida == "R") R["C_PRECIO_MANO_OBRA"].setValue((*t)[2]);
    if (tipo == "R" && (*t)[3].asDouble() > 0) {
        QStringList secciones;
        for (const char* s : kSeccionesAdicionales) secciones << QString("'%1'").arg(s);
        // Counts lines in the table, not in the dataset on screen.
        const qint64 lineas =
            db::Query::scalar(
                c,
                QString("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE NUMERO = :NUMERO AND IRIS_SECCION IN (%1)")
                    .arg(secciones.join(", ")),
                {{"NUMERO", R["NUMERO"].value()}})
                .asInt();
        // The amount is granted once however many lines qualify: one line or five give the same
        // value.
        if (lineas > 0) R["ADDITIONAL_LABOUR"].setValue((*t)[3]);
    }
}
