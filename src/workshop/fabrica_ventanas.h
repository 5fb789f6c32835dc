#pragma once
// How the main window reaches the other windows of the program: each
// window registers an opener under its class name ("TFClientes"); the menu
// items and keys ask for the class. A window that is not registered yet
// leaves its menu item disabled.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace workshop {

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
};

// Registers the windows of the program that exist today.
void RegistraVentanasPrograma();

}  // namespace workshop
