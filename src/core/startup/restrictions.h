#pragma once
// What the user may do in the main program (TSAT.EstableceRestricciones):
// the user's USUARIOS row (management rights, parts of the main window, the
// repair-list condition) and the ACCESOS rows (denied menu items; "Borrar"
// denies deleting). Loaded once at start-up; changes count from the next one.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace db {
class Connection;
}

// Read by the data rules and the document windows for the whole run.
extern bool ModificarFacturas;
extern bool ModificarPedidos;
extern bool ModificarAlbaranes;
extern bool ModificarArticulos;
extern bool ModificarClientes;
extern bool ModificarProveedores;
extern QString FiltroReparaciones;

// The parts of the main window the rights govern, kept so that controls
// built after the load (the process buttons, later pages) get them too.
struct TipoRestricciones {
    bool cargadas = false;
    // The technicians' panel of the side bar (control "scrbOperarios") is
    // shown and the order's technician combo "cbOperario" enabled.
    bool SbOperarios = false;
    // Control name -> visible, in the order they are applied.
    QList<QPair<QString, bool>> controles;
    // Process button name (BbResguardo...) -> enabled; the buttons are the
    // controls of the panel "scrbProcesos", names compared without case.
    QList<QPair<QString, bool>> botonesProceso;
    // ACCESOS.OPCION of the user, in the order read: actions (menu items) of
    // those names are disabled.
    QStringList opcionesDenegadas;
    bool PuedeBorrar = true;
};
extern TipoRestricciones Restricciones;

// Loads the rights of `usuario`. False, after the information "Clave de
// acceso incorrecta.", when the row is missing or, on an administrator's
// attachment (the only one that reads hashes), its password does not match
// `contrasenya`; nothing is set then. Database errors reach the caller.
bool CargaRestricciones(db::Connection& c, const QString& usuario, const QString& contrasenya);

// Whether the user may use the menu item or action of that component name
// (compared without case); every one while no rights were loaded.
bool OpcionPermitida(const QString& nombre);

// Applies the loaded window parts to the controls of `ventana` that exist
// now; builders of later controls call it again.
void AplicaRestricciones(QWidget* ventana);

// Load and apply; `fijaPuedeBorrar` hands the deletion right to the repair
// dataset. False when the password check failed.
bool EstableceRestricciones(db::Connection& c, QWidget* ventana, const QString& usuario, const QString& contrasenya,
                            const std::function<void(bool)>& fijaPuedeBorrar);
