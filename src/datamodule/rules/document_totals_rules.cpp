// The five documents' totals operations on their header datasets, the
// reconciliation of their instalment rows through the due-date dataset (so
// the rows' own rules, the bills, run), and the line families' totals slots.

#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/document_totals.h"
#include "datamodule/rules/line_families.h"

#include "common/parameters.h"
#include "core/utils/tax.h"

#include <memory>
#include <optional>

namespace {

using dm::calc::ClaseDocumento;

// The header's VAT and equivalence surcharge percentages are read together,
// once, when the totals ask for the first.
// With `guardados`, the pair read for one document is kept for the next
// totals of the same document and types.
dm::calc::EntornoTotales entorno(db::Connection& c, const db::Dataset& cabecera, const QString& documento = {},
                                 dm::AreaVentas::PorcentajesLeidos* guardados = nullptr) {
    dm::calc::EntornoTotales e;
    e.descuentoALinea = Parametros.DescuentoALinea;
    const db::Field* iva = cabecera.findField("TIPO_IVA");
    const db::Field* re = cabecera.findField("TIPO_RE");
    auto leidos = std::make_shared<std::optional<std::pair<double, double>>>();
    auto ambos = [&c, &cabecera, iva, re, leidos, documento, guardados]() -> std::pair<double, double> {
        if (*leidos) return **leidos;
        const QString de = documento.isEmpty() ? QString() : dm::AreaVentas::PorcentajesLeidos::clave(cabecera);
        if (guardados && !documento.isEmpty() && guardados->de == de) {
            *leidos = std::make_pair(guardados->iva, guardados->re);
        } else {
            *leidos = utils::GetPorcentajesIVAyRE(c, iva->asString(), re->asString());
            if (guardados && !documento.isEmpty()) *guardados = {de, (*leidos)->first, (*leidos)->second};
        }
        return **leidos;
    };
    e.porcentajeIVA = [&c, iva, re, ambos](const QString& t) {
        return iva && re && t == iva->asString() ? ambos().first : utils::GetPorcentajeIVA(c, t);
    };
    e.porcentajeRE = [&c, iva, re, ambos](const QString& t) {
        return iva && re && t == re->asString() ? ambos().second : utils::GetPorcentajeRE(c, t);
    };
    e.porcentajeIRPF = [&c](const QString& t) { return utils::GetPorcentajeIRPF(c, t); };
    return e;
}

// The invoice the percentages read are kept for.
QString documentoDe(const db::Dataset& cabecera) {
    return cabecera.fieldByName("SERIE_FACTURA").asString() + QChar(0x1f) + cabecera.fieldByName("FACTURA").asString();
}

// How a kind of document keys its instalment rows: the row's columns and
// the header's columns they take.
struct ClaveVencimientos {
    QString campoNumero;                    // NEFECTO or NVEN
    QList<QPair<QString, QString>> claves;  // row column <- header column
    bool conPago;
};

ClaveVencimientos claveDe(ClaseDocumento c) {
    switch (c) {
    case ClaseDocumento::FacturaVentas: return {"NEFECTO", {{"SERIE", "SERIE_FACTURA"}, {"NUMERO", "FACTURA"}}, true};
    case ClaseDocumento::FacturaProveedor: return {"NEFECTO", {{"SERIE", "SERIE"}, {"NUMERO", "NUMERO"}}, true};
    default: return {"NVEN", {{"NUMERO", "NUMERO"}}, false};
    }
}

// The header's totals and its instalments, all in one change with the rows.
// A sales invoice on TFacturas writes its instalments and bills as one
// statement, unless one of them needs its row's rules. With `aguardan`, a
// new invoice on TFacturas whose header is being entered writes none: its
// instalments are handed back, to be written once the header is stored.
// With `familia` gathering a line's block, the invoice's instalments and
// bills go into it, written with the header's guarded update.
void calcula(TDM& dm, db::Dataset& cabecera, db::Dataset* vencimientos, ClaseDocumento clase,
             dm::AreaVentas::PorcentajesLeidos* porcentajes = nullptr,
             std::optional<utils::Vencimientos>* aguardan = nullptr, dm::FamiliaLineas* familia = nullptr) {
    dm::CambioDocumento cambio(dm);
    cambio.toca(cabecera);
    if (!cabecera.isEditing()) cabecera.edit();
    dm::calc::RegistroDataset c(cabecera);
    const bool facturaEnPantalla = clase == ClaseDocumento::FacturaVentas && &cabecera == dm.Ventas().TFacturas &&
                                   vencimientos == dm.Ventas().TFacCliVen;
    // A new invoice's percentages are kept by its number only when it is
    // stored at once (GuardaFacturaNueva); one being typed may change it.
    const QString documento = facturaEnPantalla && (cabecera.state() != db::DatasetState::Insert || aguardan)
                                  ? documentoDe(cabecera)
                                  : QString();
    const utils::Vencimientos v =
        dm::calc::totales(c, clase, entorno(dm.DatabaseMAESTROS, cabecera, documento, porcentajes));
    if (dm::calc::vencimientosEnCabecera(clase) || !vencimientos) {
        if (dm::calc::vencimientosEnCabecera(clase)) dm::calc::ponVencimientosCabecera(c, v);
        cambio.confirma();
        return;
    }

    db::Dataset& ven = *vencimientos;
    cambio.toca(ven);
    if (aguardan && facturaEnPantalla && cabecera.state() == db::DatasetState::Insert) {
        *aguardan = v;
        cambio.confirma();
        return;
    }
    if (facturaEnPantalla && familia && dm.Ventas().VencimientosAlBloque(v.importes, v.fechas, *familia)) {
        cambio.confirma();
        return;
    }
    if (facturaEnPantalla && dm.Ventas().VencimientosEnBloque(v.importes, v.fechas)) {
        cambio.confirma();
        return;
    }
    const bool estabaAbierto = ven.isActive();
    if (!estabaAbierto) ven.open();
    ven.applyMasterChange();
    const ClaveVencimientos k = claveDe(clase);

    std::array<dm::calc::FilaVencimiento, 5> filas{};
    for (int n = 1; n <= 5; ++n) {
        if (!ven.locate(k.campoNumero, {n})) continue;
        filas[size_t(n - 1)].existe = true;
        if (k.conPago) filas[size_t(n - 1)].pagada = !ven.fieldByName("FECHA_PAGO").isNull();
    }
    const auto plan = dm::calc::planVencimientos(v, filas, dm::calc::plazos(c), k.conPago);
    for (int n = 1; n <= 5; ++n) {
        const size_t i = size_t(n - 1);
        if (plan[i] == dm::calc::AccionVencimiento::Nada) continue;
        const bool existe = ven.locate(k.campoNumero, {n});
        if (plan[i] == dm::calc::AccionVencimiento::Borra) {
            if (existe) ven.deleteRecord();
            continue;
        }
        if (existe) ven.edit();
        else ven.append();
        for (const auto& [columna, deCabecera] : k.claves)
            ven.fieldByName(columna).setValue(cabecera.fieldByName(deCabecera).value());
        ven.fieldByName(k.campoNumero).setAsInt(n);
        ven.fieldByName("IMPORTE").setAsMoney(v.importes[i]);
        ven.fieldByName("VENCIMIENTO").setValue(db::Value(v.fechas[i]));
        ven.post();
    }
    if (!estabaAbierto) ven.close();
    cambio.confirma();
}

}  // namespace

QString dm::AreaVentas::PorcentajesLeidos::clave(const db::Dataset& F) {
    return documentoDe(F) + QChar(0x1f) + F.fieldByName("TIPO_IVA").asString() + QChar(0x1f) +
           F.fieldByName("TIPO_RE").asString();
}

void dm::AreaVentas::CalculosFacturayVencimientos(db::Dataset& TCab, db::Dataset& TVen) {
    // Asked for by name (a recalculation, a condition left): the
    // percentages as stored now, kept for the lines that follow.
    porcentajesFactura_ = {};
    calcula(modulo, TCab, &TVen, ClaseDocumento::FacturaVentas, &porcentajesFactura_);
}

void dm::AreaVentas::GuardaFacturaNueva(const std::pair<double, double>* porcentajes,
                                        const GuardaConVencimientos& guarda) {
    db::Dataset& F = *TFacturas;
    porcentajesFactura_ = {};
    // Keyed as the totals look them up.
    if (porcentajes) porcentajesFactura_ = {PorcentajesLeidos::clave(F), porcentajes->first, porcentajes->second};
    std::optional<utils::Vencimientos> v;
    calcula(modulo, F, TFacCliVen, ClaseDocumento::FacturaVentas, &porcentajesFactura_, &v);
    if (guarda) {
        if (guarda(v ? &v->importes : nullptr, v ? &v->fechas : nullptr) || !v) return;
    } else {
        F.post();
        if (!v) return;
        if (VencimientosEnBloque(v->importes, v->fechas)) return;
    }
    // A row that needs its rules (a due date being typed): written through
    // them, the header saved again with the same totals, its customer's
    // card not offered twice.
    CalculosFacturayVencimientos(F, *TFacCliVen);
    struct Restaura {
        QString& ficha;
        const QString antes;
        ~Restaura() { ficha = antes; }
    } restaura{FichaVista, FichaVista};
    FichaVista = F.fieldByName("NOMBRE").asString();
    F.post();
}

void dm::AreaVentas::CalculosAlbaran(db::Dataset& TCab) {
    calcula(modulo, TCab, nullptr, ClaseDocumento::AlbaranVentas);
}

void dm::AreaVentas::CalculosPresupuestoVentas() {
    calcula(modulo, *TPresupuestos, nullptr, ClaseDocumento::PresupuestoVentas);
}

void dm::AreaCompras::CalculosAlbaranProveedor(db::Dataset& TCab, db::Dataset& TVen) {
    calcula(modulo, TCab, &TVen, ClaseDocumento::AlbaranProveedor);
}

void dm::AreaCompras::CalculosFacturaProveedor(db::Dataset& TCab, db::Dataset& TVen) {
    calcula(modulo, TCab, &TVen, ClaseDocumento::FacturaProveedor);
}

// Every line change that moves a header's gross amount ends in its totals.
void dm::AreaVentas::InstalaReglasTotales() {
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLineasFactura)) {
        f->totales = [this, f](TDM&, db::Dataset& c) {
            calcula(modulo, c, TFacCliVen, ClaseDocumento::FacturaVentas, &porcentajesFactura_, nullptr, f);
        };
        f->filasDeTotales = TFacCliVen;
    }
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLinAlbVentas))
        f->totales = [this](TDM&, db::Dataset& c) { CalculosAlbaran(c); };
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLineasPresupuestos))
        f->totales = [this](TDM&, db::Dataset&) { CalculosPresupuestoVentas(); };
}

void dm::AreaCompras::InstalaReglasTotales() {
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLineasAlbProv))
        f->totales = [this](TDM&, db::Dataset& c) { CalculosAlbaranProveedor(c, *TAlbProvVenc); };
    if (auto* f = modulo.LineasStock().FamiliaLineas(*TLineasFacProv))
        f->totales = [this](TDM&, db::Dataset& c) { CalculosFacturaProveedor(c, *TFacProvVenc); };
}
