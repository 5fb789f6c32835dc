#pragma once
// What the data module needs of the program around it. The module never
// includes a window header: the program installs these when it creates
// the module, and each hook has a default that works without windows.

#include <QString>
#include <QStringList>

#include <functional>

// What the user picked in the article lookup window.
struct TArticuloElegido {
    QString Codigo;         // the article's code
    QString Serie;          // the serial the window's serial list stands on (empty: none)
    double StockSerie = 0;  // that serial's stock
};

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

    // ---- windows of the spare-part search and the IRIS codes -----------------
    // The article lookup window (TVLocArt) on `valor`, in the order of
    // `indice` (empty: by code). True when the user picked an article, with
    // it in `elegido`. Not installed: nothing is picked.
    std::function<bool(const QString& indice, const QString& valor, TArticuloElegido& elegido)> LocalizaArticulo;
    // The article-notes window. Not installed: nothing is shown.
    std::function<void(const QString& codigo, const QString& notas)> MuestraNotasArticulo;
    // The IRIS code lookup of field `campo` (IRIS_DEFECTO, IRIS_SINTOMA,
    // IRIS_SECCION: their own windows; IRIS_REPARACION, IRIS_CONDICION: the
    // lookup window on `tabla` restricted to OBJETO = `objeto`), starting at
    // `valor`. True with the chosen code in `codigo`. Not installed: no pick.
    std::function<bool(const QString& campo, const QString& tabla, const QString& objeto, const QString& valor,
                       QString& codigo)>
        BuscaCodigoIRIS;
};
