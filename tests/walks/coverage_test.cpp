// The walks' coverage of the main menu: every item a user sees is opened
// by some walk (a menu({...}) call in tests/walks) or listed in
// tests/walks/README.md under "Sin recorrer todavía"; the README's list of
// walked items names each one the walks open, and nothing else. Reads the
// sources and the menu's own table; starts no program.

#include "core/registry/main_menu.h"
#include "walks/coverage.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <functional>

namespace {

// Every item of the menu a user sees, as "Menú > Item" (> Subitem).
QStringList ItemsDelMenu() {
    QStringList r;
    const std::function<void(const QString&, const QList<registry::ItemMenu>&)> recorre =
        [&](const QString& ruta, const QList<registry::ItemMenu>& items) {
            for (const registry::ItemMenu& i : items) {
                if (i.oculto) continue;
                const QString aqui = ruta + " > " + walk::Limpia(i.caption);
                if (i.submenu.isEmpty()) r << aqui;
                else recorre(aqui, i.submenu);
            }
        };
    for (const registry::MenuDef& m : registry::MenuPrincipal()) recorre(walk::Limpia(m.caption), m.items);
    return r;
}

TEST(Cobertura, menuPrincipal) {
    const QStringList menu = ItemsDelMenu();
    ASSERT_GT(menu.size(), 100) << "el menú principal leído de su tabla";
    const QMap<QString, QString> recorridos = walk::MenusRecorridos();
    const QStringList enLista = walk::ListaDelReadme("Recorridos");
    ASSERT_FALSE(enLista.isEmpty()) << "README.md de los paseos, sección «Recorridos»";
    const QString mal = walk::ComparaCobertura(menu, recorridos.keys(), walk::ListaDelReadme("Sin recorrer todavía"),
                                               "Sin recorrer todavía");
    EXPECT_TRUE(mal.isEmpty()) << "Menú principal: " << mal.toStdString();

    QStringList sinListar, listadoSinRecorrer, noEsDelMenu;
    for (auto i = recorridos.cbegin(); i != recorridos.cend(); ++i) {
        if (!enLista.contains(i.key())) sinListar << i.key() + " (" + i.value() + ")";
        if (!menu.contains(i.key())) noEsDelMenu << i.key() + " (" + i.value() + ")";
    }
    for (const QString& i : enLista)
        if (!recorridos.contains(i)) listadoSinRecorrer << i;
    EXPECT_TRUE(sinListar.isEmpty()) << "Items que un paseo abre y «Recorridos» no nombra:\n  "
                                     << sinListar.join("\n  ").toStdString();
    EXPECT_TRUE(listadoSinRecorrer.isEmpty())
        << "Items de «Recorridos» que ningún paseo abre:\n  " << listadoSinRecorrer.join("\n  ").toStdString();
    EXPECT_TRUE(noEsDelMenu.isEmpty()) << "Items que un paseo abre y el menú principal no tiene:\n  "
                                       << noEsDelMenu.join("\n  ").toStdString();
}

}  // namespace
