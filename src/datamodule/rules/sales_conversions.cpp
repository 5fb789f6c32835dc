// The conversions of sales documents: a delivery note into an invoice, an
// accepted quote into a customer order, and a customer order served into a
// delivery note. Each writes through the module's datasets, so the new
// document's rules (number, stock, reservations, served units, totals, fee
// lines) run as when a user types it, and the whole of it with the
// source's flags is one change. The source's row is locked first and read
// again, so a second conversion, here or on another workstation, finds it
// converted and is refused.

#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_calcs.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "core/utils/money.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/table_metadata.h"
#include "platform/ui/messages.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace {

using Fila = QHash<QString, db::Value>;

// Kept prepared: a conversion runs the same few statements each time. With
// `una`, the first row only, which comes back with the statement's execution.
std::vector<Fila> filas(db::Connection& c, const QString& sql, const db::Params& p, bool una = false) {
    db::CachedQuery q(c, sql);
    q->setParams(p);
    if (una) q->executeForFirstRow();
    else q->execute();
    std::vector<Fila> out;
    while ((!una || out.empty()) && q->next()) {
        Fila f;
        const auto& columnas = q->columns();
        for (int i = 0; i < int(columnas.size()); ++i) f.insert(columnas[size_t(i)].name.toUpper(), q->value(i));
        out.push_back(std::move(f));
    }
    q->close();
    return out;
}

// The source document's row, locked for the running change; empty when it
// is gone. Another workstation converting it first is waited for.
Fila bloquea(db::Connection& c, const QString& tabla, const QString& clave, const db::Value& valor) {
    std::vector<Fila> f;
    dm::Reintenta([&] {
        f = filas(c, QString("SELECT * FROM %1 WHERE %2 = :K WITH LOCK").arg(tabla, clave), {{"K", valor}}, true);
    });
    return f.empty() ? Fila() : f.front();
}

// A note's lines as a copy reads them (but its fee lines), the note's
// number given by `albaran` (a parameter or a block's variable), with each
// article's fee, which the fee rule reads by the trimmed code.
constexpr int kColumnasLectura = dm::LineasDeAlbaran::ColumnasLectura;
QString lecturaLineas(const QString& albaran) {
    return "SELECT L.ID, L.CODIGO_RECAMBIO, L.DESCRIPCION, L.UNIDADES, L.PRECIO, L.DESCUENTO, L.BRUTO, L.IMPORTE, "
           "L.REPARACION, A.RECICLAJE FROM LINEAS_ALBARANES L LEFT JOIN ARTICULOS A ON A.CODIGO_ARTICULO = "
           "TRIM(L.CODIGO_RECAMBIO) WHERE L.ALBARAN = " +
           albaran + " AND COALESCE(L.CODIGO_RECAMBIO, '') NOT STARTING WITH 'cnn_' ORDER BY L.ALBARAN, L.ID";
}

// A delivery note to invoice, as the first exchange of its conversion finds
// it: its row locked for the running change (empty when it is gone); when
// it is not invoiced yet, the invoice's number from the counter of its
// series (-1 when there is none), taken in a transaction of its own as
// the counter procedures always are, whether its customer has a card, the
// percentages of its VAT and surcharge types, and its lines as the copy
// reads them.
struct NotaAFacturar {
    Fila nota;
    int numero = -1;
    bool conFicha = false;
    std::pair<double, double> porcentajes{0.0, 0.0};
    std::vector<std::vector<db::Value>> lineas;
};

// The note's every column, the number, the card and the percentages as the
// first row, then its lines, as one statement: the note locked first, so
// the number is taken only for a note this change holds, and the lines read
// only when it is to be invoiced. The block's variables are quoted so that
// only its parameters are rewritten.
QString bloqueNota(const db::TableInfo& tabla) {
    QStringList salidas, columnas, destinos, vacias;
    for (const db::ColumnInfo& c : tabla.columns) {
        const QString n = db::quoteIdentifier(c.name);
        salidas << n + " TYPE OF COLUMN CABECERAS_ALBARANES." + n;
        columnas << n;
        destinos << ":" + n;
        vacias << n + " = NULL; ";
    }
    salidas << dm::LineasDeAlbaran::SalidasLectura();
    return "EXECUTE BLOCK (P_ALBARAN INTEGER = :ALBARAN, P_DOCUMENTO TYPE OF NOMBRE_CORTO_DMN = :DOCUMENTO) "
           "RETURNS (" +
           salidas.join(", ") +
           ", BRV_NUMERO INTEGER, BRV_FICHA SMALLINT, BRV_IVA TYPE OF COLUMN TIPOS_DE_IVA.IVA, "
           "BRV_RE TYPE OF COLUMN TIPOS_DE_RE.RE) AS DECLARE BRV_HAY BOOLEAN; BEGIN SELECT " +
           columnas.join(", ") + " FROM CABECERAS_ALBARANES WHERE ALBARAN = :\"P_ALBARAN\" WITH LOCK INTO " +
           destinos.join(", ") +
           "; IF (ROW_COUNT = 0) THEN EXIT; "
           "IF (\"FACTURADA\" IS NOT TRUE) THEN BEGIN "
           "IN AUTONOMOUS TRANSACTION DO EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO(:\"P_DOCUMENTO\", "
           "TRIM(COALESCE(:\"SERIE_FACTURA\", ''))) RETURNING_VALUES :\"BRV_NUMERO\", :\"BRV_HAY\"; "
           "IF (\"BRV_HAY\" IS NOT TRUE) THEN BRV_NUMERO = NULL; "
           "BRV_FICHA = IIF(EXISTS (SELECT 1 FROM CLIENTES WHERE NOMBRE = :\"NOMBRE\"), 1, 0); "
           "SELECT (SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = COALESCE(:\"TIPO_IVA\", '')), "
           "(SELECT RE FROM TIPOS_DE_RE WHERE TIPO = COALESCE(:\"TIPO_RE\", '')) FROM RDB$DATABASE "
           "INTO :\"BRV_IVA\", :\"BRV_RE\"; "
           "END SUSPEND; "
           "IF (\"BRV_NUMERO\" IS NOT NULL) THEN BEGIN " +
           vacias.join("") + "BRV_NUMERO = NULL; BRV_FICHA = NULL; BRV_IVA = NULL; BRV_RE = NULL; FOR " +
           lecturaLineas(":\"P_ALBARAN\"") + " INTO " + dm::LineasDeAlbaran::DestinosLectura() + " DO SUSPEND; END END";
}

NotaAFacturar bloqueaNota(db::Connection& c, const db::Value& albaran) {
    const std::shared_ptr<const db::TableInfo> tabla = db::tableInfo(c, "CABECERAS_ALBARANES");
    NotaAFacturar n;
    dm::Reintenta([&] {
        db::CachedQuery q(c, bloqueNota(*tabla));
        q->setParamRewriting(true);
        q->setParams({{"ALBARAN", albaran}, {"DOCUMENTO", QStringLiteral("FACTURA VENTAS")}});
        q->execute();
        n = {};
        const int columnas = int(tabla->columns.size()), extras = columnas + kColumnasLectura;
        if (q->next()) {
            for (int i = 0; i < columnas; ++i) n.nota.insert(tabla->columns[size_t(i)].name.toUpper(), q->value(i));
            if (!q->value(extras).isNull()) n.numero = int(q->value(extras).asInt());
            n.conFicha = q->value(extras + 1).asInt() == 1;
            n.porcentajes = {q->value(extras + 2).asDouble(), q->value(extras + 3).asDouble()};
        }
        while (q->next()) {
            std::vector<db::Value> l(kColumnasLectura);
            for (int i = 0; i < kColumnasLectura; ++i) l[size_t(i)] = q->value(columnas + i);
            n.lineas.push_back(std::move(l));
        }
        q->close();
    });
    return n;
}

// Every stored column of the record being written that the source also
// has, but those named.
void copia(const Fila& origen, db::Dataset& destino, const QStringList& salvo) {
    for (db::Field* f : destino.fields()) {
        if (!f->isStored() || f->isReadOnly() || f->isAutoIncrement() || salvo.contains(f->name(), Qt::CaseInsensitive))
            continue;
        auto it = origen.find(f->name().toUpper());
        if (it != origen.end()) f->setValue(f->convert(*it));
    }
}

void pon(db::Dataset& ds, const QString& campo, const db::Value& v) {
    if (db::Field* f = ds.findField(campo)) f->setValue(f->convert(v));
}

// The document on screen, saved first when it is being edited; false when
// there is none.
bool enDocumento(db::Dataset& cabecera) {
    if (!cabecera.isActive() || (cabecera.isEmpty() && !cabecera.isEditing())) return false;
    if (cabecera.isEditing()) cabecera.post();
    return true;
}

void releeRegistro(db::Dataset& ds) {
    if (ds.isActive() && !ds.isEditing() && !ds.isEmpty()) ds.refreshRecord();
}

// A batch of lines: no zero-stock sound for each.
class Lote {
public:
    Lote() : antes_(GenerandoLineas) { GenerandoLineas = true; }
    ~Lote() { GenerandoLineas = antes_; }

private:
    bool antes_;
};

const QString kNoLineasCanon = QStringLiteral("COALESCE(CODIGO_RECAMBIO, '') NOT STARTING WITH 'cnn_'");

// The line slots of a block: a note's few lines, or a batch's invoice of
// a few notes, in one statement. Past the larger, in more than one (its
// text and its values stay well under what the engine takes).
constexpr size_t kHuecosNota = 10, kHuecosFactura = 50;
size_t huecosDeBloque(size_t quedan) { return quedan <= kHuecosNota ? kHuecosNota : kHuecosFactura; }

// Up to `huecos` slots of the lines of delivery notes into an invoice, run
// in their order: a slot's heading line (its text E) of its note (N), its
// line (ID) with its sale and its fee line, and its note marked invoiced
// (M = 1); the first slot without a note ends them. A line takes the
// columns of the note's line, but the amounts, worked out again, and the
// repair reference; the fee line takes the line's but its own article,
// text, price, discount and amounts, as the fee rule writes it. The
// block's variables are quoted so that only its parameters are rewritten.
struct PartesLineas {
    QString entradas, variables, cuerpo;
};

// A slot's values: its parameter's and variable's name, and type.
struct ValorHueco {
    const char* nombre;
    const char* tipo;
};
constexpr ValorHueco kValoresHueco[] = {{"N", "INTEGER"},
                                        {"E", "TYPE OF COLUMN LINEAS_FACTURAS.DESCRIPCION"},
                                        {"M", "SMALLINT"},
                                        {"ID", "TYPE OF ID_DMN"},
                                        {"B", "TYPE OF MONEDA_DMN"},
                                        {"I", "TYPE OF MONEDA_DMN"},
                                        {"R", "INTEGER"},
                                        {"V", "TYPE OF CODIGO_ARTICULO_DMN"},
                                        {"U", "TYPE OF CANTIDAD_DMN"},
                                        {"C", "TYPE OF CODIGO_ARTICULO_DMN"},
                                        {"T", "TYPE OF COLUMN LINEAS_FACTURAS.DESCRIPCION"},
                                        {"CP", "TYPE OF MONEDA_DMN"},
                                        {"CB", "TYPE OF MONEDA_DMN"},
                                        {"CI", "TYPE OF MONEDA_DMN"}};

const PartesLineas& partesLineas(size_t huecos) {
    static const auto hechas = [](size_t n) {
        QStringList columnas{"ID", "SERIE_FACTURA", "FACTURA", "TICKET"};
        for (const QString& c : dm::ColumnasLineaDeAlbaran()) columnas << c;
        auto v = [](const char* nombre) { return QString(":\"BRV_L%1\"").arg(QLatin1String(nombre)); };
        // A money column left empty takes its domain's 0, as the dataset's
        // insert, which names no empty column, leaves it to the engine.
        const QHash<QString, QString> deLaNota{{"PRECIO", "COALESCE(PRECIO, 0)"}, {"COSTE", "COALESCE(COSTE, 0)"}};
        auto valores = [&deLaNota](const QHash<QString, QString>& propios) {
            QStringList l{"NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN", ":\"P_SERIE\"", ":\"P_FACTURA\"", ":\"P_TICKET\""};
            for (const QString& c : dm::ColumnasLineaDeAlbaran()) l << propios.value(c, deLaNota.value(c, c));
            return l.join(", ");
        };
        const QString inserta = "INSERT INTO LINEAS_FACTURAS (" + columnas.join(", ") + ") SELECT ";
        const QString deLaLinea = " FROM LINEAS_ALBARANES WHERE ID = " + v("ID") + "; ";
        PartesLineas p;
        QStringList entradas{"P_SERIE TYPE OF SERIE_DOCUMENTO_DMN = :SERIE", "P_FACTURA INTEGER = :FACTURA",
                             "P_TICKET INTEGER = :TICKET", "P_ENCABEZADO TYPE OF CODIGO_ARTICULO_DMN = :ENCABEZADO",
                             "P_DESCUENTO TYPE OF PORCENTAJE_DMN = :DESCUENTO"};
        p.variables = "DECLARE BRV_LH INTEGER = 1; ";
        QString toma;
        for (const ValorHueco& c : kValoresHueco) {
            const QString nombre = QLatin1String(c.nombre);
            p.variables += QString("DECLARE BRV_L%1 %2; ").arg(nombre, QLatin1String(c.tipo));
            QStringList cual;
            for (size_t k = 1; k <= n; ++k) {
                const QString hueco = nombre + QString::number(k);
                entradas << QString("P_L%1 %2 = :L%1").arg(hueco, QLatin1String(c.tipo));
                cual << QString("%1, :\"P_L%2\"").arg(QString::number(k), hueco);
            }
            toma += QString("BRV_L%1 = DECODE(BRV_LH, %2); ").arg(nombre, cual.join(", "));
            if (nombre == "N") toma += "IF (BRV_LN IS NULL) THEN LEAVE; ";
        }
        p.entradas = entradas.join(", ");
        p.cuerpo =
            "WHILE (BRV_LH <= " + QString::number(n) + ") DO BEGIN " + toma +
            "IF (BRV_LE IS NOT NULL) THEN INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, TICKET, "
            "CODIGO_RECAMBIO, DESCRIPCION, DESCUENTO, REPARACION) VALUES (NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, "
            ":\"P_SERIE\", :\"P_FACTURA\", :\"P_TICKET\", :\"P_ENCABEZADO\", " +
            v("E") + ", :\"P_DESCUENTO\", -" + v("N") + "); IF (BRV_LID IS NOT NULL) THEN BEGIN " + inserta +
            valores({{"BRUTO", v("B")}, {"IMPORTE", v("I")}, {"REPARACION", v("R")}}) + deLaLinea +
            "IF (BRV_LV IS NOT NULL) THEN UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + " +
            v("U") + ", VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + COALESCE(" + v("I") +
            ", 0) WHERE CODIGO_ARTICULO = " + v("V") + "; IF (BRV_LC IS NOT NULL) THEN " + inserta +
            valores({{"CODIGO_RECAMBIO", v("C")},
                     {"DESCRIPCION", v("T")},
                     {"PRECIO", v("CP")},
                     {"DESCUENTO", "0"},
                     {"BRUTO", v("CB")},
                     {"IMPORTE", v("CI")},
                     {"REPARACION", v("R")}}) +
            deLaLinea +
            "END IF (BRV_LM = 1) THEN UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = :\"P_FACTURA\" "
            "WHERE ALBARAN = " +
            v("N") + "; BRV_LH = BRV_LH + 1; END ";
        return p;
    };
    static const PartesLineas nota = hechas(kHuecosNota), factura = hechas(kHuecosFactura);
    return huecos <= kHuecosNota ? nota : factura;
}

const QString& bloqueLineas(size_t huecos) {
    static const auto texto = [](size_t n) {
        const PartesLineas& p = partesLineas(n);
        return "EXECUTE BLOCK (" + p.entradas + ") AS " + p.variables + "BEGIN " + p.cuerpo + "END";
    };
    static const QString nota = texto(kHuecosNota), factura = texto(kHuecosFactura);
    return huecos <= kHuecosNota ? nota : factura;
}

// A new invoice made from a note as one statement: its header (the
// dataset's insert handed out), its instalments and bills when given, its
// first lines with their sales and fee lines and the note's mark. Its first
// row is what the header's insert reads back, then SIGUE (1: the
// instalments were written; 0: they go row by row); then, with `leidas`,
// a row per line of the invoice as stored, its columns those of `lineas` in
// order.
QString bloqueFactura(const db::SqlDataset::InsertPart& cabecera, const dm::ParteBloque* vencimientos,
                      const db::TableInfo& lineas, size_t huecos, bool leidas) {
    const PartesLineas& deLasNotas = partesLineas(huecos);
    QStringList entradas{cabecera.inputs}, salidas{cabecera.outputs, "SIGUE SMALLINT"}, destinos, columnas;
    if (vencimientos) entradas << vencimientos->entradas;
    entradas << deLasNotas.entradas;
    for (size_t i = 0; leidas && i < lineas.columns.size(); ++i) {
        const QString n = db::quoteIdentifier(lineas.columns[i].name);
        salidas << QString("BRV_F%1 TYPE OF COLUMN LINEAS_FACTURAS.%2").arg(i + 1).arg(n);
        destinos << QString(":\"BRV_F%1\"").arg(i + 1);
        columnas << n;
    }
    entradas.removeAll(QString());
    salidas.removeAll(QString());
    QString cuerpo = cabecera.statement + "SIGUE = 0; ";
    if (vencimientos)
        cuerpo += "SIGUE = 1; " + vencimientos->antes + "IF (SIGUE = 1) THEN BEGIN " + vencimientos->despues + "END ";
    cuerpo += deLasNotas.cuerpo + "SUSPEND; ";
    if (leidas)
        cuerpo += "FOR SELECT " + columnas.join(", ") +
                  " FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :\"P_SERIE\" AND FACTURA = :\"P_FACTURA\" "
                  "ORDER BY SERIE_FACTURA, FACTURA, ID INTO " +
                  destinos.join(", ") + " DO SUSPEND; ";
    return "EXECUTE BLOCK (" + entradas.join(", ") + ") RETURNS (" + salidas.join(", ") + ") AS " +
           (vencimientos ? vencimientos->variables : QString()) + deLasNotas.variables + "BEGIN " + cuerpo + "END";
}

}  // namespace

dm::LineasDeAlbaran::LineasDeAlbaran(TDM& dm, int albaran, const QString& encabezado)
    : albaran_(albaran), encabezado_(encabezado) {
    db::CachedQuery q(dm.DatabaseMAESTROS, lecturaLineas(":A"));
    q->setParam("A", albaran);
    q->execute();
    std::vector<db::Value> v(kColumnasLectura);
    while (q->next()) {
        for (int i = 0; i < kColumnasLectura; ++i) v[size_t(i)] = q->value(i);
        anade(v.data());
    }
    q->close();
}

QString dm::LineasDeAlbaran::LecturaLineas(const QString& albaran) { return lecturaLineas(albaran); }

namespace {
const QStringList kDeLinea{"ID",        "CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES",  "PRECIO",
                           "DESCUENTO", "BRUTO",           "IMPORTE",     "REPARACION"};
}

QString dm::LineasDeAlbaran::SalidasLectura() {
    QStringList salidas;
    for (const QString& c : kDeLinea) salidas << QString("BRV_L_%1 TYPE OF COLUMN LINEAS_ALBARANES.%1").arg(c);
    salidas << "BRV_L_RECICLAJE TYPE OF COLUMN ARTICULOS.RECICLAJE";
    return salidas.join(", ");
}

QString dm::LineasDeAlbaran::DestinosLectura() {
    QStringList destinos;
    for (const QString& c : kDeLinea) destinos << ":\"BRV_L_" + c + "\"";
    destinos << ":\"BRV_L_RECICLAJE\"";
    return destinos.join(", ");
}

dm::LineasDeAlbaran::LineasDeAlbaran(int albaran, const std::vector<std::vector<db::Value>>& leidas,
                                     const QString& encabezado)
    : albaran_(albaran), encabezado_(encabezado) {
    for (const std::vector<db::Value>& v : leidas) anade(v.data());
}

void dm::LineasDeAlbaran::anade(const db::Value* v) {
    auto suma = [this](double importe) { bruto_ = utils::Redondea(bruto_ + importe); };
    Copia c;
    c.id = v[0];
    const QString codigo = v[1].asString();
    const QString articulo = codigo.trimmed();
    c.unidades = v[3].asDouble();
    // As the line's save works them out; a line without units or price
    // keeps what the note has.
    c.bruto = v[6].isNull() ? db::Value::money(0) : v[6];
    c.importe = v[7].isNull() ? db::Value::money(0) : v[7];
    if (const auto l = dm::calc::importeLinea(codigo, c.unidades, v[4].asDouble(), v[5].asDouble())) {
        c.bruto = db::Value::money(l->bruto);
        c.importe = db::Value::money(l->importe);
    }
    c.reparacion = int(v[8].asInt());
    if (c.reparacion == 0) c.reparacion = -albaran_;
    suma(c.importe.asDouble());
    // A line of a repair order (a positive reference) counts no sale here.
    if (c.reparacion <= 0 && !articulo.isEmpty()) c.venta = articulo;
    const double reciclaje = v[9].asDouble();
    if (!articulo.isEmpty() && reciclaje != 0)
        if (const auto f = dm::calc::importeLinea("cnn_" + articulo, c.unidades, reciclaje, 0)) {
            c.canon = "cnn_" + articulo;
            c.textoCanon = "Canon Reciclaje " + v[2].asString().trimmed();
            c.precioCanon = reciclaje;
            c.brutoCanon = f->bruto;
            c.importeCanon = f->importe;
            suma(f->importe);
        }
    lineas_.push_back(std::move(c));
}

namespace dm {

// The notes' lines of one invoice as the slots of its blocks, in order.
class LineasDeFactura {
public:
    LineasDeFactura(TDM& dm, const std::vector<LineasDeAlbaran>& notas) : dm_(dm) {
        for (const LineasDeAlbaran& n : notas) {
            const size_t primero = huecos_.size();
            for (const LineasDeAlbaran::Copia& c : n.lineas_) huecos_.push_back({n.albaran_, {}, false, &c});
            // A note without lines still gets its heading and its mark.
            if (huecos_.size() == primero) huecos_.push_back({n.albaran_, {}, false, nullptr});
            huecos_[primero].encabezado = n.encabezado_;
            huecos_.back().marca = true;
        }
    }
    // The slots of the first block.
    size_t enBloque() const { return std::min(huecos_.size(), huecosDeBloque(huecos_.size())); }
    // The values of the block of slots from `desde` on, for the invoice
    // `factura` shows (its series, number and discount).
    db::Params parametros(const db::Dataset& factura, size_t desde) const {
        const AreaVentas& ventas = dm_.Ventas();
        const size_t huecos = huecosDeBloque(huecos_.size() - desde);
        // The heading takes the header's discount as a new line does.
        db::Params p{
            {"SERIE", factura.fieldByName("SERIE_FACTURA").value()},
            {"FACTURA", factura.fieldByName("FACTURA").value()},
            {"TICKET", ventas.ModoTicketFacturas ? db::Value(ventas.NumeroTicketFacturas) : db::Value()},
            {"ENCABEZADO", QString(15, '*')},
            {"DESCUENTO", Parametros.DescuentoALinea ? factura.fieldByName("DESCUENTO").value() : db::Value()}};
        for (size_t k = 1; k <= huecos; ++k) {
            const size_t i = desde + k - 1;
            const Hueco* h = i < huecos_.size() ? &huecos_[i] : nullptr;
            const LineasDeAlbaran::Copia* c = h ? h->linea : nullptr;
            const bool canon = c && !c->canon.isEmpty();
            const db::Value valores[] = {h ? db::Value(h->albaran) : db::Value(),
                                         h && !h->encabezado.isEmpty() ? db::Value(h->encabezado) : db::Value(),
                                         h && h->marca ? db::Value(1) : db::Value(),
                                         c ? c->id : db::Value(),
                                         c ? c->bruto : db::Value(),
                                         c ? c->importe : db::Value(),
                                         c ? db::Value(c->reparacion) : db::Value(),
                                         c && !c->venta.isEmpty() ? db::Value(c->venta) : db::Value(),
                                         c ? db::Value(c->unidades) : db::Value(),
                                         canon ? db::Value(c->canon) : db::Value(),
                                         canon ? db::Value(c->textoCanon) : db::Value(),
                                         canon ? db::Value::money(c->precioCanon) : db::Value(),
                                         canon ? db::Value::money(c->brutoCanon) : db::Value(),
                                         canon ? db::Value::money(c->importeCanon) : db::Value()};
            static_assert(std::size(valores) == std::size(kValoresHueco));
            for (size_t v = 0; v < std::size(valores); ++v)
                p.push_back({QString("L%1%2").arg(QLatin1String(kValoresHueco[v].nombre)).arg(k), valores[v]});
        }
        return p;
    }
    // The slots from `desde` on into the invoice `factura` shows, in the
    // running change; false when none was left.
    bool escribe(const db::Dataset& factura, size_t desde = 0) const {
        if (desde >= huecos_.size()) return false;
        for (size_t i = desde; i < huecos_.size(); i += huecosDeBloque(huecos_.size() - i)) {
            const db::Params p = parametros(factura, i);
            // The sales rows another workstation holds are waited for, as
            // the sales moves of the line rules are.
            dm::Reintenta([&] {
                db::CachedQuery q(dm_.DatabaseMAESTROS, bloqueLineas(huecos_.size() - i));
                q->setParamRewriting(true);
                q->setParams(p);
                q->execute();
            });
        }
        return true;
    }
    // The slot count the block from `desde` on is written for.
    size_t huecosDesde(size_t desde) const { return huecosDeBloque(huecos_.size() - desde); }

private:
    struct Hueco {
        int albaran;
        QString encabezado;                   // empty: no heading line
        bool marca;                           // the note marked invoiced after it
        const LineasDeAlbaran::Copia* linea;  // null: none
    };
    TDM& dm_;
    std::vector<Hueco> huecos_;
};

}  // namespace dm

const QStringList& dm::ColumnasLineaDeAlbaran() {
    static const QStringList columnas{"CODIGO_RECAMBIO",
                                      "DESCRIPCION",
                                      "UNIDADES",
                                      "PRECIO",
                                      "BRUTO",
                                      "DESCUENTO",
                                      "IMPORTE",
                                      "COSTE",
                                      "REPARACION",
                                      "PEDIDO",
                                      "OT",
                                      "NSERIE",
                                      "SERIE_ULTIMA_FACTURA",
                                      "NUMERO_ULTIMA_FACTURA"};
    return columnas;
}

void dm::PonLineaDeAlbaran(db::Dataset& L, const db::Value& albaran,
                           const std::function<db::Value(const QString&)>& valor) {
    L.append();
    for (const QString& c : ColumnasLineaDeAlbaran()) pon(L, c, valor(c));
    const db::Value reparacion = valor("REPARACION");
    if (reparacion.isNull() || reparacion.asInt() == 0) L["REPARACION"].setAsInt(-albaran.asInt());
    L.post();
}

void dm::AreaVentas::ReservasPresupuesto(const db::Value& Numero, int Signo) {
    for (const Fila& l : filas(DatabaseMAESTROS,
                               "SELECT CODIGO_RECAMBIO, UNIDADES FROM LINEAS_PRESUPUESTOS WHERE NUMERO = :N AND " +
                                   kNoLineasCanon + " ORDER BY NUMERO, ID",
                               {{"N", Numero}}))
        modulo.Stock().ActualizaReservadas(l["CODIGO_RECAMBIO"].asString().trimmed(), l["UNIDADES"].asDouble(), 0,
                                           Signo);
}

dm::AreaVentas::LineasGuardadas dm::AreaVentas::GuardaFacturaDeAlbaranes(const std::vector<LineasDeAlbaran>& notas,
                                                                         const std::pair<double, double>* porcentajes,
                                                                         bool conFicha) {
    db::Dataset& F = *TFacturas;
    double bruto = 0;
    for (const LineasDeAlbaran& n : notas) bruto = utils::Redondea(bruto + n.bruto());
    F["BRUTO"].setAsMoney(bruto);
    const LineasDeFactura lineas(modulo, notas);
    // The header goes in with its instalments and bills and the first
    // lines, as one statement, which reads the invoice's lines back when
    // they are on screen.
    const std::shared_ptr<const db::TableInfo> deLineas = db::tableInfo(DatabaseMAESTROS, "LINEAS_FACTURAS");
    const bool leer = TLineasFactura->isActive();
    LineasGuardadas g;
    std::vector<QHash<QString, db::Value>>& guardadas = g.filas;
    bool enElBloque = false;
    auto guarda = [&](const std::array<double, 5>* importes, const std::array<QDate, 5>* fechas) {
        dm::ParteBloque vencimientos;
        if (importes) ParteVencimientosDe(*importes, *fechas, vencimientos);
        bool escritos = false;
        TFacturas->setInsertRunner([&](const db::SqlDataset::InsertPart& cabecera) {
            db::Params p = cabecera.values;
            if (importes) p.insert(p.end(), vencimientos.valores.begin(), vencimientos.valores.end());
            const db::Params deLasLineas = lineas.parametros(F, 0);
            p.insert(p.end(), deLasLineas.begin(), deLasLineas.end());
            db::Row vuelta;
            dm::Reintenta([&] {
                db::CachedQuery q(
                    DatabaseMAESTROS,
                    bloqueFactura(cabecera, importes ? &vencimientos : nullptr, *deLineas, lineas.huecosDesde(0), leer),
                    &DatabaseMAESTROS.defaultTransaction());
                q->setParamRewriting(true);
                q->setParams(p);
                q->execute();
                vuelta.clear();
                guardadas.clear();
                const size_t columnas = leer ? deLineas->columns.size() : 0,
                             deCabecera = q->columns().size() - columnas - 1;
                if (q->next()) {
                    for (size_t i = 0; i < deCabecera; ++i) vuelta.push_back(q->value(int(i)));
                    escritos = q->value(int(deCabecera)).asInt() == 1;
                }
                while (q->next()) {
                    QHash<QString, db::Value> fila;
                    for (size_t i = 0; i < columnas; ++i)
                        fila.insert(deLineas->columns[i].name.toUpper(), q->value(int(deCabecera + 1 + i)));
                    guardadas.push_back(std::move(fila));
                }
                q->close();
            });
            enElBloque = true;
            return vuelta;
        });
        struct Suelta {
            db::TableDataset* ds;
            ~Suelta() { ds->setInsertRunner({}); }
        } suelta{TFacturas};
        F.post();
        if (escritos) vencimientos.leidas({});
        return escritos;
    };
    {
        // The card the caller found.
        struct Olvida {
            QString& ficha;
            ~Olvida() { ficha.clear(); }
        } olvida{FichaVista};
        FichaVista = conFicha ? F["NOMBRE"].asString() : QString();
        GuardaFacturaNueva(porcentajes, guarda);
    }
    // Slots past the first block, or all of them when the header was
    // stored apart.
    if (!enElBloque) lineas.escribe(F);
    else g.leidas = !lineas.escribe(F, lineas.enBloque()) && leer;
    return g;
}

void dm::AreaVentas::MuestraLineasFactura(const LineasGuardadas& g) {
    if (!TLineasFactura->isActive() || TLineasFactura->isEditing()) return;
    if (g.leidas && TLineasFactura->isEmpty() && !TLineasFactura->masterChangePending())
        for (const auto& fila : g.filas) TLineasFactura->appendStored(fila);
    else TLineasFactura->refresh();
}

bool dm::AreaVentas::GeneraFacturaAlbaran() {
    db::Dataset& A = *TAlbVentas;
    if (!enDocumento(A)) return false;
    const db::Value albaran = A["ALBARAN"].value();
    dm::CambioDocumento cambio(modulo);
    cambio.toca(A);
    NotaAFacturar n = bloqueaNota(DatabaseMAESTROS, albaran);
    const Fila& nota = n.nota;
    auto rechaza = [&](const QString& texto) {
        cambio.anula();
        if (!texto.isEmpty()) ui::Messages::error(texto);
        return false;
    };
    if (nota.isEmpty()) return rechaza({});
    if (nota.value("FACTURADA").asBool()) return rechaza("El albarán ya está facturado");
    if (n.numero < 0) return rechaza("No puedo obtener Número de Factura");
    const QString serie = nota.value("SERIE_FACTURA").asString().trimmed();

    // The lines, read with the note, and what they add first: the header
    // goes in once, with its totals worked out while it is being entered,
    // with its instalments, bills and lines in one statement.
    std::vector<LineasDeAlbaran> lineas;
    lineas.emplace_back(int(albaran.asInt()), n.lineas);
    dm::Abierto facturas(*TFacturas);
    db::Dataset& F = *TFacturas;
    cambio.toca(F);
    cambio.toca(*TLineasFactura);
    cambio.toca(*TFacCliVen);
    F.append();
    F["ALMACEN"].setReadOnly(false);
    copia(nota, F, {"SERIE_FACTURA", "FACTURA", "FECHA"});
    F["SERIE_FACTURA"].setAsString(serie);
    F["FACTURA"].setAsInt(n.numero);
    F["FECHA"].setAsDate(QDate::currentDate());
    const LineasGuardadas guardadas = GuardaFacturaDeAlbaranes(lineas, &n.porcentajes, n.conFicha);
    cambio.confirma();
    MuestraLineasFactura(guardadas);
    // The note as this change left it, without reading it again.
    Fila marcada = nota;
    marcada.insert("FACTURADA", true);
    marcada.insert("FACTURA", n.numero);
    if (A.isActive() && !A.isEditing() && !A.isEmpty() && A["ALBARAN"].value() == albaran) A.takeStored(marcada);
    else releeRegistro(A);
    return true;
}

bool dm::AreaVentas::GeneraPedidoPresupuesto() {
    db::Dataset& P = *TPresupuestos;
    if (!enDocumento(P)) return false;
    const db::Value presupuesto = P["NUMERO"].value();
    dm::CambioDocumento cambio(modulo);
    cambio.toca(P);
    const Fila cabecera = bloquea(DatabaseMAESTROS, "CABECERAS_PRESUPUESTOS", "NUMERO", presupuesto);
    auto rechaza = [&](const QString& texto) {
        cambio.anula();
        if (!texto.isEmpty()) ui::Messages::error(texto);
        return false;
    };
    if (cabecera.isEmpty()) return rechaza({});
    if (!cabecera.value("ACEPTADO").asBool()) return rechaza("El presupuesto no está aprobado");
    if (cabecera.value("FACTURADO").asBool()) return rechaza("El presupuesto ya está pasado a pedido");

    dm::Abierto pedidos(*TPedClientes), lineas(*TLinPedClientes);
    db::Dataset& O = *TPedClientes;
    db::Dataset& L = *TLinPedClientes;
    cambio.toca(O);
    cambio.toca(L);
    O.append();
    if (dm::sinNumero(O["PEDIDO"])) return rechaza({});  // the counter's error was shown
    // An order just made has not been issued, whatever the quote was.
    copia(cabecera, O, {"PEDIDO", "FECHA", "EMITIDO"});
    O["FECHA"].setAsDate(QDate::currentDate());
    O["SUPEDIDO"].setAsString("N/Ppto. " + presupuesto.asString());
    O.post();
    L.applyMasterChange();

    for (const Fila& q :
         filas(DatabaseMAESTROS,
               "SELECT * FROM LINEAS_PRESUPUESTOS WHERE NUMERO = :N AND " + kNoLineasCanon + " ORDER BY NUMERO, ID",
               {{"N", presupuesto}})) {
        L.append();
        copia(q, L, {"ID", "NUMERO", "PEDIDO"});
        L["OT"].setAsString("PR:" + presupuesto.asString());
        L.post();
    }
    // The quote's reservations go: the order's lines hold them now.
    ReservasPresupuesto(presupuesto, -1);
    DatabaseMAESTROS.execute("UPDATE CABECERAS_PRESUPUESTOS SET FACTURADO = TRUE WHERE NUMERO = :N",
                             {{"N", presupuesto}});
    cambio.confirma();
    releeRegistro(P);
    return true;
}

bool dm::AreaVentas::GeneraAlbaranPedido() {
    db::Dataset& P = *TPedClientes;
    if (!enDocumento(P)) return false;
    const bool hecho = SirvePedido(P["PEDIDO"].value(), false);
    releeRegistro(P);
    return hecho;
}

bool dm::AreaVentas::ImportaPedidoAlbaran(const db::Value& Pedido) {
    if (TAlbVentas->isActive() && TAlbVentas->isEditing()) TAlbVentas->post();
    return SirvePedido(Pedido, true);
}

bool dm::AreaVentas::SirvePedido(const db::Value& pedido, bool enNotaActual) {
    Lote lote;
    dm::CambioDocumento cambio(modulo);
    cambio.toca(*TPedClientes);
    cambio.toca(*TLinPedClientes);
    const Fila cabecera = bloquea(DatabaseMAESTROS, "CABECERAS_PEDIDOS", "PEDIDO", pedido);
    if (cabecera.isEmpty()) {
        cambio.anula();
        return false;
    }

    dm::Abierto notas(*TAlbVentas), lineas(*TLinAlbVentas);
    db::Dataset& A = *TAlbVentas;
    db::Dataset& L = *TLinAlbVentas;
    cambio.toca(A);
    cambio.toca(L);
    // Imported into the note on screen when it is the order's customer's;
    // otherwise a new note, made with the first line served.
    bool creada = enNotaActual && !A.isEmpty() &&
                  A["NOMBRE"].asString().trimmed() == cabecera.value("NOMBRE").asString().trimmed();
    // The stock is looked for where the note takes it from: its warehouse.
    QString almacen = creada ? A["ALMACEN"].asString().trimmed() : cabecera.value("ALMACEN").asString().trimmed();
    if (almacen.isEmpty()) almacen = ParametrosUsuario.Almacen;
    bool servida = false;

    // The note's line of the article for the same work reference: the
    // order lines it serves are found by both.
    auto busca = [&](const QString& articulo, const QString& ot) {
        for (L.first(); !L.eof(); L.next())
            if (L["CODIGO_RECAMBIO"].asString().trimmed() == articulo && L["OT"].asString().trimmed() == ot)
                return true;
        return false;
    };
    // Writes the note line of `articulo` (a new one, or the one there when
    // `agrupa`) with `unidades` more, the rest of `valores` on a new one.
    auto escribe = [&](const QString& articulo, double unidades, bool agrupa, const Fila& valores) {
        if (agrupa && busca(articulo, valores.value("OT").asString().trimmed())) {
            L.edit();
            L["UNIDADES"].setAsDouble(L["UNIDADES"].asDouble() + unidades);
        } else {
            L.append();
            for (auto it = valores.cbegin(); it != valores.cend(); ++it) pon(L, it.key(), it.value());
            L["CODIGO_RECAMBIO"].setAsString(articulo);
            L["UNIDADES"].setAsDouble(unidades);
        }
        L["PEDIDO"].setValue(pedido);
        L.post();
    };

    const std::vector<Fila> lineasPedido =
        filas(DatabaseMAESTROS, "SELECT ID FROM LINEAS_PEDIDOS WHERE PEDIDO = :P ORDER BY PEDIDO, ID", {{"P", pedido}});
    for (const Fila& id : lineasPedido) {
        // Read again each time: serving an earlier line may have served this one too.
        const std::vector<Fila> leida =
            filas(DatabaseMAESTROS, "SELECT * FROM LINEAS_PEDIDOS WHERE ID = :ID", {{"ID", id["ID"]}});
        if (leida.empty()) continue;
        const Fila& o = leida.front();
        const QString articulo = o["CODIGO_RECAMBIO"].asString().trimmed();
        const QString sustituto = modulo.Stock().Sustituto(articulo);
        const QString servido = sustituto.isEmpty() ? articulo : sustituto;
        const double stock = modulo.Reparaciones().HayStockRecambio(almacen, servido);
        const double pendiente = o["UNIDADES"].asDouble() - o["UNIDADES_SERVIDAS"].asDouble();
        const double unidades = Parametros.StockNegativo ? pendiente : std::min(pendiente, stock);
        if (pendiente <= 0 || (stock <= 0 && !Parametros.StockNegativo)) continue;

        servida = true;
        if (!creada) {
            A.append();
            if (dm::sinNumero(A["ALBARAN"])) {  // the counter's error was shown
                cambio.anula();
                return false;
            }
            copia(cabecera, A, {"ALBARAN", "FECHA", "FACTURADA"});
            A["FECHA"].setAsDate(QDate::currentDate());
            A["BRUTO"].setAsMoney(0);
            A.post();
            L.applyMasterChange();
            almacen = A["ALMACEN"].asString().trimmed();
            creada = true;
        }

        const Fila delPedido{{"OT", o["OT"]},
                             {"DESCRIPCION", o["DESCRIPCION"]},
                             {"PRECIO", o["PRECIO"]},
                             {"DESCUENTO", o["DESCUENTO"]},
                             {"COSTE", o.value("COSTE")}};
        if (!sustituto.isEmpty()) {
            // The ordered article stays as a line of 0 units; the
            // substitute, with its own description and price, is served.
            escribe(articulo, 0, true, {{"OT", o["OT"]}, {"DESCRIPCION", o["DESCRIPCION"]}});
            const std::vector<Fila> art =
                filas(DatabaseMAESTROS, "SELECT DESCRIPCION_ARTICULO, PRECIO FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                      {{"C", sustituto}});
            Fila suyo = delPedido;
            if (!art.empty()) {
                suyo["DESCRIPCION"] = art.front().value("DESCRIPCION_ARTICULO");
                suyo["PRECIO"] = art.front().value("PRECIO");
            }
            escribe(sustituto, unidades, true, suyo);
        } else {
            escribe(articulo, unidades, !enNotaActual && Parametros.AgruparArticulos && articulo != ".", delPedido);
        }
    }

    // Every line served: the order is complete.
    const bool abierto = dm::hayFila(DatabaseMAESTROS,
                                     "SELECT FIRST 1 1 FROM LINEAS_PEDIDOS WHERE PEDIDO = :P "
                                     "AND COALESCE(UNIDADES, 0) > COALESCE(UNIDADES_SERVIDAS, 0)",
                                     {{"P", pedido}});
    if (!abierto)
        DatabaseMAESTROS.execute("UPDATE CABECERAS_PEDIDOS SET COMPLETO = TRUE WHERE PEDIDO = :P", {{"P", pedido}});
    cambio.confirma();
    if (servida) L.refresh();
    return servida;
}
