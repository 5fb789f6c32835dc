// The repair order's quote, customer and warranty amounts, run on the
// current order of TReparaciones through the plain calculations.

#include "datamodule/areas/repairs.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/line_families.h"

#include "common/parameters.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QHash>

#include <memory>

namespace {

dm::calc::Entorno entorno(db::Connection& c, dm::DeLaTransaccion<dm::TTasasLeidas>& leidas, db::Dataset& R,
                          bool garantia) {
    dm::calc::Entorno e;
    e.descuentoALinea = Parametros.DescuentoALinea;
    e.esSATPhilips = EsSATPhilips;
    // Each type is read once per transaction (the customer's and the
    // warranty's sides mostly share theirs, a change's lines all do);
    // outside one, once per calculation.
    auto propias = std::make_shared<dm::TTasasLeidas>();
    dm::TTasasLeidas* tasas = leidas.valores(c);
    if (!tasas) tasas = propias.get();
    // The order's pairs of codes, the customer's (and the warranty's): each
    // pair not known yet is read in one go.
    for (const QString& sufijo : {QString(), QStringLiteral("_GARANTIA")}) {
        if (!garantia && !sufijo.isEmpty()) break;
        const db::Field* fi = R.findField("TIPO_IVA" + sufijo);
        const db::Field* fr = R.findField("TIPO_RE" + sufijo);
        if (!fi || !fr) continue;
        const QString iva = fi->asString(), re = fr->asString();
        if (tasas->iva.contains(iva) && tasas->re.contains(re)) continue;
        const auto [pi, pr] = utils::GetPorcentajesIVAyRE(c, iva, re);
        tasas->iva.insert(iva, pi);
        tasas->re.insert(re, pr);
    }
    auto tasa = [&c, tasas, propias](QHash<QString, double> dm::TTasasLeidas::*tabla,
                                     double (*lee)(db::Connection&, const QString&)) {
        return [&c, tasas, propias, tabla, lee](const QString& tipo) {
            QHash<QString, double>& h = tasas->*tabla;
            auto it = h.constFind(tipo);
            return it != h.constEnd() ? *it : *h.insert(tipo, lee(c, tipo));
        };
    };
    e.porcentajeIVA = tasa(&dm::TTasasLeidas::iva, &utils::GetPorcentajeIVA);
    e.porcentajeRE = tasa(&dm::TTasasLeidas::re, &utils::GetPorcentajeRE);
    return e;
}

}  // namespace

int dm::AreaReparaciones::GetFactorCliente(const QString& Campo) {
    return dm::calc::factorCliente((*TReparaciones)[Campo].asString());
}

int dm::AreaReparaciones::GetFactorGarantia(const QString& Campo) {
    return dm::calc::factorGarantia((*TReparaciones)[Campo].asString());
}

void dm::AreaReparaciones::portesPorPeso() {
    db::Dataset& R = *TReparaciones;
    // Run with every line's totals: the district is read only for an order
    // whose freight goes by it.
    if (!conPortesHalcourier()) return;
    // The district of the shipping address of the order's depositary.
    const QString distrito =
        db::Query::scalar(DatabaseMAESTROS,
                          "SELECT DISTRITO FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :NOMBRE AND CODIGO = :CODIGO",
                          {{"NOMBRE", R["DEPOSITARIO"].value()}, {"CODIGO", R["CODIGO_ENVIO"].value()}})
            .asString();
    PortesHalcourier(distrito, R["PESO"].asDouble(), R["PESO2"].asDouble());
}

void dm::AreaReparaciones::CalculosPresupuesto() {
    db::Dataset& R = *TReparaciones;
    if (R["F_PRESUPUESTO"].isNull()) return;
    if (!R.isEditing()) R.edit();
    portesPorPeso();
    dm::calc::RegistroDataset orden(R);
    dm::calc::presupuesto(orden, entorno(DatabaseMAESTROS, tasas_, R, false));
}

void dm::AreaReparaciones::CalculosReparacion() {
    db::Dataset& R = *TReparaciones;
    if (!R.isEditing()) R.edit();
    portesPorPeso();
    dm::calc::RegistroDataset orden(R);
    dm::calc::reparacion(orden, entorno(DatabaseMAESTROS, tasas_, R, true));
}

// The repair lines and quote lines of an order as line families: a stored
// line's amount is in the order's materials total once, a stock line's
// units are out of the order's warehouse and counted as sold, a reserved
// line's units are reserved; the order's sides follow every change.
void dm::AreaReparaciones::InstalaReglasLineasReparacion() {
    using dm::Linea;
    // The repair order's rules may have registered the two families (with
    // their pre-save steps): their effects and the order's totals fill them.
    auto familia = [this](db::TableDataset* lineas) -> dm::FamiliaLineas& {
        if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*lineas)) return *f;
        dm::FamiliaLineas nueva;
        nueva.lineas = lineas;
        nueva.cabecera = TReparaciones;
        return modulo.LineasStock().RegistraFamiliaLineas(std::move(nueva));
    };
    dm::FamiliaLineas& reparacion = familia(TLineasReparacion);
    reparacion.calculaLinea = true;
    reparacion.cabeceraSinReleer = true;
    reparacion.efectosCabecera = [](Linea& l) {
        if (l.texto("MOSTRAR") != "N") l.sumaCabecera("T_MATERIALES", l.numero("IMPORTE"));
    };
    reparacion.efectos = [cabecera = reparacion.efectosCabecera](Linea& l) {
        const double unidades = l.numero("UNIDADES");
        cabecera(l);
        const QString descontar = l.texto("DESCONTAR");
        // The save's stock read may have moved the sale already.
        const bool movida = l.dm.Reparaciones().ventaYaMovida(l);
        if (descontar == "S" && !movida)
            l.dm.Stock().ActualizaVentaStock(l.deCabecera("ALMACEN").asString().trimmed(), l.articulo(), unidades,
                                             l.numero("IMPORTE"), l.signo);
        // With negative stock allowed nothing is ever reserved.
        if (!Parametros.StockNegativo && descontar == "R")
            l.dm.Stock().ActualizaReservadas(l.articulo(), unidades, 0, l.signo);
    };
    reparacion.totales = [](TDM& d, db::Dataset&) { d.Reparaciones().CalculosReparacion(); };

    dm::FamiliaLineas& presupuesto = familia(TLineasPresupuesto);
    presupuesto.calculaLinea = true;
    presupuesto.cabeceraSinReleer = true;
    presupuesto.efectos = [](Linea& l) {
        if (l.texto("MOSTRAR") != "N") l.sumaCabecera("TP_MATERIALES", l.numero("IMPORTE"));
    };
    presupuesto.totales = [](TDM& d, db::Dataset&) { d.Reparaciones().CalculosPresupuesto(); };
}

void dm::AreaReparaciones::CargaDatosPresupuesto() {
    db::Dataset& R = *TReparaciones;
    db::Dataset& L = *TLineasReparacion;
    db::Dataset& P = *TLineasPresupuesto;
    if (!L.isActive()) L.open();
    if (!P.isActive()) P.open();
    if (ui::Messages::askYes(QStringLiteral("¿Borrar recambios actuales?"))) {
        // One by one, each through its rules: stock and reservations come back.
        while (!L.isEmpty()) {
            L.first();
            L.deleteRecord();
        }
    }
    if (!R.isEditing()) R.edit();
    // The travel is worked out from the order's own conditions on both
    // sides; its fixed price stays the condition's.
    const std::pair<const char*, const char*> copias[] = {
        {"T_MANO_OBRA", "P_MANO_OBRA"},
        {"T_PORTES_ENTRADA", "P_PORTES_ENTRADA"},
        {"T_PORTES_SALIDA", "P_PORTES_SALIDA"},
        {"F_OTROS_GASTOS", "P_OTROS_GASTOS"},
        {"F_HORAS", "P_HORAS"},
        {"F_MINUTOS", "P_MINUTOS"},
        {"REPARACION", "PRESUPUESTO"},
    };
    for (const auto& [destino, origen] : copias) R[destino].assign(R[origen]);
    R["F_REPARACION"].setAsDate(QDate::currentDate());

    for (P.first(); !P.eof(); P.next()) {
        L.append();
        for (db::Field* c : P.fields())
            if (c->isStored() && c->name().compare("ID", Qt::CaseInsensitive) != 0) L.fieldByName(c->name()).assign(*c);
        L.post();
    }
    if (R.isEditing()) R.post();
}
