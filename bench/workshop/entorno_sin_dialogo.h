#pragma once
// The start-up of the main program with the login answered by USUARIO and
// the password in the file of brenvo-primer-usuario: no splash, no desktop
// shortcut, no look for a newer version.

#include "common/login_dialog.h"
#include "common/parameters.h"
#include "core/startup/startup.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

// The password written in `fichero` ("contraseña: ..."), empty when unreadable.
inline QString contrasenyaDeFichero(const QString& fichero) {
    QFile clave(fichero);
    if (!clave.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression linea("contraseña: (\\S+)");
    return linea.match(QString::fromUtf8(clave.readAll())).captured(1);
}

inline EntornoArranque entornoSinDialogo(const QString& usuario, const QString& contrasenya) {
    EntornoArranque e = EntornoArranque::programa();
    e.argumentos = {"Splash=N", "CrearIcono=N"};
    e.login = [=] {
        ParametrosUsuario.Usuario = usuario;
        vUsuario = usuario;
        vContrasenya = contrasenya;
        return true;
    };
    e.creaAccesoDirecto = [] {};
    e.buscaVersionNueva = [](const QString&) { return std::optional<ActualizacionPublicada>(); };
    return e;
}
