#pragma once
// The program update: the update's files are taken only from the folder of
// the description file the settings name, and only when the description's
// Ed25519 signature checks against the update's public key and each file
// matches the SHA-256 digest the description gives for it. The old files
// stay beside the new ones ("<name>.anterior") until the new program has
// started; a new program that does not start gets the old files back.
//
// The description file (section ACTUALIZACION, key URL of the connection
// settings file) holds lines "version=7.12.2.5" and one
// "fichero=<name> <sha256 in hex>" per file of the program folder it
// replaces; "<URL>.sig" holds its signature in base64. The public key is the
// key CLAVEPUBLICA of the same section (base64), the built-in one unless set.

#include "platform/base/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A refusal or failure of the update, in Spanish for the user.
class ErrorActualizacion : public base::Error {
public:
    using base::Error::Error;
};

struct FicheroActualizacion {
    QString nombre;     // a file name of the program folder, no folders
    QByteArray sha256;  // its digest, 32 bytes
};

struct ActualizacionPublicada {
    QString url;  // of the description file; the files lie beside it
    QString version;
    QList<FicheroActualizacion> ficheros;
};

inline const QString kSeccionActualizacionClave = QStringLiteral("CLAVEPUBLICA");
// The update's public key unless the settings name another (base64 of 32 bytes).
QByteArray ClavePublicaActualizacion();

// Reads the description at `url` and its signature, checks the signature
// against `clavePublica` (32 bytes) and reads what it offers; throws
// ErrorActualizacion when it cannot be had, is not signed by that key or
// names a file that is not a plain name.
ActualizacionPublicada LeeActualizacion(const QString& url, const QByteArray& clavePublica);

// Downloads each file of `a` into `carpetaDescarga` (made when missing) and
// checks its digest; throws, leaving nothing downloaded, on any failure.
// `progreso` hears, after each file, how many are in and how many in all.
using ProgresoDescarga = std::function<void(int hechos, int ficheros)>;
void DescargaActualizacion(const ActualizacionPublicada& a, const QString& carpetaDescarga,
                           const ProgresoDescarga& progreso = {});

// Puts the downloaded files in place in `carpetaPrograma`, each old file
// kept as "<name>.anterior", and notes them in the marker
// "ACTUALIZACION.PENDIENTE" that the new program's start removes.
void InstalaActualizacion(const ActualizacionPublicada& a, const QString& carpetaDescarga,
                          const QString& carpetaPrograma);

// Starts `programa` (the updated program, in `carpetaPrograma`) and waits
// up to `esperaMs` for its start to confirm the update (ConfirmaActualizacion);
// true when it did. A program that ends or does not confirm in time is
// stopped and the old files come back (RestauraActualizacion); false.
bool ArrancaVersionNueva(const QString& programa, const QString& carpetaPrograma, int esperaMs = 60000);

// The new program's start: an update pending in `carpetaPrograma` is
// confirmed and the old files removed. Nothing when no update is pending.
void ConfirmaActualizacion(const QString& carpetaPrograma);

// The old files back in place of an update not confirmed; false when the
// update was confirmed meanwhile (or none is pending).
bool RestauraActualizacion(const QString& carpetaPrograma);

inline const QString kMarcaActualizacion = QStringLiteral("ACTUALIZACION.PENDIENTE");
inline const QString kSufijoAnterior = QStringLiteral(".anterior");
