/*
 * Applies the rules of the order's grids to their datasets: what happens when a column or a whole
 * grid is left, the paid flag of a movement, the stock taken for a quote and the cell colours.
 * Leaving a column of a lines grid works out the price kind, runs the lookup that belongs to that
 * column and then the line calculation, so the calculation sees what the lookup wrote. The exit
 * rules act only on a dataset already in edit state, while the paid flag and the stock run open
 * the edit themselves. Lookups, calculation and stock movement are callbacks, and an unset one is
 * skipped.
 */
#include "workshop/editing/order_lines.h"

#include "platform/db/dataset.h"
#include "platform/ui/messages.h"

namespace workshop {

namespace {

bool textoLleno(const db::Dataset& ds, const char* campo) {
    const db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() && !f->asString().isEmpty();
}

}  // namespace

int TipoPrecioLinea(const QString& tipoReparacion, const std::function<int()>& tipoPrecioCliente,
                    bool pvpEnReparacion) {
    // Type "1" asks for the customer's price kind, or takes 1 when there is no callback; other
    // texts are read as a number, so "2" gives 2 and a text that is no number gives 0. The change
    // from 3 to 1 below also applies to a 3 that came from the customer.
    int tipo =
        tipoReparacion == QLatin1String("1") ? (tipoPrecioCliente ? tipoPrecioCliente() : 1) : tipoReparacion.toInt();
    if (tipo == 3 && pvpEnReparacion) tipo = 1;
    return tipo;
}

bool EsColumnaIRIS(const QString& columna) {
    static const QStringList iris = {"IRIS_DEFECTO", "IRIS_CONDICION", "IRIS_SINTOMA",   "IRIS_SECCION",
                                     "IRIS_TRABAJO", "IRIS_PROBLEMA",  "IRIS_REPARACION"};
    return iris.contains(columna.toUpper());
}

ReglasLineas::ReglasLineas(db::Dataset& orden, OperacionesLineas ops, QString almacenUsuario, bool pvpEnReparacion)
    : orden_(orden),
      ops_(std::move(ops)),
      almacenUsuario_(std::move(almacenUsuario)),
      pvpEnReparacion_(pvpEnReparacion) {}

void ReglasLineas::SalidaColumna(GridOrden grid, db::Dataset& lineas, const QString& columna, bool codigoBarras) {
    if (!lineas.isEditing()) return;
    const bool reparacion = grid == GridOrden::LineasReparacion;
    const QString nombre = orden_["NOMBRE"].asString();
    tipoPrecio_ = TipoPrecioLinea(
        orden_["TIPO_REPARACION"].asString(), [&] { return ops_.BuscaTipoPrecio ? ops_.BuscaTipoPrecio(nombre) : 1; },
        pvpEnReparacion_);
    const QString almacen = reparacion ? orden_["ALMACEN"].asString() : almacenUsuario_;
    const QString col = columna.toUpper();
    if (col == QLatin1String("CODIGO_RECAMBIO")) {
        if (ops_.BuscaRecambios) ops_.BuscaRecambios(almacen, lineas, tipoPrecio_, true, codigoBarras);
    } else if (col == QLatin1String("DESCRIPCION")) {
        // The description is searched only while the line has no article code, so rewording the
        // text of a chosen part does not look up another one.
        if (lineas["CODIGO_RECAMBIO"].isNull() && ops_.BuscaRecambiosporDescripcion)
            ops_.BuscaRecambiosporDescripcion(almacen, lineas, tipoPrecio_, !reparacion);
    } else if (reparacion && EsColumnaIRIS(col)) {
        if (ops_.BuscaIRIS) ops_.BuscaIRIS(col, lineas);
    }
    if (ops_.CalculosLinea) ops_.CalculosLinea(lineas);
}

bool ReglasLineas::DebePublicar(GridOrden grid, const db::Dataset& ds) {
    if (!ds.isEditing()) return false;
    switch (grid) {
    case GridOrden::LineasPresupuesto:
    case GridOrden::LineasReparacion: return textoLleno(ds, "DESCRIPCION");
    case GridOrden::Incidencias: return textoLleno(ds, "INCIDENCIA");
    case GridOrden::Movimientos: {
        const db::Field* f = ds.findField(QStringLiteral("CODIGO_MOVIMIENTO"));
        return f && !f->isNull();
    }
    case GridOrden::Estados: return false;
    }
    return false;
}

void ReglasLineas::SalidaGrid(GridOrden grid, db::Dataset& ds) {
    if (DebePublicar(grid, ds)) ds.post();
}

void ReglasLineas::SalidaColumnaMovimiento(db::Dataset& movimientos) {
    if (!movimientos.isEditing()) return;
    const db::Field& unidades = movimientos["UNIDADES"];
    const db::Field& precio = movimientos["PRECIO"];
    // Without positive units and price the amount stays as it is, so one typed by hand is not
    // overwritten.
    if (unidades.asDouble() <= 0 || precio.asDouble() <= 0) return;
    // Exact product at four decimals, rounded half away from zero.
    const db::Decimal u = unidades.value().asDecimal(3);
    const db::Decimal p = precio.value().asDecimal(4);
    __int128 producto = __int128(u.units) * p.units;  // scale 7
    // Three plus four decimals give seven, and dividing by 1000 brings them back to four. For 1.5
    // x 0.3333 the product is 1500 * 3333 = 4999500: quotient 4999, remainder 500, rounded to
    // 5000, that is 0.5000.
    const __int128 resto = producto % 1000;
    producto /= 1000;
    if (resto >= 500) ++producto;
    else if (resto <= -500) --producto;
    movimientos["IMPORTE"].setAsMoney(db::Decimal{qint64(producto), 4});
}

void ReglasLineas::AlternaSaldado(db::Dataset& movimientos) {
    if (!movimientos.isActive() || movimientos.isEmpty()) return;
    if (!movimientos.isEditing()) movimientos.edit();
    db::Field& saldado = movimientos["SALDADO"];
    saldado.setAsBool(!saldado.asBool());
}

int ReglasLineas::BloqueaStock(db::Dataset& lineas) {
    if (!ui::Messages::askYes(QString::fromUtf8(kPreguntaBloqueaStock))) return 0;
    // Lines without a DESCONTAR column have nothing marked for stock.
    if (!lineas.findField(QStringLiteral("DESCONTAR")) || !lineas.isActive()) return 0;
    const QString almacen = orden_["ALMACEN"].asString();
    int movidas = 0;
    lineas.first();
    while (!lineas.eof()) {
        if (lineas["DESCONTAR"].asString() == QLatin1String("S")) {
            // The units leave the stock before the mark changes, and each line is posted on its
            // own. If a later line fails, the earlier ones already stand at "N" and another run
            // passes over them.
            if (ops_.ActualizaStock)
                ops_.ActualizaStock(almacen, lineas["CODIGO_RECAMBIO"].asString(), lineas["UNIDADES"].asDouble(), -1);
            lineas.edit();
            lineas["DESCONTAR"].setAsString(QStringLiteral("N"));
            lineas.post();
            ++movidas;
        }
        lineas.next();
    }
    return movidas;
}

ColoresCelda ColorSaldado(bool saldado, bool seleccionada) {
    ColoresCelda c;
    c.sinTexto = true;
    if (saldado) c.fondo = seleccionada ? QColor(0x00, 0x80, 0x00) : QColor(0x00, 0xFF, 0x00);
    else c.fondo = seleccionada ? QColor(0x80, 0x00, 0x00) : QColor(0xFF, 0x00, 0x00);
    return c;
}

ColoresCelda ColorLineaReparacion(const QString& descontar, bool seleccionada) {
    ColoresCelda c;
    if (descontar == QLatin1String("R") && !seleccionada) {
        c.fondo = QColor(0xFF, 0xFF, 0x00);
        c.texto = QColor(0xFF, 0x00, 0x00);
    }
    return c;
}

GridOrden DestinoArticuloRapido(std::optional<GridOrden> navegador) {
    if (navegador == GridOrden::LineasPresupuesto || navegador == GridOrden::LineasReparacion) return *navegador;
    return GridOrden::LineasReparacion;
}

}  // namespace workshop
