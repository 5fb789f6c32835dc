/*
 * Opens the database and turns the failures a user can mend into Spanish messages, leaving other
 * errors as they came. AbreComoAdministrador checks the configured path, tries the given password
 * and then the reserve one, the second time through AbreBase. Both routes report through lanza,
 * which relies on textoInaccesible to tell the two kinds of failure apart.
 */
#include "common/admin_connection.h"

#include "common/program_files.h"
#include "common/suite_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString ficheroAjustes() { return QDir::toNativeSeparators(FicheroConexion()); }

}  // namespace

// A path to a missing file passes this check and is left for the open to report.
void CompruebaBaseConfigurada(const QString& fichero) {
    if (fichero.trimmed().isEmpty() || QFileInfo(fichero.trimmed()).isDir())
        throw db::Error(QString("La base de datos no está configurada: indique su fichero en la clave FICHERO de la "
                                "sección [DATABASE] de %1.")
                            .arg(ficheroAjustes()));
}

namespace {

QString textoInaccesible(const db::Error& e, const db::ConnectionParams& p, const QString& ajustes,
                         bool ficheroEnAjustes) {
    if (e.isNoServer())
        return QString(
                   "No se puede conectar con el servidor de la base de datos %1 (clave SERVIDOR de la sección "
                   "[DATABASE] de %2).")
            .arg(p.server, ajustes);
    if (e.isDatabaseUnopenable()) {
        QString t = QString(
                        "No se puede abrir la base de datos %1: el fichero no existe, no se puede leer o no es "
                        "una base de datos.")
                        .arg(QDir::toNativeSeparators(p.database));
        // Only a file named in the settings gets this hint; one chosen in a window is not mended
        // there.
        if (ficheroEnAjustes) t += QString(" Compruebe la clave FICHERO de la sección [DATABASE] de %1.").arg(ajustes);
        return t;
    }
    // Empty tells the caller that the original error has to be shown instead.
    return {};
}

}  // namespace

QString TextoBaseInaccesible(const db::Error& e, const db::ConnectionParams& p) {
    return textoInaccesible(e, p, ficheroAjustes(), true);
}

QString TextoBaseElegidaInaccesible(const db::Error& e, const db::ConnectionParams& p, const QString& ajustes) {
    return textoInaccesible(e, p, QDir::toNativeSeparators(ajustes), false);
}

namespace {

// `e` again, in Spanish when it is a database or server out of reach.
[[noreturn]] void lanza(const db::Error& e, const db::ConnectionParams& p) {
    const QString texto = TextoBaseInaccesible(e, p);
    if (texto.isEmpty()) throw e;
    // The codes travel with the new text, so a handler further up can still examine the cause.
    throw db::Error(texto, e.sqlCode(), e.gdsCode(), e.gdsCodes());
}

}  // namespace

void AbreBase(db::Connection& c, const db::ConnectionParams& p) {
    try {
        c.open(p);
    } catch (const db::Error& e) {
        lanza(e, p);
    }
}

void AbreComoAdministrador(db::Connection& c, db::ConnectionParams p) {
    CompruebaBaseConfigurada(p.database);
    try {
        c.open(p);
    } catch (const db::Error& e) {
        // Another password cannot mend a file or server out of reach.
        if (!TextoBaseInaccesible(e, p).isEmpty()) lanza(e, p);
        // p is a by-value copy, so the caller's parameters keep their first password.
        p.password = PasswordAdminReserva();
        AbreBase(c, p);
    }
}

db::ConnectionParams ParametrosAdministrador(const QString& servidor, const QString& fichero, const QString& clave) {
    db::ConnectionParams c;
    c.server = servidor.trimmed();
    // "host" gets 3050; "host/3051" already carries its port and an empty server needs none, so
    // both get 0.
    c.port = c.server.isEmpty() || c.server.contains('/') ? 0 : 3050;
    c.database = fichero;
    c.user = "sysdba";
    c.password = clave;
    c.charset = "UTF8";
    return c;
}
