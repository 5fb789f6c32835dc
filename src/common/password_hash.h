#pragma once
// User passwords of USUARIOS.CONTRASENYA: stored as libsodium's
// crypto_pwhash_str (Argon2id) text and checked in code. Rows the converter
// carried over may still hold the plain password: such a row is checked as
// it stands once and rehashed on that login.

#include "platform/base/error.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
}

class PasswordHashError : public base::Error {
public:
    using base::Error::Error;
};

// A new salted hash of the password (PasswordHashError when the memory for
// it cannot be had).
QString HashContrasenya(const QString& contrasenya);

// Whether a stored value is a hash of ours rather than a plain password.
bool EsHashContrasenya(const QString& almacenada);

// Whether a typed password matches the stored value (hash or plain). An
// empty typed password never matches, nor does an empty stored value.
bool ContrasenyaCoincide(const QString& almacenada, const QString& tecleada);

// A fresh random password of `longitud` letters and digits (no look-alikes).
QString GeneraContrasenya(int longitud = 16);

// The login check shared by the main program and the till: the USUARIOS row
// of `usuario` exists and `contrasenya` matches its CONTRASENYA. A matching
// plain password, or a hash of older cost settings, is rewritten as a new
// hash (`rehashea` false leaves the row alone). Database errors reach the caller.
// `mientras` runs on the caller's thread while the hash, a tenth of a second
// of one core, is checked on another; the answer waits for both.
bool VerificaContrasenyaUsuario(db::Connection& c, const QString& usuario, const QString& contrasenya,
                                bool rehashea = true, const std::function<void()>& mientras = {});

// Stores a new password of `usuario` as its hash through CAMBIA_CONTRASENYA,
// which lets a working role change its own password only (the administrator
// anyone's); a user's own change through a server changes its server
// account too, in the same transaction. Database errors (the procedure's
// refusal among them) reach the caller.
void CambiaContrasenya(db::Connection& c, const QString& usuario, const QString& nueva);
