#pragma once
// The main window's main menu and options pop-up as tables. Menu items
// carry the component names the access rights and caption translations
// store ("Clientes1"); an item is enabled only when what it reaches exists.

#include "workshop/mapa_teclas.h"

#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

namespace workshop {

// What a menu item reaches: a window class ("TFClientes"), an action of the
// main window ("#PonerDepositario"), or nothing ("").
struct ItemMenu {
    QString caption;
    QString destino;
    bool oculto = false;
    QString nombre;              // component name; empty: made from the caption
    QList<ItemMenu> submenu;     // a submenu instead of an action
};

struct MenuDef {
    QString caption;
    QList<ItemMenu> items;
};

const QList<MenuDef>& MenuPrincipal();

// The component name made from a caption as the form designer makes it:
// letters and digits without accents, then the first free number.
QString NombreComponente(const QString& caption, QStringList& usados);

// Fills `bar` with the main menu. An item is enabled when `disponible`
// says its destination exists; a click calls `ejecuta` with it.
void ConstruyeMenuPrincipal(QMenuBar* bar, const std::function<bool(const QString&)>& disponible,
                            const std::function<void(const QString&)>& ejecuta);

// The options pop-up `pmOpciones`: caption and the key map's action.
struct ItemOpcion {
    QString caption;
    AccionTecla accion;
};
const QList<ItemOpcion>& MenuOpciones();

// Fills `menu` with the options; the shortcut is only a label (the key
// map carries it out), so a key never fires twice.
void ConstruyeMenuOpciones(QMenu* menu, const std::function<void(AccionTecla)>& ejecuta);

}  // namespace workshop
