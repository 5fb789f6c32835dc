#pragma once
// The main window's keys as one table: key, modifiers, action and whether
// the focused control still sees the key. The window's key filter runs it;
// the options pop-up, the second table, only shows the shortcuts as labels,
// so no key fires twice.

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <Qt>

#include <functional>
#include <map>
#include <vector>

class QMenu;
class QWidget;

namespace db {
class Dataset;
}

namespace ui {
class KeyFilter;
}

namespace workshop {

enum class AccionTecla {
    Ninguna,           // swallowed without action
    Ayuda,             // F1
    BorraCampoActivo,  // F3, while editing
    BuscaPorCodigoBarras,
    Refresca,  // the navigator's dataset
    BuscaPorCampo,
    MostrarSeguimiento,
    EditaOGraba,  // F9
    RegistrarIncidencia,
    MostrarAlbaranGarantia,
    Cancela,
    Anterior,
    Siguiente,
    Ultimo,
    Primero,
    Inserta,
    Elimina,
    MostrarAlbaran,
    BuscaPorNumero,
    AparatosCompatibles,
    MostrarEfectos,
    MostrarFactura,
    ImprimeReparacion,
    NotasCliente,
    MostrarCliente,
    BuscaPorNombre,
    EntradaArticulo,
    MostrarPedidos,
    MostrarArticulo,
    FiltraPorValorCampo,
    MostrarCaja,
    MostrarAlbaranAgencia,  // the options pop-up only; Ctrl+K has no action
};

// Which modifiers a row asks for: without Ctrl (Shift and Alt do not
// matter), Ctrl without Alt (Shift does not matter), Ctrl with Alt.
enum class Modificador { SinCtrl, Ctrl, CtrlAlt };

struct Tecla {
    int tecla;  // Qt::Key
    Modificador modificador;
    AccionTecla accion;
    bool consume;
};

const std::vector<Tecla>& MapaTeclas();

// The row of a key press, or nullptr when the map has none.
const Tecla* BuscaTecla(int tecla, Qt::KeyboardModifiers modificadores);

// The shortcut label of an action, as the pop-up shows it ("Ctrl+B").
QString EtiquetaTecla(AccionTecla accion);

// What every part does alike on its own dataset `d` (F9 edits or saves,
// the cancel, the refresh; nothing when it is closed): false for any
// other action.
bool AccionDataset(AccionTecla a, db::Dataset* d);

// What each action does, filled by the window's parts: a row names the
// action, what it does and, when it can be unavailable, whether it is now.
// A part over a zone (the list's grid, a field of the order) is asked only
// while the focus is inside the zone, the innermost zone first; then the
// parts over the whole window, the one filled last first, so a part can
// take over what the window does by itself. A part's rows go with it.
class AccionesTeclas {
public:
    struct Fila {
        AccionTecla accion;
        std::function<void()> ejecuta;
        std::function<bool()> disponible = {};  // none: always
    };
    // `parte` owns the rows (they go when it is destroyed); `zona` null:
    // the whole window.
    void llena(QObject* parte, QWidget* zona, std::vector<Fila> filas);
    // Whether some part carries `a` out now.
    bool disponible(AccionTecla a) const;
    // Carries `a` out; false when no part does.
    bool ejecuta(AccionTecla a) const;

private:
    struct Parte {
        QPointer<QObject> dueno;
        QPointer<QWidget> zona;  // null: the whole window
        bool enZona;
        std::vector<Fila> filas;
    };
    const Fila* busca(AccionTecla a) const;
    std::vector<Parte> partes_;
};

// Runs the map on `filtro`: each pressed key of the map calls the
// action's handler (a missing handler does nothing) and is consumed as
// the map says; other keys pass.
void InstalaMapaTeclas(ui::KeyFilter& filtro, std::function<void(AccionTecla)> ejecuta);

// The options pop-up `pmOpciones`: caption and the key map's action; the
// shortcut shown is the key map's, or `atajo` for an action no key carries.
struct ItemOpcion {
    QString caption;
    AccionTecla accion;
    const char* atajo = nullptr;
};
const QList<ItemOpcion>& MenuOpciones();

// Fills `menu` with the options; an item is enabled when `disponible` says
// so for its action, each time the menu is shown.
void ConstruyeMenuOpciones(QMenu* menu, const std::function<void(AccionTecla)>& ejecuta,
                           const std::function<bool(AccionTecla)>& disponible);

}  // namespace workshop
