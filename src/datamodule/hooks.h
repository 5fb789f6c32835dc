#pragma once
// What the data module needs of the program around it. The module never
// includes a window header: the program installs these when it creates
// the module, and each hook has a default that works without windows.

#include <QString>
#include <QStringList>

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

    // ---- windows of the repair, customer and town rules ----------------------
    // The lookup window (VLoc) on `tabla` of the connection "MAESTROS", in the
    // order of `indice` (empty: the table's key), starting at `valor`. Returns
    // 1 when the user picked a row and puts its key text in `clave`, else 2.
    // Default: 2.
    std::function<int(const QString& tabla, const QString& indice, const QString& valor, QString& clave)> Localiza;
    // The customer's device chooser ("Selección Aparatos Clientes"): 1 with
    // the chosen serial number in `serie`, else 2. Default: 2.
    std::function<int(const QString& cliente, QString& serie)> SeleccionaAparatoCliente;
    // The town pick list ("Seleccione Población"): 1 with the chosen town in
    // `poblacion`, else 2. Default: 2.
    std::function<int(const QStringList& poblaciones, QString& poblacion)> SeleccionaPoblacion;
    // The main window's current order number (TSAT.Clave). Default: nothing.
    std::function<void(int numero)> ClaveReparacion;
    // The focus to the main window's expected-date edit of a new order. Default: nothing.
    std::function<void()> FocoFechaPrevista;
};
