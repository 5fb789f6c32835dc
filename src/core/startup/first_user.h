#pragma once
// The first user of a new database, made by the installation: a database
// user with its role, and its USUARIOS row with every right and a password
// drawn at random, stored only as its hash. Nothing of it is built in.

#include <QList>
#include <QPair>
#include <QString>

namespace db {
class Connection;
class Transaction;
}  // namespace db

struct PrimerUsuario {
    QString usuario = QStringLiteral("ADMINISTRADOR");
    // The database administrator's role: the tables the schema upgrade adds
    // are granted to no other role, and the start-up opens some of them.
    QString rol = QStringLiteral("RDB$ADMIN");
    // Through a server the user goes into its security database; the
    // embedded engine does not authenticate, there the role grant is what counts.
    bool usuarioServidor = false;
};

// Whether a USUARIOS row of that name exists.
bool ExisteUsuario(db::Connection& c, const QString& usuario);

// Creates the user on a connection open as the administrator and returns
// its password. All or nothing: a failure leaves no row and no grant.
// Names must be plain identifiers (std::invalid_argument otherwise).
// On a new database (no general settings yet) it also stores what a shop
// needs to sell on its first day (PreparaBaseNueva), in the same change.
QString CreaPrimerUsuario(db::Connection& c, const PrimerUsuario& u);

// The first day's settings of a database whose PARAMETROS has no row yet:
// series "01" with its counters, warehouse "01", the cash payment form, the
// general settings' VAT types, payment form, billing kind and the accounts
// of the usual Spanish chart, the user's series and warehouse, VAT
// sub-accounts for every rate and surcharge, and articles that control
// stock. A database with settings is left as it is (returns false).
bool PreparaBaseNueva(db::Connection& c, db::Transaction& t, const QString& usuario);

// Creates (or alters) the server's user `nombre`, a plain identifier, with
// that password, inside `t`. The password is never part of a statement's
// text nor of the error given when this fails.
void CreaUsuarioServidor(db::Connection& c, db::Transaction& t, const QString& nombre, const QString& contrasenya);

// A database put on a server: every user of USUARIOS becomes a server
// account with a fresh password, which becomes its program password too, in
// one transaction. The names and passwords, in the users' order.
QList<QPair<QString, QString>> DaAltaUsuariosServidor(db::Connection& c);

// Writes the user and password to `fichero`, readable and writable only by
// its owner (std::runtime_error when it cannot).
void GuardaCredenciales(const QString& fichero, const QString& usuario, const QString& contrasenya);
