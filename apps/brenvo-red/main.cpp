// brenvo-red: the program's side of a shop on its LAN (scripts/lan-servidor,
// scripts/lan-puesto).
//
//   brenvo-red servidor --servidor HOST[/PUERTO] --base RUTA --ajustes BrenvoFB.INI
//                       --puesto PUESTO.INI --credenciales FICHERO
//     On the database the server now holds (RUTA, as the server names it):
//     makes every user of USUARIOS a server account with a fresh password
//     (its program password too; the roles are the database's own), and
//     writes the workstations' settings: server, file, the administrator's
//     password enciphered, and the database's cipher key (the one of
//     `--ajustes`, the shop's settings file, or a new one). The server's
//     administrator password comes from ISC_PASSWORD.
//   brenvo-red puesto PUESTO.INI CARPETA
//     Puts those settings into CARPETA's BrenvoFB.INI, other keys kept.
//   brenvo-red comprueba CARPETA USUARIO
//     Starts as the program does from CARPETA (password in BRENVO_CLAVE_USUARIO):
//     administrator attach, user check, the user's role, its own attach.

#include "common/admin_connection.h"
#include "common/cripta.h"
#include "common/parameters.h"
#include "common/password_hash.h"
#include "common/program_files.h"
#include "common/suite_settings.h"
#include "core/startup/first_user.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/files/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int uso() {
    std::fprintf(stderr,
                 "uso: brenvo-red servidor --servidor HOST[/PUERTO] --base RUTA --ajustes INI --puesto INI "
                 "--credenciales FICHERO\n"
                 "     brenvo-red puesto PUESTO.INI CARPETA\n"
                 "     brenvo-red comprueba CARPETA USUARIO\n");
    return 2;
}

void imprime(const QString& texto) { std::fputs(texto.toLocal8Bit().constData(), stdout); }

// Written for its owner only before anything is in it.
void escribePrivado(const QString& fichero, const QByteArray& texto) {
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(texto) != texto.size())
        throw std::runtime_error(QString("No se puede escribir %1").arg(fichero).toStdString());
}

const QStringList kClaves = {"SERVIDOR", "FICHERO", "PROTOCOLO", "ADMINP"};

int servidor(const QStringList& args) {
    QString host, base, ajustes, puesto, credenciales;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == "--servidor") host = v;
        else if (a == "--base") base = v;
        else if (a == "--ajustes") ajustes = v;
        else if (a == "--puesto") puesto = v;
        else if (a == "--credenciales") credenciales = v;
        else return uso();
    }
    if (host.isEmpty() || base.isEmpty() || puesto.isEmpty() || credenciales.isEmpty()) return uso();
    const QString admin = qEnvironmentVariable("ISC_PASSWORD");
    if (admin.isEmpty()) throw std::runtime_error("Falta la contraseña del administrador del servidor (ISC_PASSWORD)");

    // The key of the secrets the shop's database already holds.
    QByteArray clave;
    if (!ajustes.isEmpty() && QFile::exists(ajustes))
        clave = files::IniFile(ajustes).value(kSeccionSeguridad, "CLAVE").toLatin1();
    if (clave.size() != 16) clave = NuevaClaveCripta();

    db::Connection c(ParametrosAdministrador(host, base, admin));
    c.open();
    QByteArray lista;
    const QList<QPair<QString, QString>> usuarios = DaAltaUsuariosServidor(c);
    for (const auto& [u, contrasenya] : usuarios)
        lista += QString("usuario: %1\ncontraseña: %2\n").arg(u, contrasenya).toUtf8();
    escribePrivado(credenciales, lista);

    QByteArray ini = QString(
                         "[DATABASE]\r\nSERVIDOR=%1\r\nFICHERO=%2\r\nPROTOCOLO=0\r\nADMINP=%3\r\n"
                         "[SEGURIDAD]\r\nCLAVE=%4\r\n")
                         .arg(host, base, Cripta(admin, true, clave), QString::fromLatin1(clave))
                         .toUtf8();
    escribePrivado(puesto, ini);
    imprime(QString("%1 usuarios en el servidor, contraseñas nuevas en %2 (legible solo por usted)\n"
                    "Ajustes de los puestos: %3\n")
                .arg(usuarios.size())
                .arg(QFileInfo(credenciales).absoluteFilePath(), QFileInfo(puesto).absoluteFilePath()));
    return 0;
}

int puesto(const QStringList& args) {
    if (args.size() != 2) return uso();
    const files::IniFile origen(args[0]);
    if (!origen.exists()) throw std::runtime_error(QString("No existe %1").arg(args[0]).toStdString());
    QDir().mkpath(args[1]);
    files::IniFile ini(QDir(args[1]).filePath(QFileInfo(FicheroConexion()).fileName()));
    ini.setOwnerOnly(true);
    if (ini.exists()) QFile::setPermissions(ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& k : kClaves) ini.setValue(kSeccionDatabase, k, origen.value(kSeccionDatabase, k));
    ini.setValue(kSeccionSeguridad, "CLAVE", origen.value(kSeccionSeguridad, "CLAVE"));
    ini.save();
    // A file the workstation had already keeps no wider mode than a new one.
    QFile::setPermissions(ini.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    imprime(QString("Puesto preparado: %1\n").arg(QFileInfo(ini.path()).absoluteFilePath()));
    return 0;
}

int comprueba(const QStringList& args) {
    if (args.size() != 2) return uso();
    qputenv("BRENVO_HOME", QDir(args[0]).absolutePath().toLocal8Bit());
    const QString usuario = args[1];
    const QString contrasenya = qEnvironmentVariable("BRENVO_CLAVE_USUARIO");
    TipoParametrosDefecto p;
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    p.CargaDatosDatabase(o);
    db::Connection c;
    AbreComoAdministrador(c, ParametrosAdministrador(p.Servidor, p.Database, p.SysdbaPassword));
    if (!VerificaContrasenyaUsuario(c, usuario, contrasenya, false)) {
        std::fprintf(stderr, "brenvo-red: Usuario o contraseña incorrecto\n");
        return 1;
    }
    p.Carga(c);
    const QString rol = c.scalar(
                             "SELECT FIRST 1 TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
                             "WHERE RDB$PRIVILEGE = 'M' AND TRIM(RDB$USER) = UPPER(CAST(:U AS VARCHAR(63)))",
                             {{"U", usuario}})
                            .asString();
    db::ConnectionParams suya = c.params();
    suya.user = usuario;
    suya.password = contrasenya;
    suya.role = rol;
    c.reopen(suya);
    const bool derechos =
        !c.scalar("SELECT USUARIO FROM USUARIOS_DERECHOS WHERE USUARIO = :U", {{"U", usuario}}).isNull();
    imprime(QString("Conectado a %1 como %2 con el rol %3; derechos %4; secretos %5\n")
                .arg(c.params().server, usuario, c.currentRole(), derechos ? "leídos" : "no encontrados",
                     p.SecretosIlegibles.isEmpty() ? "legibles" : "ilegibles"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return uso();
    try {
        if (args[0] == "servidor") return servidor(args.mid(1));
        if (args[0] == "puesto") return puesto(args.mid(1));
        if (args[0] == "comprueba") return comprueba(args.mid(1));
        return uso();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "brenvo-red: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brenvo-red: %s\n", e.what());
    }
    return 1;
}
