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
};
