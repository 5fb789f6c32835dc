/*
 * Reads the cipher key and the fallback administrator password from the connection settings file,
 * and generates new keys.
 */
#include "common/suite_settings.h"

#include "common/cripta.h"
#include "common/program_files.h"
#include "platform/files/ini_file.h"

#include <QRandomGenerator>

QByteArray ClaveCripta() {
    files::IniFile ini(FicheroConexion());
    QString clave = ini.value(kSeccionSeguridad, "CLAVE", kClaveCriptaDefecto);
    QByteArray bytes = clave.toLatin1();
    // toLatin1 replaces what it cannot represent, so 16 characters could still give 16 wrong
    // bytes; converting back and comparing exposes the change.
    if (clave.size() != 16 || QString::fromLatin1(bytes) != clave)
        throw CriptaError("La clave de cifrado (CLAVE de SEGURIDAD) debe tener 16 caracteres de un byte");
    return bytes;
}

QByteArray NuevaClaveCripta() {
    static const char kSimbolos[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray clave;
    for (int i = 0; i < 16; ++i) clave += kSimbolos[QRandomGenerator::system()->bounded(int(sizeof kSimbolos) - 1)];
    return clave;
}

QString PasswordAdminReserva() {
    files::IniFile ini(FicheroConexion());
    // Only a missing key takes the default; a present but undecipherable one gives an empty
    // password instead.
    if (!ini.hasKey(kSeccionSeguridad, "ADMINRESERVA")) return kAdminReservaDefecto;
    try {
        return Cripta(ini.value(kSeccionSeguridad, "ADMINRESERVA"), false);
    } catch (const CriptaError&) {
        return {};
    }
}
