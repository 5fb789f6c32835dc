#pragma once
// What the data module needs of the program around it. The module never
// includes a window header: the program installs these when it creates
// the module, and each hook has a default that works without windows.

#include <QString>

#include <functional>

struct TDMHooks {
    // Ends the program (the message loop ends). Default: QCoreApplication::quit.
    std::function<void()> TerminaAplicacion;
    // A line for the main window's start-up log. Default: nothing.
    std::function<void(const QString&)> Loguea;
    // Plays one of the program's sounds. Default: the helper library's.
    std::function<void(const QString&)> Sonido;
    // Records a deletion or change in the incident register for document
    // Doc number Num with reason Inci (fixed when Fijo). The program shows
    // the register window; the default writes the row without asking.
    std::function<void(const QString& Doc, int Num, const QString& Inci, bool Fijo)> RegistraIncidencia;
};
