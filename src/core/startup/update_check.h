#pragma once
// The program update check. The suite is updated by the system's packages,
// so where the update wizard ran the program only reports that a newer
// version exists. The update server's description file is a small text
// file with a line "version=7.12.1.228"; its address is the setting URL of
// section ACTUALIZACION of the connection settings file (no check when empty).

#include <QString>

#include <optional>

inline const QString kSeccionActualizacion = QStringLiteral("ACTUALIZACION");

// URL of the description file from the settings file; empty when unset.
QString DireccionActualizacion();

// Whether dotted version `a` is later than `b` ("7.12.1.228" > "7.12.1.227").
bool VersionPosterior(const QString& a, const QString& b);

// The version the description file at `url` offers; nothing when the
// address is empty, the server cannot be reached or the file names none.
std::optional<QString> VersionPublicada(const QString& url);

// The newer version on offer, when there is one.
std::optional<QString> BuscaVersionNueva(const QString& actual);

// Tells the user that `nueva` can be installed with the system's packages.
void InformaVersionNueva(const QString& nueva, const QString& actual);
