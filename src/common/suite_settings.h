#pragma once
// Settings shared by the four programs that read the connection settings
// file (FicheroConexion()), section SEGURIDAD:
//   CLAVE         the 16-character key of Cripta
//   ADMINRESERVA  the fallback administrator password, enciphered with Cripta
// Missing keys take the defaults below; changing CLAVE means writing ADMINP
// (and ADMINRESERVA) again under the new key.

#include <QByteArray>
#include <QString>

inline const QString kSeccionSeguridad = QStringLiteral("SEGURIDAD");
inline const QString kClaveCriptaDefecto = QStringLiteral("Wq7v!Tr2pX4@nB8s");
inline const QString kAdminReservaDefecto = QStringLiteral("plumtrove");

// The key bytes (one per character); CriptaError when it is not 16
// characters of one byte each.
QByteArray ClaveCripta();

// A random key for a new installation: 16 letters and digits.
QByteArray NuevaClaveCripta();

// The fallback administrator password; empty when ADMINRESERVA cannot be
// deciphered.
QString PasswordAdminReserva();
