// brenvo-primer-usuario: makes the first user of a new database and prints
// its password once; the password is also kept in a file readable only by
// the installing user.
//
//   brenvo-primer-usuario BASE FICHERO_CLAVE [--usuario ADMINISTRADOR] [--rol RDB$ADMIN]
//                         [--servidor HOST[/PUERTO]] [--si-no-existe]
// Through a server the administrator's password is taken from ISC_PASSWORD.

#include "core/startup/first_user.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int uso() {
    std::fprintf(stderr,
                 "uso: brenvo-primer-usuario BASE FICHERO_CLAVE [--usuario NOMBRE] [--rol ROL] "
                 "[--servidor HOST[/PUERTO]] [--si-no-existe]\n");
    return 2;
}

void imprime(const QString& texto) { std::fputs(texto.toLocal8Bit().constData(), stdout); }

}  // namespace

// Reads the arguments, connects, and creates the user unless the name is already there. Ends with
// 0 for a created user or an accepted existing one, 1 for a refused existing user or an error, and
// 2 for a wrong command line.
int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    PrimerUsuario u;
    QString servidor;
    bool siNoExiste = false;
    QStringList posicionales;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the option's value and moves `i` past it, so the loop does not read it again as a
        // positional; a missing value comes back empty.
        auto siguiente = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--usuario") u.usuario = siguiente();
        else if (a == "--rol") u.rol = siguiente();
        else if (a == "--servidor") servidor = siguiente();
        else if (a == "--si-no-existe") siNoExiste = true;
        else if (a.startsWith("--")) return uso();
        else posicionales << a;
    }
    // An empty --usuario or --rol is refused here, while an empty --servidor is accepted and means
    // no server.
    if (posicionales.size() != 2 || u.usuario.isEmpty() || u.rol.isEmpty()) return uso();

    db::ConnectionParams p;
    p.database = posicionales[0];
    // The last slash splits host from port: "tienda/3051" gives server "tienda" and port 3051,
    // while "tienda" has no slash (-1), is kept whole and leaves p.port at its default.
    const qsizetype barra = servidor.lastIndexOf('/');
    p.server = barra > 0 ? servidor.left(barra) : servidor;
    if (barra > 0) p.port = servidor.mid(barra + 1).toInt();
    // Read whether or not a server was named; an unset variable gives an empty password.
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    u.usuarioServidor = !p.server.isEmpty();
    const QString fichero = posicionales[1];
    try {
        db::Connection c(p);
        c.open();
        // The name is looked up in upper case, the same form the credentials file and the messages
        // use. With --si-no-existe a user already there counts as success, so the command can be
        // repeated.
        if (ExisteUsuario(c, u.usuario.toUpper())) {
            if (siNoExiste) return 0;
            std::fprintf(stderr, "brenvo-primer-usuario: el usuario %s ya existe\n", qPrintable(u.usuario.toUpper()));
            return 1;
        }
        const QString contrasenya = CreaPrimerUsuario(c, u);
        try {
            GuardaCredenciales(fichero, u.usuario.toUpper(), contrasenya);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brenvo-primer-usuario: %s\n", e.what());
        }
        imprime(QString("Usuario inicial: %1\nContraseña:      %2\n(guardada en %3, legible solo por usted)\n")
                    .arg(u.usuario.toUpper(), contrasenya, QFileInfo(fichero).absoluteFilePath()));
        return 0;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "brenvo-primer-usuario: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brenvo-primer-usuario: %s\n", e.what());
    }
    // Reached only through the outer handlers, once the error has been printed.
    return 1;
}
