#pragma once
// The login row of this run in LOGINS and the user's filter state, written
// at start-up and when the main window closes.

#include <QString>

class QWidget;

namespace db {
class Connection;
}

// Inserts the LOGINS row of the user with the entry time now; its ID.
qint64 RegistraEntrada(db::Connection& c, const QString& usuario);
// Sets the exit time now on that row (and only on it).
void RegistraSalida(db::Connection& c, qint64 idLogin);

// The process filter bar as "1"/"0" per button, in the panel's control
// order; and back: button i is down when character i is "1", up otherwise
// (also past the end of the text).
QString BotonesFiltroDe(const QWidget* panel);
void AplicaBotonesFiltro(QWidget* panel, const QString& botones);

// What closing the main window stores of the user: the filter buttons, the
// technician of the filter combo, then ParametrosUsuario.Guarda.
void GuardaEstadoUsuario(db::Connection& c, const QWidget* panelFiltro, const QString& operario);
