#pragma once
// User passwords (USUARIOS.CONTRASENYA) are kept as Argon2id hash strings
// of libsodium's crypto_pwhash_str, never in the clear. Rows that still
// hold a plain password from an older version are told apart by the
// hash's prefix.

#include <QString>

// The hash string of `password` (at most 128 characters). An empty password
// gives an empty text: there is nothing to protect and logins refuse it.
QString CalculaHashPassword(const QString& password);

// True when `stored` is a hash string that `password` matches.
bool CompruebaHashPassword(const QString& stored, const QString& password);

// True when `stored` is a hash string rather than a plain password.
bool EsHashPassword(const QString& stored);

// True when `stored` was made with weaker limits than the current ones.
bool NecesitaRehash(const QString& stored);
