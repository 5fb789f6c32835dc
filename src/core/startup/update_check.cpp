/*
 * Finds out whether a later program version is on offer and words the notice about it.
 * BuscaVersionNueva takes the address from the connection settings, reads the description with the
 * public key and compares its version with the running one. A description that cannot be read is
 * shown as an error and then counts as nothing on offer.
 */
#include "core/startup/update_check.h"

#include "common/program_files.h"
#include "platform/files/ini_file.h"
#include "platform/ui/messages.h"

#include <QStringList>

QString DireccionActualizacion() {
    return files::IniFile(FicheroConexion()).value(kSeccionActualizacion, "URL").trimmed();
}

bool VersionPosterior(const QString& a, const QString& b) {
    const QStringList x = a.split('.'), y = b.split('.');
    for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
        const int p = i < x.size() ? x[i].toInt() : 0;
        const int q = i < y.size() ? y[i].toInt() : 0;
        if (p != q) return p > q;
    }
    return false;
}

std::optional<ActualizacionPublicada> BuscaVersionNueva(const QString& actual) {
    const QString url = DireccionActualizacion();
    if (url.isEmpty()) return std::nullopt;
    try {
        ActualizacionPublicada a = LeeActualizacion(url, ClavePublicaActualizacion());
        if (VersionPosterior(a.version, actual)) return a;
    } catch (const ErrorActualizacion& e) {
        // The start-up goes on with this version.
        ui::Messages::error(e.message());
    }
    return std::nullopt;
}

void InformaVersionNueva(const QString& nueva, const QString& actual) {
    ui::Messages::information(QString("Se ha detectado una nueva versión\n\nNueva versión: %1\nVersión actual: %2\n\n"
                                      "Instálela con el gestor de paquetes del sistema.")
                                  .arg(nueva, actual));
}
