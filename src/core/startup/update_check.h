#pragma once
// The program update check. The update server's description file is a
// small signed text file with a line "version=7.12.1.228" and the files it
// replaces (program_update.h); its address is the setting URL of section
// ACTUALIZACION of the connection settings file (no check when empty).

#include "core/startup/program_update.h"

#include <QString>

#include <optional>

inline const QString kSeccionActualizacion = QStringLiteral("ACTUALIZACION");

// URL of the description file from the settings file; empty when unset.
QString DireccionActualizacion();

// Whether dotted version `a` is later than `b` ("7.12.1.228" > "7.12.1.227").
bool VersionPosterior(const QString& a, const QString& b);

// The newer version on offer, signed by the update's key, when there is
// one; a description that cannot be had or is not so signed is said.
std::optional<ActualizacionPublicada> BuscaVersionNueva(const QString& actual);

// Tells the user that `nueva` can be installed with the system's packages.
void InformaVersionNueva(const QString& nueva, const QString& actual);
