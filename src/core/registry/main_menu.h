#pragma once
// The main program's main menu as a table. Menu items carry the component
// names the access rights and caption translations store ("Clientes1"); an
// item is enabled when what it reaches is there each time its menu is
// shown, so a window an area registers later enables its item then, and
// never when the user's rights deny the item.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMenuBar;

namespace registry {

// What a menu item reaches: a window class ("TFClientes"), an action of the
// main window ("#PonerDepositario"), or nothing ("").
struct ItemMenu {
    QString caption;
    QString destino;
    bool oculto = false;
    QString nombre;           // component name; empty: made from the caption
    QList<ItemMenu> submenu;  // a submenu instead of an action
};

struct MenuDef {
    QString caption;
    QList<ItemMenu> items;
};

const QList<MenuDef>& MenuPrincipal();

// The component name made from a caption as the form designer makes it:
// letters and digits without accents, then the first free number.
QString NombreComponente(const QString& caption, QStringList& usados);

struct ServiciosMenu {
    // Whether a destination is there now (a registered window, an action of the window).
    std::function<bool(const QString& destino)> disponible;
    // Whether the user may use the item of that component name (default: yes).
    std::function<bool(const QString& nombre)> permitido;
    // A click on an item.
    std::function<void(const QString& destino)> ejecuta;
};

// Fills `bar` with the main menu; each menu sets its items' state again
// each time it is shown.
void ConstruyeMenuPrincipal(QMenuBar* bar, ServiciosMenu servicios);
// Sets every item's state now (after the rights were applied, say).
void ActualizaMenuPrincipal(QMenuBar* bar);

}  // namespace registry
