#pragma once
// What the searches of the main window keep between them and what each one
// asks of the repair list. A search only hands over its own condition or
// number; the list builds every statement again from its base, so nothing
// of one search (its condition, an ORDER BY it carried) reaches the next,
// and the user's own restriction, which the list adds, is never dropped.

#include <QString>

#include <optional>

namespace workshop {

inline constexpr const char* kHintFiltroCampo = "Filtrar Reparaciones por Valor del Campo Seleccionado";
inline constexpr const char* kHintImagenBloqueo = "Pulse la imagen para restaurar los filtros establecidos.";

// What the list does after a search.
struct PasoLista {
    enum class Accion {
        Nada,             // the search was cancelled or its text is no number
        Reconstruye,      // rebuild with the established filters (and the extra filter)
        SoloNumero,       // show the order `numero` alone
        PosicionaNumero,  // reset to every process, rebuild, move to `numero`
    };
    Accion accion = Accion::Nada;
    int numero = 0;
    bool reiniciaFiltros = false;  // every process pressed, extra filter cleared
};

// The order number a prompt was confirmed with: a whole number, blanks
// around it allowed; nothing for a cancelled prompt or any other text.
std::optional<int> NumeroBuscado(const std::optional<QString>& texto);

// The condition without an ORDER BY part it may carry (outside literals).
QString SinOrden(const QString& condicion);

// The field searched: the focused control's field, else the default one.
QString CampoBuscado(const QString& campoFoco, const QString& porDefecto);

class BusquedasOrden {
public:
    // ---- the extra filter --------------------------------------------------
    const QString& filtroExtra() const { return filtroExtra_; }
    bool botonFiltroPulsado() const { return !filtroExtra_.isEmpty(); }
    QString hintFiltro() const;

    // ---- the prompts' shared text and the lock image -----------------------
    const QString& ultimoTexto() const { return ultimoTexto_; }
    bool imagenBloqueo() const { return imagenBloqueo_; }

    // The barcode prompt confirmed with `texto` (nothing when cancelled).
    PasoLista PorCodigoBarras(const std::optional<QString>& texto);
    // The number prompt.
    PasoLista PorNumero(const std::optional<QString>& texto);
    // The prompts themselves, prefilled with the last search text.
    PasoLista PideCodigoBarras();
    PasoLista PideNumero();
    // The lock image clicked.
    PasoLista RestauraFiltros();
    // The repair filter window returned `condicion` (with OK); an ORDER BY
    // it carries is dropped.
    PasoLista CondicionElegida(const QString& condicion);
    // The name search: the barcode search's reset, then a field search.
    PasoLista ReiniciaParaNombre();
    // The extra-filter button: clears a set filter, else sets `condicion`,
    // the "(%s = %s)" of the focused field's value.
    PasoLista AlternaFiltroCampo(const QString& condicion);
    // A new order: true when the extra filter was set (its button rises).
    bool NuevaOrden();

private:
    void recuerda(const std::optional<QString>& texto);

    QString filtroExtra_;
    QString ultimoTexto_;
    bool imagenBloqueo_ = false;
};

}  // namespace workshop
