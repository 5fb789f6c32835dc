/*
 * Turns key presses into actions and finds the part of the window that carries each one out. One
 * static table serves both the key filter, which looks presses up in it, and the pop-up menu,
 * which takes its shortcut labels from it. AccionesTeclas holds the handlers: disponible and
 * ejecuta share one search, by focus and then by fill order, so both follow the same choice. The
 * dataset actions common to several parts sit in AccionDataset.
 */
#include "workshop/key_map.h"

#include "platform/db/dataset.h"
#include "platform/ui/key_filter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace workshop {

const std::vector<Tecla>& MapaTeclas() {
    using A = AccionTecla;
    using M = Modificador;
    // Order matters twice. A key press takes the first row that matches, so a repeated key and
    // modifier would never be reached. A label takes the first row of its action: BuscaPorCampo is
    // on F7 and Ctrl+F7 and shows as F7. Rows with Ninguna just swallow the key.
    static const std::vector<Tecla> mapa = {
        {Qt::Key_F1, M::SinCtrl, A::Ayuda, true},
        {Qt::Key_F3, M::SinCtrl, A::BorraCampoActivo, true},
        {Qt::Key_F4, M::SinCtrl, A::BuscaPorCodigoBarras, false},
        {Qt::Key_F5, M::SinCtrl, A::Refresca, false},
        {Qt::Key_F7, M::SinCtrl, A::BuscaPorCampo, true},
        {Qt::Key_F8, M::SinCtrl, A::MostrarSeguimiento, true},
        {Qt::Key_F9, M::SinCtrl, A::EditaOGraba, true},
        {Qt::Key_F12, M::SinCtrl, A::RegistrarIncidencia, true},

        {Qt::Key_A, M::CtrlAlt, A::MostrarAlbaranGarantia, true},

        {Qt::Key_Backspace, M::Ctrl, A::Cancela, true},
        {Qt::Key_Return, M::Ctrl, A::Ninguna, true},
        {Qt::Key_Enter, M::Ctrl, A::Ninguna, true},
        {Qt::Key_PageUp, M::Ctrl, A::Anterior, true},
        {Qt::Key_PageDown, M::Ctrl, A::Siguiente, true},
        {Qt::Key_End, M::Ctrl, A::Ultimo, true},
        {Qt::Key_Home, M::Ctrl, A::Primero, true},
        {Qt::Key_Insert, M::Ctrl, A::Inserta, true},
        {Qt::Key_Delete, M::Ctrl, A::Elimina, true},
        {Qt::Key_A, M::Ctrl, A::MostrarAlbaran, true},
        {Qt::Key_B, M::Ctrl, A::BuscaPorNumero, true},
        {Qt::Key_D, M::Ctrl, A::AparatosCompatibles, false},
        {Qt::Key_E, M::Ctrl, A::MostrarEfectos, true},
        {Qt::Key_F, M::Ctrl, A::MostrarFactura, true},
        {Qt::Key_G, M::Ctrl, A::ImprimeReparacion, true},
        {Qt::Key_I, M::Ctrl, A::NotasCliente, true},
        {Qt::Key_L, M::Ctrl, A::MostrarCliente, false},
        {Qt::Key_N, M::Ctrl, A::BuscaPorNombre, true},
        {Qt::Key_O, M::Ctrl, A::EntradaArticulo, false},
        {Qt::Key_P, M::Ctrl, A::MostrarPedidos, true},
        {Qt::Key_R, M::Ctrl, A::MostrarArticulo, true},
        {Qt::Key_T, M::Ctrl, A::Ninguna, true},
        {Qt::Key_F5, M::Ctrl, A::FiltraPorValorCampo, true},
        {Qt::Key_F6, M::Ctrl, A::Ninguna, true},
        {Qt::Key_F7, M::Ctrl, A::BuscaPorCampo, true},
        {Qt::Key_F8, M::Ctrl, A::MostrarCaja, true},
    };
    return mapa;
}

const Tecla* BuscaTecla(int tecla, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Without Ctrl, Alt is ignored: Alt+F9 matches the F9 row, while Alt+A looks for a plain A
    // row, finds none and passes.
    const Modificador m = !ctrl ? Modificador::SinCtrl : alt ? Modificador::CtrlAlt : Modificador::Ctrl;
    for (const Tecla& t : MapaTeclas())
        if (t.tecla == tecla && t.modificador == m) return &t;
    return nullptr;
}

QString EtiquetaTecla(AccionTecla accion) {
    for (const Tecla& t : MapaTeclas()) {
        if (t.accion != accion) continue;
        int k = t.tecla;
        // QKeySequence takes key and modifiers or-ed into a single int.
        if (t.modificador == Modificador::Ctrl) k |= Qt::CTRL;
        if (t.modificador == Modificador::CtrlAlt) k |= Qt::CTRL | Qt::ALT;
        return QKeySequence(k).toString(QKeySequence::NativeText);
    }
    // No key carries the action, so the label is empty; such a menu entry brings its own `atajo`.
    return {};
}

const QList<ItemOpcion>& MenuOpciones() {
    using A = AccionTecla;
    static const QList<ItemOpcion> o = {
        {"Buscar Reparación", A::BuscaPorCampo},
        {"Buscar Reparación por Código de Barras", A::BuscaPorCodigoBarras},
        {"Buscar Reparación por Número", A::BuscaPorNumero},
        {"Buscar Reparación por Nombre", A::BuscaPorNombre},
        {"Mostrar Factura", A::MostrarFactura},
        {"Mostrar Efectos", A::MostrarEfectos},
        {"Mostrar  Pedidos", A::MostrarPedidos},
        {"Mostrar Albarán", A::MostrarAlbaran},
        {"Mostrar Albarán Garantía", A::MostrarAlbaranGarantia},
        {"Mostar Notas y Pagos Cliente", A::NotasCliente},
        {"Mostrar Artículo", A::MostrarArticulo},
        {"Mostrar Cliente", A::MostrarCliente},
        {"Mostrar Caja", A::MostrarCaja},
        {"Mostrar Seguimiento", A::MostrarSeguimiento},
        {"Registrar Incidencia", A::RegistrarIncidencia},
        {"Imprimir Formato Gráfico", A::ImprimeReparacion},
        {"Entrada Artículo Rápida", A::EntradaArticulo},
        {"Mostrar Aparatos en Taller", A::AparatosCompatibles},
        {"Mostar Albarán de Agencia", A::MostrarAlbaranAgencia, "Ctrl+K"},
    };
    return o;
}

void ConstruyeMenuOpciones(QMenu* menu, const std::function<void(AccionTecla)>& ejecuta,
                           const std::function<bool(AccionTecla)>& disponible) {
    for (const ItemOpcion& o : MenuOpciones()) {
        // "\t" puts the key in the shortcut column without binding it.
        const QString atajo = o.atajo ? QString::fromLatin1(o.atajo) : EtiquetaTecla(o.accion);
        QAction* a = menu->addAction(o.caption + "\t" + atajo);
        // The action travels in the item's data, where actualiza reads it back.
        a->setData(int(o.accion));
        const AccionTecla accion = o.accion;
        // Copies are captured because the connection outlives this call and its reference
        // parameters.
        QObject::connect(a, &QAction::triggered, menu, [ejecuta, accion] {
            if (ejecuta) ejecuta(accion);
        });
    }
    // Walks all actions of the menu, not just those added here; one without data reads as 0,
    // Ninguna. An empty `disponible` disables them all.
    auto actualiza = [menu, disponible] {
        for (QAction* a : menu->actions()) a->setEnabled(disponible && disponible(AccionTecla(a->data().toInt())));
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, actualiza);
    // Sets the states at once, before the menu is first shown.
    actualiza();
}

void InstalaMapaTeclas(ui::KeyFilter& filtro, std::function<void(AccionTecla)> ejecuta) {
    filtro.setHandler([ejecuta = std::move(ejecuta)](QKeyEvent* e) {
        const Tecla* t = BuscaTecla(e->key(), e->modifiers());
        if (!t) return false;
        if (t->accion != AccionTecla::Ninguna && ejecuta) ejecuta(t->accion);
        // The table decides, not what the action did: Ctrl+L runs its action and still passes on.
        // `t` stays valid after the action because the table is static.
        return t->consume;
    });
}

void AccionesTeclas::llena(QObject* parte, QWidget* zona, std::vector<Fila> filas) {
    // Rows of destroyed parts are cleared out here. A living part that calls again adds a second
    // set; its first set stays.
    std::erase_if(partes_, [](const Parte& p) { return !p.dueno; });
    // The third field records that a zone was given. `zona` turns null when its widget is
    // destroyed, and without the flag those rows would then apply to the whole window.
    partes_.push_back({parte, zona, zona != nullptr, std::move(filas)});
}

// A row that is unavailable now does not end the search: it goes on to the outer zones and then to
// the whole-window parts. Sets on the same zone are tried in the order they were filled,
// whole-window sets in reverse. The pointer lasts only until the table changes.
const AccionesTeclas::Fila* AccionesTeclas::busca(AccionTecla a) const {
    auto fila = [a](const Parte& p) -> const Fila* {
        if (!p.dueno) return nullptr;
        for (const Fila& f : p.filas)
            if (f.accion == a && (!f.disponible || f.disponible())) return &f;
        return nullptr;
    };
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        for (const Parte& p : partes_)
            if (p.enZona && p.zona == w)
                if (const Fila* f = fila(p)) return f;
    for (auto p = partes_.rbegin(); p != partes_.rend(); ++p)
        if (!p->enZona)
            if (const Fila* f = fila(*p)) return f;
    return nullptr;
}

bool AccionesTeclas::disponible(AccionTecla a) const { return busca(a) != nullptr; }

bool AccionesTeclas::ejecuta(AccionTecla a) const {
    const Fila* f = busca(a);
    if (!f) return false;
    // A copy: the action may fill or empty the table.
    const std::function<void()> accion = f->ejecuta;
    if (accion) accion();
    // True even when the row has no function, since a part did claim the action.
    return true;
}

// True means the action is one of these three, even if the dataset was null or closed and nothing
// happened.
bool AccionDataset(AccionTecla a, db::Dataset* d) {
    switch (a) {
    case AccionTecla::EditaOGraba:
        if (!d || !d->isActive()) break;
        if (d->isEditing()) d->post();
        else d->edit();
        break;
    case AccionTecla::Cancela:
        if (d && d->isActive()) d->cancel();
        break;
    case AccionTecla::Refresca:
        if (d && d->isActive()) d->refresh();
        break;
    default: return false;
    }
    return true;
}

}  // namespace workshop
