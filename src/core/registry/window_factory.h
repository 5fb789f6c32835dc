#pragma once
// How any window of the program reaches the others without depending on
// the area that owns them: each area registers an opener under the class
// name of each of its windows ("TFClientes"), from its own RegistraVentanas,
// called by the program's start; menus, keys and other windows ask for the
// class. A menu item whose window is not registered is disabled.
//
// Windows the program makes once its main window has started and keeps for
// the run (choosers that rules and windows reuse) are registered here too
// and made by CreaPermanentes.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

class QWidget;

namespace registry {

class FabricaVentanas {
public:
    // Shows the window with `propietario` as owner (modally, freed when it
    // closes, unless the opener does otherwise).
    using Abridor = std::function<void(QWidget* propietario)>;

    static void Registra(const QString& clase, Abridor abridor);
    static void Quita(const QString& clase);
    static bool Existe(const QString& clase);
    static QStringList Registradas();

    // Opens the window; an error while it opens reaches the user through
    // ui::Messages. False when the class is not registered or failed.
    static bool Abre(const QString& clase, QWidget* propietario);

    // A window kept for the run: `crea` makes it owned by the main window.
    using Creador = std::function<QWidget*(QWidget* principal)>;
    static void RegistraPermanente(const QString& clase, Creador crea);
    // Makes every registered one not made yet, in the order registered; one
    // that fails is reported and the others are still made.
    static void CreaPermanentes(QWidget* principal);
    // The one made, or null (not registered, not made yet, or gone with its owner).
    static QWidget* Permanente(const QString& clase);
    // Tests: forgets the registered ones.
    static void QuitaPermanentes();
};

// A window kept for the run made as `new Ventana(principal)` and held in the
// area's global `global`, which forgets it when it goes.
template <class Ventana>
void RegistraPermanente(const QString& clase, Ventana*& global) {
    FabricaVentanas::RegistraPermanente(clase, [&global](QWidget* principal) -> QWidget* {
        auto* v = new Ventana(principal);
        global = v;
        QObject::connect(v, &QObject::destroyed, [&global, v] {
            if (global == v) global = nullptr;
        });
        return v;
    });
}

// A window made for one showing and freed when it closes: `Ventana(propietario)`,
// or `Ventana(*modulo, propietario)` on the area's global `modulo` (nothing
// opens while it is null), or on what `fuente()` points to; `despues` runs
// once it is gone (the opener's window shows what it changed).
template <class Ventana>
void RegistraModal(const QString& clase) {
    FabricaVentanas::Registra(clase, [](QWidget* propietario) {
        Ventana v(propietario);
        v.exec();
    });
}

template <class Ventana, class Fuente, class Despues = std::nullptr_t>
void RegistraModal(const QString& clase, Fuente fuente, Despues despues = nullptr) {
    FabricaVentanas::Registra(clase, [fuente, despues](QWidget* propietario) {
        auto* modulo = [&] {
            if constexpr (std::is_invocable_v<Fuente>) return fuente();
            else return *fuente;
        }();
        if (!modulo) return;
        {
            Ventana v(*modulo, propietario);
            v.exec();
        }
        if constexpr (!std::is_null_pointer_v<Despues>) despues(propietario);
    });
}

}  // namespace registry
