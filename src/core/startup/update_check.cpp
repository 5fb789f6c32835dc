#include "core/startup/update_check.h"

#include "common/program_files.h"
#include "platform/files/ini_file.h"
#include "platform/net/http.h"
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

std::optional<QString> VersionPublicada(const QString& url) {
    if (url.isEmpty()) return std::nullopt;
    QByteArray cuerpo;
    try {
        net::HttpRequest r;
        r.url = url;
        r.userAgent = "TWebUpdate";
        r.timeoutMs = 10000;
        cuerpo = net::send(r).body;
    } catch (const std::exception&) {
        // Like the wizard: no server, no update; the start-up goes on.
        return std::nullopt;
    }
    for (const QString& linea : QString::fromUtf8(cuerpo).split('\n')) {
        const qsizetype igual = linea.indexOf('=');
        if (igual < 0 || linea.left(igual).trimmed().compare("version", Qt::CaseInsensitive) != 0) continue;
        const QString v = linea.mid(igual + 1).trimmed();
        if (!v.isEmpty()) return v;
    }
    return std::nullopt;
}

std::optional<QString> BuscaVersionNueva(const QString& actual) {
    std::optional<QString> v = VersionPublicada(DireccionActualizacion());
    if (v && VersionPosterior(*v, actual)) return v;
    return std::nullopt;
}

void InformaVersionNueva(const QString& nueva, const QString& actual) {
    ui::Messages::information(QString("Se ha detectado una nueva versión\n\nNueva versión: %1\nVersión actual: %2\n\n"
                                      "Instálela con el gestor de paquetes del sistema.")
                                  .arg(nueva, actual));
}
