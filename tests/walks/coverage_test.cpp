// The walks' coverage of the main menu: every item a user sees is opened
// by some walk (a menu({...}) call in tests/walks) or listed in
// tests/walks/README.md under "Sin recorrer todavía"; the README's list of
// walked items names each one the walks open, and nothing else. Reads the
// sources and the menu's own table; starts no program.

#include "core/registry/main_menu.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

QString limpia(QString s) {
    s.remove(QRegularExpression("&(?!&)"));
    return s.simplified();
}

// Every item of the menu a user sees, as "Menú > Item" (> Subitem).
QStringList ItemsDelMenu() {
    QStringList r;
    const std::function<void(const QString&, const QList<registry::ItemMenu>&)> recorre =
        [&](const QString& ruta, const QList<registry::ItemMenu>& items) {
            for (const registry::ItemMenu& i : items) {
                if (i.oculto) continue;
                const QString aqui = ruta + " > " + limpia(i.caption);
                if (i.submenu.isEmpty()) r << aqui;
                else recorre(aqui, i.submenu);
            }
        };
    for (const registry::MenuDef& m : registry::MenuPrincipal()) recorre(limpia(m.caption), m.items);
    return r;
}

QString Lee(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString Carpeta() { return qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/tests/walks"; }

// The items the walks' sources open with menu({...}), each with where.
QMap<QString, QString> ItemsRecorridos() {
    QMap<QString, QString> r;
    const QRegularExpression llamada(R"(\bmenu\(\s*\{([^}]*)\}\s*\))");
    const QRegularExpression cadena(R"re("((?:[^"\\]|\\.)*)")re");
    for (const QString& nombre : QDir(Carpeta()).entryList({"*.cpp"}, QDir::Files)) {
        if (nombre == "coverage_test.cpp") continue;
        const QString texto = Lee(Carpeta() + "/" + nombre);
        for (auto m = llamada.globalMatch(texto); m.hasNext();) {
            QStringList partes;
            for (auto c = cadena.globalMatch(m.next().captured(1)); c.hasNext();)
                partes << limpia(c.next().captured(1));
            if (partes.size() >= 2) r.insert(partes.join(" > "), nombre);
        }
    }
    return r;
}

// The items the README lists under a heading: lines "- `Menú > Item` ...".
QStringList ListaDelReadme(const QString& readme, const QString& titulo) {
    QStringList r;
    bool dentro = false;
    const QRegularExpression item(R"(^\s*[-*]\s*`([^`]+)`)");
    for (const QString& linea : readme.split('\n')) {
        if (linea.startsWith("## ")) dentro = linea.mid(3).trimmed() == titulo;
        else if (dentro)
            if (const auto m = item.match(linea); m.hasMatch()) r << limpia(m.captured(1));
    }
    return r;
}

TEST(Cobertura, menuPrincipal) {
    const QString readme = Lee(Carpeta() + "/README.md");
    ASSERT_FALSE(readme.isEmpty()) << "no se lee " << Carpeta().toStdString() << "/README.md";
    const QStringList menu = ItemsDelMenu();
    ASSERT_GT(menu.size(), 100) << "el menú principal leído de su tabla";
    const QMap<QString, QString> recorridos = ItemsRecorridos();
    const QStringList enLista = ListaDelReadme(readme, "Recorridos");
    const QStringList pendientes = ListaDelReadme(readme, "Sin recorrer todavía");

    QStringList enNinguno, pendienteRecorrido, sinListar, listadoSinRecorrer, noEsDelMenu;
    for (const QString& i : menu) {
        if (!recorridos.contains(i) && !pendientes.contains(i)) enNinguno << i;
        if (recorridos.contains(i) && pendientes.contains(i)) pendienteRecorrido << i + " (" + recorridos[i] + ")";
        if (recorridos.contains(i) && !enLista.contains(i)) sinListar << i + " (" + recorridos[i] + ")";
    }
    for (const QString& i : enLista)
        if (!recorridos.contains(i)) listadoSinRecorrer << i;
    for (const QString& i : enLista + pendientes + recorridos.keys())
        if (!menu.contains(i)) noEsDelMenu << i;
    noEsDelMenu.removeDuplicates();

    EXPECT_TRUE(enNinguno.isEmpty()) << "Items del menú que ningún paseo abre ni están en «Sin recorrer todavía»:\n  "
                                     << enNinguno.join("\n  ").toStdString();
    EXPECT_TRUE(pendienteRecorrido.isEmpty())
        << "Items en «Sin recorrer todavía» que un paseo ya abre (quítelos de esa lista y póngalos en «Recorridos»):\n  "
        << pendienteRecorrido.join("\n  ").toStdString();
    EXPECT_TRUE(sinListar.isEmpty()) << "Items que un paseo abre y «Recorridos» no nombra:\n  "
                                     << sinListar.join("\n  ").toStdString();
    EXPECT_TRUE(listadoSinRecorrer.isEmpty())
        << "Items de «Recorridos» que ningún paseo abre:\n  " << listadoSinRecorrer.join("\n  ").toStdString();
    EXPECT_TRUE(noEsDelMenu.isEmpty()) << "Items que el menú principal no tiene:\n  "
                                       << noEsDelMenu.join("\n  ").toStdString();
}

}  // namespace
