// Serial numbers of articles: a line of a warehouse note, a purchase order
// or a purchase delivery note whose SERIES is set has one serial row per
// unit, topped up with provisional numbers of the counter "SERIE ARTICULO"
// when the line is saved; every serial row written or deleted is mirrored
// into the register ARTICULOS_SERIES, in the same change.
//
// A purchase line's serial rows are its own: they carry the line's ID in
// FACTURA (a purchase serial row has no sales invoice), so two lines of one
// article on one document keep their serials apart.

#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"

#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QHash>

#include <cmath>
#include <memory>

namespace {

using E = db::DatasetEvent;
using Fila = QHash<QString, db::Value>;

enum Clase { Almacen = 0, Pedido = 1, AlbaranProveedor = 2 };

struct DatosClase {
    const char* tabla;     // the serial rows
    const char* unidades;  // the line's units that have serials
    const char* precio;    // the line's price that becomes the unit's warranty price
    const char* palabra;   // of the excess message
};

const DatosClase kClases[] = {
    {"LINEAS_ALBARANES_ALM_SER", "UNIDADES", "PRECIO_GARANTIA", "albarán"},
    {"LINEAS_PEDIDOS_MAT_SER", "RECIBIDAS", "COSTE_REAL", "pedido"},
    {"LINEAS_ALBARANES_ENT_SER", "UNIDADES", "PRECIO", "albarán"},
};

// What names a line's serial rows.
struct ClaveLinea {
    db::Value numero;
    QString articulo;
    db::Value serieFactura;
    db::Value factura;
};

ClaveLinea claveDe(const dm::Linea& l, int clase) {
    switch (clase) {
    case Almacen: return {l.valor("NUMERO"), l.articulo(), l.valor("SERIE"), l.valor("FACTURA")};
    case Pedido: return {l.valor("NUMERO"), l.articulo(), db::Value(l.texto("SERIE_FACTURA")), l.valor("ID")};
    default: return {l.valor("ALBARAN"), l.articulo(), db::Value(QString()), l.valor("ID")};
    }
}

QString dondeLinea(const ClaveLinea& k, int clase, db::Params& p) {
    p = {{"N", k.numero}, {"C", k.articulo}, {"F", k.factura}};
    QString donde = "NUMERO = :N AND CODIGO_RECAMBIO = :C AND FACTURA IS NOT DISTINCT FROM :F";
    if (clase == Almacen) {
        donde += " AND SERIE_FACTURA IS NOT DISTINCT FROM :S";
        p.push_back({"S", k.serieFactura});
    }
    return donde;
}

// Entry date and invoice of a serial row's unit, from its document.
struct DatosRegistro {
    db::Value entrada, serieFactura, numeroFactura;
};

DatosRegistro registroDe(db::Connection& c, int clase, const Fila& r) {
    auto fila = [&c](const char* sql, const db::Value& v) {
        db::Query q(c, c.defaultTransaction(), sql);
        q.setParam("K", v);
        q.execute();
        db::Row out = q.next() ? q.row() : db::Row();
        q.close();
        return out;
    };
    switch (clase) {
    case Almacen: {
        const db::Row a = fila("SELECT FECHA FROM CABECERAS_ALBARANES_ALMACEN WHERE NUMERO = :K", r.value("NUMERO"));
        return {a.empty() ? db::Value() : a[0], r.value("SERIE_FACTURA"), r.value("FACTURA")};
    }
    case Pedido: {
        // The units arrive now; their invoice is the order line's.
        const db::Row l =
            fila("SELECT SERIE_FACTURA, NUMERO_FACTURA FROM LINEAS_PEDIDOS_MAT WHERE ID = :K", r.value("FACTURA"));
        return {db::Value(QDate::currentDate()), l.empty() ? db::Value() : l[0], l.empty() ? db::Value() : l[1]};
    }
    default: {
        const db::Row a =
            fila("SELECT FECHA, SERIE, FACTURA FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :K", r.value("NUMERO"));
        if (a.empty()) return {};
        return {a[0], a[1], a[2]};
    }
    }
}

bool enRegistro(db::Connection& c, const db::Value& articulo, const db::Value& serie) {
    return dm::hayFila(c, "SELECT 1 FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :C AND SERIE = :S",
                       {{"C", articulo}, {"S", serie}});
}

// The register row of serial row `r`. A new serial row is a unit entering
// (in stock); an edited one renames or updates its unit's row and leaves its
// stock as it is, and a unit whose row is gone (it has left) stays gone.
void reflejaEnRegistro(db::Connection& c, int clase, const Fila& r, const QString& anterior) {
    const db::Value articulo = r.value("CODIGO_RECAMBIO"), serie = r.value("NSERIE");
    const DatosRegistro d = registroDe(c, clase, r);
    db::Params p{{"C", articulo},
                 {"S", serie},
                 {"E", d.entrada},
                 {"SF", d.serieFactura},
                 {"NF", d.numeroFactura},
                 {"O", r.value("OBSERVACIONES")},
                 {"PG", r.value("PRECIO_GARANTIA")}};
    const QString datos =
        "F_ENTRADA = :E, SERIE_FACTURA = :SF, NUMERO_FACTURA = :NF, OBSERVACIONES = :O, "
        "PRECIO_GARANTIA = :PG";
    if (!anterior.isEmpty()) {
        const db::Value antes(anterior);
        if (!enRegistro(c, articulo, antes)) return;
        if (antes.asString() != serie.asString().trimmed() && enRegistro(c, articulo, serie)) {
            // Renamed to a unit already on file: that row stands for it.
            c.execute("DELETE FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :C AND SERIE = :S",
                      {{"C", articulo}, {"S", antes}});
            c.execute("UPDATE ARTICULOS_SERIES SET " + datos + " WHERE CODIGO_ARTICULO = :C AND SERIE = :S", p);
            return;
        }
        p.push_back({"A", antes});
        c.execute("UPDATE ARTICULOS_SERIES SET SERIE = :S, " + datos + " WHERE CODIGO_ARTICULO = :C AND SERIE = :A", p);
        return;
    }
    if (enRegistro(c, articulo, serie))
        c.execute("UPDATE ARTICULOS_SERIES SET " + datos + ", STOCK = 1 WHERE CODIGO_ARTICULO = :C AND SERIE = :S", p);
    else
        c.execute(
            "INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, F_ENTRADA, SERIE_FACTURA, NUMERO_FACTURA, "
            "OBSERVACIONES, PRECIO_GARANTIA, STOCK) VALUES (:C, :S, :E, :SF, :NF, :O, :PG, 1)",
            p);
}

void borraDeRegistro(db::Connection& c, const db::Value& articulo, const db::Value& serie) {
    c.execute("DELETE FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :C AND SERIE = :S",
              {{"C", articulo}, {"S", serie}});
}

}  // namespace

// ---- a line's serial rows ---------------------------------------------------------------

void dm::AreaCompras::seriesDeLinea(dm::Linea& l, int clase) {
    const DatosClase& k = kClases[clase];
    if (l.articulo().isEmpty()) return;
    if (!l.valor("SERIES").asBool()) {
        borraSeriesDeLinea(l, clase);
        return;
    }
    const ClaveLinea clave = claveDe(l, clase);
    if (clave.numero.isNull() || (clave.factura.isNull() && clase != Almacen)) return;
    db::Params p;
    const QString donde = dondeLinea(clave, clase, p);
    const qint64 unidades = qint64(std::trunc(l.numero(k.unidades)));
    const qint64 hay =
        db::Query::scalar(DatabaseMAESTROS, QString("SELECT COUNT(*) FROM %1 WHERE %2").arg(k.tabla, donde), p).asInt();
    for (qint64 i = hay; i < unidades; ++i) {
        int n = -1;
        if (!GetNumero("SERIE ARTICULO", n)) continue;  // the next save tries again
        Fila r{{"NUMERO", clave.numero},
               {"CODIGO_RECAMBIO", db::Value(clave.articulo)},
               {"SERIE_FACTURA", clave.serieFactura},
               {"FACTURA", clave.factura},
               {"NSERIE", db::Value(QString::number(n))},
               {"OBSERVACIONES", db::Value()},
               {"PRECIO_GARANTIA", db::Value::money(l.numero(k.precio))}};
        DatabaseMAESTROS.execute(
            QString("INSERT INTO %1 (NUMERO, CODIGO_RECAMBIO, SERIE_FACTURA, FACTURA, NSERIE, PRECIO_GARANTIA) "
                    "VALUES (:N, :C, :SF, :F, :S, :PG)")
                .arg(k.tabla),
            {{"N", r["NUMERO"]},
             {"C", r["CODIGO_RECAMBIO"]},
             {"SF", r["SERIE_FACTURA"]},
             {"F", r["FACTURA"]},
             {"S", r["NSERIE"]},
             {"PG", r["PRECIO_GARANTIA"]}});
        reflejaEnRegistro(DatabaseMAESTROS, clase, r, {});
    }
    if (hay > unidades)
        ui::Messages::notice(QStringLiteral("Debe eliminar %1 Números de Serie del %2")
                                 .arg(hay - unidades)
                                 .arg(QString::fromUtf8(k.palabra)));
}

void dm::AreaCompras::borraSeriesDeLinea(dm::Linea& l, int clase) {
    const ClaveLinea clave = claveDe(l, clase);
    if (clave.numero.isNull() || l.articulo().isEmpty()) return;
    db::Params p;
    const QString donde = dondeLinea(clave, clase, p);
    db::Query q(DatabaseMAESTROS, DatabaseMAESTROS.defaultTransaction(),
                QString("SELECT NSERIE FROM %1 WHERE %2").arg(kClases[clase].tabla, donde));
    q.setParams(p);
    q.execute();
    const std::vector<db::Row> series = q.fetchAll();
    q.close();
    for (const db::Row& s : series) borraDeRegistro(DatabaseMAESTROS, db::Value(clave.articulo), s[0]);
    if (!series.empty())
        DatabaseMAESTROS.execute(QString("DELETE FROM %1 WHERE %2").arg(kClases[clase].tabla, donde), p);
}

namespace {

// The current line of a line dataset, in a change of its own.
template <typename F>
void enLineaActual(TDM& dm, db::Dataset& lineas, F&& trabajo) {
    if (!lineas.isActive() || lineas.isEmpty()) return;
    dm::CambioDocumento cambio(dm);
    dm::Linea l(dm, lineas, nullptr, 1, nullptr, &cambio);
    trabajo(l);
    cambio.confirma();
}

}  // namespace

void dm::AreaCompras::GeneraSeriesDesdeAlbaran() {
    enLineaActual(modulo, *TLineasAlbaran, [this](dm::Linea& l) { seriesDeLinea(l, Almacen); });
}

void dm::AreaCompras::GeneraSeriesDesdePedido() {
    enLineaActual(modulo, *TLineasPedidos, [this](dm::Linea& l) { seriesDeLinea(l, Pedido); });
}

void dm::AreaCompras::GeneraSeriesDesdeAlbaranProveedor() {
    enLineaActual(modulo, *TLineasAlbProv, [this](dm::Linea& l) { seriesDeLinea(l, AlbaranProveedor); });
}

// ---- rules -------------------------------------------------------------------------------

void dm::AreaCompras::InstalaReglasSeries() {
    struct Miembro {
        db::TableDataset* lineas;
        db::TableDataset* series;
        int clase;
        // The document whose CERRADO refuses an edit of its serials (none: always editable).
        db::Dataset* documento;
    };
    const Miembro miembros[] = {
        {TLineasAlbaran, TLineasAlbaranSeries, Almacen, TAlbaranes},
        {TLineasPedidos, TLinPedidosSerie, Pedido, TPedidos},
        {TLineasAlbProv, TLineasAlbProv_Series, AlbaranProveedor, nullptr},
    };
    for (const Miembro& m : miembros) {
        // The line's save tops its serial rows up, its deletion takes them
        // out, both in the line's change.
        if (dm::FamiliaLineas* f = modulo.LineasStock().FamiliaLineas(*m.lineas)) {
            auto antes = f->alGuardar;
            db::TableDataset* series = m.series;
            const int clase = m.clase;
            f->alGuardar = [this, antes, clase, series](dm::Linea& l) {
                if (antes) antes(l);
                seriesDeLinea(l, clase);
                if (series->isActive() && !series->isEditing()) series->refresh();
            };
            auto borrarAntes = f->alBorrar;
            f->alBorrar = [this, borrarAntes, clase](dm::Linea& l) {
                if (borrarAntes) borrarAntes(l);
                borraSeriesDeLinea(l, clase);
            };
        }

        // Serial rows typed in a grid: the register follows in the row's own change.
        db::TableDataset& S = *m.series;
        struct Edicion {
            QString anterior;  // the serial as it was when the edit began
            bool insertando = false;
        };
        auto edicion = std::make_shared<Edicion>();
        auto cambio = std::make_shared<dm::CambioPendiente>(modulo);
        const int clase = m.clase;
        db::Dataset* documento = m.documento;
        S.addHandler(E::BeforeEdit, [edicion, documento](db::Dataset& s) {
            edicion->anterior = s["NSERIE"].asString().trimmed();
            if (documento && documento->isActive() && !documento->isEmpty() &&
                documento->fieldByName("CERRADO").asBool())
                throw db::Abort();
        });
        S.addHandler(E::AfterCancel, [edicion](db::Dataset&) { edicion->anterior.clear(); });
        S.addHandler(E::BeforePost, [edicion, cambio](db::Dataset& s) {
            edicion->insertando = s.state() == db::DatasetState::Insert;
            if (s["SERIE_FACTURA"].isNull()) s["SERIE_FACTURA"].setAsString(QString());
            cambio->inicia().toca(s, dm::CambioDocumento::Edicion::Conserva);
        });
        S.addHandler(E::AfterPost, [this, edicion, cambio, clase](db::Dataset& s) {
            const QString antes = edicion->insertando ? QString() : edicion->anterior;
            edicion->anterior.clear();
            cambio->ejecuta([&] { reflejaEnRegistro(DatabaseMAESTROS, clase, dm::valoresDe(s), antes); });
            cambio->confirma();
            if (TArtSeries->isActive() && !TArtSeries->isEditing()) TArtSeries->refresh();
        });
        S.addHandler(E::PostError, [cambio](db::Dataset&) { cambio->anula(); });
        S.addHandler(E::BeforeDelete, [this, cambio](db::Dataset& s) {
            cambio->inicia();
            cambio->ejecuta(
                [&] { borraDeRegistro(DatabaseMAESTROS, s["CODIGO_RECAMBIO"].value(), s["NSERIE"].value()); });
        });
        S.addHandler(E::AfterDelete, [this, cambio](db::Dataset&) {
            cambio->confirma();
            if (TArtSeries->isActive() && !TArtSeries->isEditing()) TArtSeries->refresh();
        });
        S.addHandler(E::DeleteError, [cambio](db::Dataset&) { cambio->anula(); });
    }

    // The register itself.
    TArtSeries->addHandler(E::AfterInsert, [](db::Dataset& s) { s["F_ENTRADA"].setAsDate(QDate::currentDate()); });
    TArtSeries->addHandler(E::BeforeEdit, [](db::Dataset& s) {
        // A unit that has left is history.
        if (!s["STOCK"].isNull() && s["STOCK"].asDouble() == 0) throw db::Abort();
    });
    auto desfase = [this](db::Dataset&) {
        if (Desfase) Desfase();
    };
    TArtSeries->addHandler(E::AfterPost, desfase);
    TArtSeries->addHandler(E::AfterScroll, desfase);
}
