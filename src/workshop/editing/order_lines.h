#pragma once
// How the order's grids drive their datasets: the article and IRIS lookups
// on leaving a column of a lines grid, the line calculation, posting a
// pending row when a grid is left, the movement amount and paid flag, the
// cell colours, blocking the stock of quoted parts and the target of the
// quick article entry. The datasets are the data module's; what the rules
// call outside themselves comes through `OperacionesLineas`.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class Dataset;
}

namespace workshop {

enum class GridOrden { LineasPresupuesto, LineasReparacion, Incidencias, Movimientos, Estados };

struct OperacionesLineas {
    // The customer's price column (TDM.BuscaTipoPrecio).
    std::function<int(const QString& nombre)> BuscaTipoPrecio;
    std::function<void(const QString& almacen, db::Dataset& lineas, int tipoPrecio, bool permiteSinStock,
                       bool codigoBarras)>
        BuscaRecambios;
    std::function<void(const QString& almacen, db::Dataset& lineas, int tipoPrecio, bool permiteSinStock)>
        BuscaRecambiosporDescripcion;
    std::function<void(const QString& columna, db::Dataset& lineas)> BuscaIRIS;
    std::function<void(db::Dataset& lineas)> CalculosLinea;
    std::function<void(const QString& almacen, const QString& codigo, double unidades, int signo)> ActualizaStock;
};

// The price kind of an article lookup: the customer's for a non-warranty
// order, the repair type otherwise; 3 is the retail price (1) with PVPEnReparacion.
int TipoPrecioLinea(const QString& tipoReparacion, const std::function<int()>& tipoPrecioCliente, bool pvpEnReparacion);

// Whether the column is one of the IRIS codes of a repair line.
bool EsColumnaIRIS(const QString& columna);

class ReglasLineas {
public:
    // `orden` is TReparaciones; `almacenUsuario` ParametrosUsuario.Almacen.
    ReglasLineas(db::Dataset& orden, OperacionesLineas ops, QString almacenUsuario, bool pvpEnReparacion);

    // The price kind worked out at the last column exit (shared by both grids).
    int tipoPrecio() const { return tipoPrecio_; }

    // Leaving column `columna` of a lines grid over `lineas`.
    void SalidaColumna(GridOrden grid, db::Dataset& lineas, const QString& columna, bool codigoBarras);

    // Leaving a grid: posts the pending row when its key text is filled.
    // A refusal of the line rules leaves the row unposted (it propagates).
    static bool DebePublicar(GridOrden grid, const db::Dataset& ds);
    static void SalidaGrid(GridOrden grid, db::Dataset& ds);

    // Movements: the amount after a column exit, and the paid flag.
    static void SalidaColumnaMovimiento(db::Dataset& movimientos);
    static void AlternaSaldado(db::Dataset& movimientos);

    // "Bloquear stock": takes the units of the quote lines marked "S" out of
    // the order's warehouse and marks them "N". Returns the lines moved.
    int BloqueaStock(db::Dataset& lineasPresupuesto);

private:
    db::Dataset& orden_;
    OperacionesLineas ops_;
    QString almacenUsuario_;
    bool pvpEnReparacion_;
    int tipoPrecio_ = 1;
};

// Cell colours of the grids (an invalid colour: drawn normally).
struct ColoresCelda {
    QColor fondo, texto;
    bool sinTexto = false;
};
// SALDADO of a movement: green when paid, red when not, darker when selected.
ColoresCelda ColorSaldado(bool saldado, bool seleccionada);
// A reserved repair line (DESCONTAR "R"): yellow with red text unless selected.
ColoresCelda ColorLineaReparacion(const QString& descontar, bool seleccionada);

inline constexpr const char* kPreguntaBloqueaStock = "¿Desea actualizar el stock de los artículos del presupuest?";

// Where the quick article entry writes: the navigator's dataset when it is
// one of the lines grids, the repair lines otherwise.
GridOrden DestinoArticuloRapido(std::optional<GridOrden> navegador);

}  // namespace workshop
