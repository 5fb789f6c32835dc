// Recycling-fee lines of sales invoices, quotes and delivery notes: an
// article that carries a fee (ARTICULOS.RECICLAJE, per unit) brings a line
// "cnn_" + its code charging it. The fee line is one of the article line's
// effects: it goes in when the line is stored and one of them goes out
// when the line is edited or deleted, in the same change, so another line
// of the same article keeps its own fee line.

#include "datamodule/areas/sales.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/transaction.h"

#include <QHash>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using E = db::DatasetEvent;

struct Documento {
    QString tabla;
    QString generador;
    QStringList claves;  // the line's columns that name its document
};

// The WHERE of the document's fee lines of the article, with its parameters.
QString dondeCanon(const Documento& d, const dm::Linea& l, db::Params& p) {
    QStringList partes;
    for (int i = 0; i < d.claves.size(); ++i) {
        partes << QString("%1 = :K%2").arg(d.claves[i]).arg(i);
        p.push_back({QString("K%1").arg(i), l.valor(d.claves[i])});
    }
    partes << "CODIGO_RECAMBIO = :CANON";
    p.push_back({"CANON", "cnn_" + l.articulo()});
    return partes.join(" AND ");
}

// The articles' fees, read once per document and once per transaction:
// the lines of one document, each saved in a change of its own, and a
// change of many documents' lines ask each article once.
struct CanonesLeidos {
    QString documento;
    quint64 transaccion = 0;
    QHash<QString, double> valores;
};

double reciclajeDe(TDM& dm, const Documento& d, CanonesLeidos& leidos, const dm::Linea& l) {
    const QString articulo = l.articulo();
    auto lee = [&] {
        return db::Query::scalar(dm.DatabaseMAESTROS, "SELECT RECICLAJE FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                                 {{"C", articulo}})
            .asDouble();
    };
    QString documento = d.tabla;
    for (const QString& c : d.claves) documento += QChar(0x1f) + l.valor(c).asString();
    const db::Transaction& t = dm.DatabaseMAESTROS.defaultTransaction();
    const quint64 transaccion = t.isActive() ? t.serial() : 0;
    if (documento != leidos.documento && (!transaccion || transaccion != leidos.transaccion)) leidos.valores.clear();
    leidos.documento = documento;
    leidos.transaccion = transaccion;
    auto it = leidos.valores.constFind(articulo);
    return it != leidos.valores.constEnd() ? *it : *leidos.valores.insert(articulo, lee());
}

// What a line's post wrote of fee lines, for its dataset to show once the
// change is stored: the rows put in, or a row taken out (then the lines are
// read again).
struct CanonesEscritos {
    std::vector<QHash<QString, db::Value>> puestos;
    bool quitado = false;
};

void anadeCanon(TDM& dm, const Documento& d, CanonesLeidos& leidos, dm::Linea& l,
                const std::shared_ptr<CanonesEscritos>& escritos) {
    const double reciclaje = reciclajeDe(dm, d, leidos, l);
    if (reciclaje == 0) return;
    const auto importe = dm::calc::importeLinea("cnn_" + l.articulo(), l.numero("UNIDADES"), reciclaje, 0);
    if (!importe) return;  // a line without units charges no fee

    // Every column of the article line but its ID, then the fee's own. A
    // line whose row goes in the same block (no ID yet) leaves out what it
    // has not given a value: the table's defaults fill both rows alike.
    const bool sinEscribir = l.valor("ID").isNull();
    QHash<QString, db::Value> fila;
    for (db::Field* f : l.lineas.fields())
        if (f->isStored() && f->name().toUpper() != "ID") {
            const db::Value v = l.valor(f->name());
            if (!sinEscribir || !v.isNull()) fila.insert(f->name().toUpper(), v);
        }
    fila["CODIGO_RECAMBIO"] = "cnn_" + l.articulo();
    fila["DESCRIPCION"] = "Canon Reciclaje " + l.texto("DESCRIPCION");
    fila["PRECIO"] = db::Value::money(reciclaje);
    fila["DESCUENTO"] = db::Value(0.0);
    fila["BRUTO"] = db::Value::money(importe->bruto);
    fila["IMPORTE"] = db::Value::money(importe->importe);
    // With the line's block when there is one: its ID comes back from it.
    const size_t puesto = escritos->puestos.size();
    auto conId = [escritos, puesto](const db::Value& id) {
        if (puesto < escritos->puestos.size()) escritos->puestos[puesto]["ID"] = id;
    };
    if (!l.enBloque(dm::ParteInsercion(d.tabla, d.generador, fila, "CNN", conId)))
        fila["ID"] = dm::insertaFila(dm.DatabaseMAESTROS, d.tabla, d.generador, fila);
    escritos->puestos.push_back(std::move(fila));
    l.sumaCabecera("BRUTO", importe->importe);
}

bool quitaCanon(TDM& dm, const Documento& d, dm::Linea& l) {
    db::Params p;
    const QString donde = dondeCanon(d, l, p);
    // The fee line of this line alone (same units, the first when several
    // match): taking every fee line of the article would leave its other
    // lines in the document uncharged.
    p.push_back({"UNIDADES", l.valor("UNIDADES")});
    // The document's key leads the order (it is fixed): the engine sorts the
    // document's few lines instead of walking every line on file by ID.
    db::CachedQuery q(dm.DatabaseMAESTROS,
                      QString("SELECT FIRST 1 ID, IMPORTE FROM %1 WHERE %2 AND UNIDADES = :UNIDADES ORDER BY %3, ID")
                          .arg(d.tabla, donde, d.claves.join(", ")));
    q->setParams(p);
    q->execute();
    if (!q->next()) return false;
    const db::Value id = q->value(0);
    const double importe = q->value(1).asDouble();
    q->close();
    dm.DatabaseMAESTROS.execute(QString("DELETE FROM %1 WHERE ID = :ID").arg(d.tabla), {{"ID", id}});
    l.sumaCabecera("BRUTO", importe);  // taken out: signo -1
    return true;
}

}  // namespace

void dm::AreaVentas::InstalaReglasCanon() {
    const std::pair<db::TableDataset*, Documento> documentos[] = {
        {TLineasFactura, {"LINEAS_FACTURAS", "LINEAS_FACTURAS_ID_GEN", {"SERIE_FACTURA", "FACTURA"}}},
        {TLineasPresupuestos, {"LINEAS_PRESUPUESTOS", "LINEAS_PRESUPUESTOS_ID_GEN", {"NUMERO"}}},
        {TLinAlbVentas, {"LINEAS_ALBARANES", "LINEAS_ALBARANES_ID_GEN", {"ALBARAN"}}},
    };
    for (const auto& [lineas, documento] : documentos) {
        dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*lineas);
        if (!f) continue;
        // The dataset shows the fee lines written beside it once the change
        // is stored: a row put in is added as written, without reading the
        // lines again; one taken out has them read again.
        auto escritos = std::make_shared<CanonesEscritos>();
        auto leidos = std::make_shared<CanonesLeidos>();
        auto efectos = f->efectos;
        f->efectos = [this, documento, efectos, escritos, leidos](dm::Linea& l) {
            if (efectos) efectos(l);
            if (l.esCanon() || l.articulo().isEmpty()) return;
            if (l.signo < 0) {
                if (quitaCanon(modulo, documento, l)) escritos->quitado = true;
            } else {
                anadeCanon(modulo, documento, *leidos, l, escritos);
            }
        };
        // Rows an earlier change noted and never showed (rolled back, or put
        // in by a line changed without its dataset) are not this one's; a
        // row taken out is noted by the save's own first steps, and kept.
        auto olvida = [escritos](db::Dataset&) { escritos->puestos.clear(); };
        lineas->addHandler(E::BeforePost, olvida);
        lineas->addHandler(E::BeforeDelete, olvida);
        auto relee = [escritos](db::Dataset& ds) {
            CanonesEscritos e = std::exchange(*escritos, {});
            if (e.puestos.empty() && !e.quitado) return;
            if (!ds.isActive() || ds.isEditing()) return;
            if (!e.quitado) {
                // Another rule of the save may have read the lines again: a row
                // shown already stays.
                // What a fee row left to the table's defaults is what its
                // line got of them.
                for (auto fila : e.puestos) {
                    for (db::Field* f : ds.fields())
                        if (f->isStored() && !fila.contains(f->name().toUpper()))
                            fila.insert(f->name().toUpper(), f->value());
                    ds.appendStored(fila);
                }
                return;
            }
            const db::Value id = ds.isEmpty() ? db::Value() : ds.fieldByName("ID").value();
            ds.refresh();
            if (!id.isNull()) ds.locate("ID", {id});
        };
        lineas->addHandler(E::AfterPost, relee);
        lineas->addHandler(E::AfterDelete, relee);
    }
}
