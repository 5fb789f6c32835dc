/*
 * Fetches a signed description of an update, downloads the files it lists, swaps them into the
 * program folder and waits for the new program to confirm. The calls go in that order:
 * LeeActualizacion, DescargaActualizacion, InstalaActualizacion, ArrancaVersionNueva, while
 * ConfirmaActualizacion belongs to the new process. The two processes share only the marker file
 * in the program folder. Confirming and restoring both begin by renaming that marker, and since a
 * name can be renamed away only once, just one of them goes on to touch the files.
 */
#include "core/startup/program_update.h"

#include "common/program_files.h"
#include "core/startup/update_check.h"
#include "platform/files/ini_file.h"
#include "platform/net/http.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <sodium.h>

#include <csignal>

namespace {

// The maker's update key; its private half is never part of the program.
constexpr char kClavePublicaIncorporada[] = "w6+hjX/q4Ew0rL0n0RKCSCM72eCQa0uDXBEQ1m8Nezw=";

const QString kMarcaConfirmada = QStringLiteral("ACTUALIZACION.CONFIRMADA");
const QString kMarcaRestaurando = QStringLiteral("ACTUALIZACION.RESTAURANDO");

// cleanPath drops a trailing slash, so "/opt/p" and "/opt/p/" both become "/opt/p/" and a file
// name can be appended directly.
QString conBarra(const QString& carpeta) { return QDir::cleanPath(carpeta) + "/"; }

QByteArray descarga(const QString& url) {
    net::HttpRequest r;
    r.url = url;
    r.userAgent = "TWebUpdate";
    r.timeoutMs = 120000;
    return net::send(r).body;
}

// The folder of the description file, where the update's files are.
QString carpetaDe(const QString& url) { return url.left(url.lastIndexOf('/') + 1); }

// A name without slashes stays inside the folder it is appended to, and the first character cannot
// be a dot, which rules out "..". Names that end in the backup suffix or begin like the markers
// are refused because they would collide with the files the install itself writes.
bool nombreSimple(const QString& n) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
    return re.match(n).hasMatch() && !n.endsWith(kSufijoAnterior) && !n.startsWith("ACTUALIZACION.");
}

QStringList nombresDe(const QString& marca) {
    QFile f(marca);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Signal 0 delivers nothing: kill only reports whether the process can be signalled.
bool sigueVivo(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0) return false;
    // Nobody may reap it at once: a finished process is no longer running.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // kill has already found the process, so without its stat entry it counts as running.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may hold a ")"
    // itself, so the last one counts: in "42 (a) b) Z 1" the character two places after it is Z, a
    // finished process not yet reaped.
    const qsizetype cierre = s.lastIndexOf(')');
    return cierre < 0 || cierre + 2 >= s.size() || s[cierre + 2] != 'Z';
}

}  // namespace

QByteArray ClavePublicaActualizacion() {
    const QString propia =
        files::IniFile(FicheroConexion()).value(kSeccionActualizacion, kSeccionActualizacionClave).trimmed();
    // The decoded length is not checked here; LeeActualizacion refuses a key of the wrong size.
    return QByteArray::fromBase64(propia.isEmpty() ? QByteArray(kClavePublicaIncorporada) : propia.toLatin1());
}

ActualizacionPublicada LeeActualizacion(const QString& url, const QByteArray& clavePublica) {
    const QString noHay = QStringLiteral(
        "No se puedo establecer la conexión con el servidor de actualizaciones o no se encontró una nueva "
        "actualización en el servidor ...");
    if (url.trimmed().isEmpty()) throw ErrorActualizacion(noHay);
    QByteArray descripcion, firma;
    try {
        descripcion = descarga(url);
        firma = QByteArray::fromBase64(descarga(url + ".sig").trimmed());
    } catch (const std::exception&) {
        throw ErrorActualizacion(noHay + "\n" + url);
    }
    // The sizes are tested before the verification because it reads a fixed number of bytes from
    // the key and the signature. sodium_init returns 1 when it has run before, so only a negative
    // result is a failure. The signature covers the exact bytes downloaded, and nothing in them is
    // parsed until it has matched.
    if (sodium_init() < 0 || clavePublica.size() != crypto_sign_PUBLICKEYBYTES || firma.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(firma.constData()),
                                    reinterpret_cast<const unsigned char*>(descripcion.constData()),
                                    size_t(descripcion.size()),
                                    reinterpret_cast<const unsigned char*>(clavePublica.constData())) != 0)
        throw ErrorActualizacion(
            QStringLiteral("La firma de la actualización no es válida: no se ha descargado ni instalado nada."));
    ActualizacionPublicada a;
    a.url = url;
    // Each line is cut at its first "=", with the key compared in lower case. Lines without "="
    // and unknown keys are skipped, and a repeated version line replaces the earlier one.
    for (const QString& linea : QString::fromUtf8(descripcion).split('\n')) {
        const qsizetype igual = linea.indexOf('=');
        if (igual < 0) continue;
        const QString clave = linea.left(igual).trimmed().toLower();
        const QString valor = linea.mid(igual + 1).trimmed();
        if (clave == "version") a.version = valor;
        if (clave != "fichero") continue;
        const QStringList partes = valor.split(' ', Qt::SkipEmptyParts);
        // A file line must give exactly a name and a digest: 64 hex digits decode to the 32 bytes
        // of a SHA-256.
        const QByteArray huella = partes.size() == 2 ? QByteArray::fromHex(partes[1].toLatin1()) : QByteArray();
        if (partes.size() != 2 || !nombreSimple(partes[0]) || huella.size() != 32)
            throw ErrorActualizacion(QStringLiteral("La actualización nombra un fichero no válido: «%1».").arg(valor));
        a.ficheros.append({partes[0], huella});
    }
    if (a.version.isEmpty() || a.ficheros.isEmpty())
        throw ErrorActualizacion(QStringLiteral("No se encontraron archivos para actualizar"));
    return a;
}

void DescargaActualizacion(const ActualizacionPublicada& a, const QString& carpetaDescarga,
                           const ProgresoDescarga& progreso) {
    const QString destino = conBarra(carpetaDescarga);
    // Starts from an empty folder, so files left by an earlier download cannot mix with this one.
    QDir(destino).removeRecursively();
    if (!QDir().mkpath(destino))
        throw ErrorActualizacion(QStringLiteral("No se puede crear la carpeta «%1».").arg(destino));
    try {
        int hechos = 0;
        for (const FicheroActualizacion& f : a.ficheros) {
            QByteArray bytes;
            try {
                bytes = descarga(carpetaDe(a.url) + f.nombre);
            } catch (const std::exception& e) {
                throw ErrorActualizacion(
                    QStringLiteral("Error ar descargar actualización: %1").arg(QString::fromUtf8(e.what())));
            }
            // The digest is taken from the bytes in memory, before any of them reach the disk.
            if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != f.sha256)
                throw ErrorActualizacion(
                    QStringLiteral("El fichero «%1» de la actualización no es el firmado: no se ha instalado "
                                   "nada.")
                        .arg(f.nombre));
            // QSaveFile writes to a temporary file and gives it the final name only on commit, so
            // a failed write leaves no partial file under that name.
            QSaveFile s(destino + f.nombre);
            if (!s.open(QIODevice::WriteOnly) || s.write(bytes) != bytes.size() || !s.commit())
                throw ErrorActualizacion(QStringLiteral("No se puede guardar «%1».").arg(destino + f.nombre));
            if (progreso) progreso(++hechos, int(a.ficheros.size()));
        }
    } catch (...) {
        QDir(destino).removeRecursively();
        throw;
    }
}

void InstalaActualizacion(const ActualizacionPublicada& a, const QString& carpetaDescarga,
                          const QString& carpetaPrograma) {
    const QString origen = conBarra(carpetaDescarga), carpeta = conBarra(carpetaPrograma);
    QStringList nombres;
    for (const FicheroActualizacion& f : a.ficheros) nombres << f.nombre;
    {
        // Noted first: an install cut short is undone like one that did not start.
        QSaveFile marca(carpeta + kMarcaActualizacion);
        const QByteArray texto = nombres.join('\n').toUtf8() + '\n';
        if (!marca.open(QIODevice::WriteOnly) || marca.write(texto) != texto.size() || !marca.commit())
            throw ErrorActualizacion(QStringLiteral("No se puede escribir en la carpeta «%1».").arg(carpeta));
    }
    for (const QString& n : nombres) {
        const QString actual = carpeta + n, anterior = actual + kSufijoAnterior;
        // Used for files that are new in this update: 755, readable and executable by everybody. A
        // file being replaced passes its own permissions on instead.
        QFileDevice::Permissions permisos = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther;
        bool bien = true;
        if (QFileInfo::exists(actual)) {
            permisos = QFile::permissions(actual);
            // QFile::rename does not overwrite, so a backup left by an earlier update has to go
            // first.
            QFile::remove(anterior);
            bien = QFile::rename(actual, anterior);
        }
        // The chain stops at the first failure: the new file is moved in only when the old one was
        // set aside or there was none.
        bien = bien && QFile::rename(origen + n, actual) && QFile::setPermissions(actual, permisos);
        if (!bien) {
            RestauraActualizacion(carpeta);
            throw ErrorActualizacion(QStringLiteral("No se puede sustituir «%1»: se ha dejado la versión "
                                                    "anterior.")
                                         .arg(actual));
        }
    }
    QDir(origen).removeRecursively();
}

bool RestauraActualizacion(const QString& carpetaPrograma) {
    const QString carpeta = conBarra(carpetaPrograma);
    // Whoever renames the marker first decides: the new program or this undo.
    if (!QFile::rename(carpeta + kMarcaActualizacion, carpeta + kMarcaRestaurando)) return false;
    for (const QString& n : nombresDe(carpeta + kMarcaRestaurando)) {
        const QString actual = carpeta + n, anterior = actual + kSufijoAnterior;
        // The current file is removed first because the rename would fail while its name is taken.
        if (QFileInfo::exists(anterior)) {
            QFile::remove(actual);
            QFile::rename(anterior, actual);
        } else {
            QFile::remove(actual);  // new in the update: there was none before
        }
    }
    // Removed last, since the loop above takes its names from it.
    QFile::remove(carpeta + kMarcaRestaurando);
    return true;
}

void ConfirmaActualizacion(const QString& carpetaPrograma) {
    const QString carpeta = conBarra(carpetaPrograma);
    // Without a pending marker the rename fails and no backup is touched, so an ordinary start
    // passes through here without effect.
    if (!QFile::rename(carpeta + kMarcaActualizacion, carpeta + kMarcaConfirmada)) return;
    for (const QString& n : nombresDe(carpeta + kMarcaConfirmada)) QFile::remove(carpeta + n + kSufijoAnterior);
    QFile::remove(carpeta + kMarcaConfirmada);
}

bool ArrancaVersionNueva(const QString& programa, const QString& carpetaPrograma, int esperaMs) {
    const QString carpeta = conBarra(carpetaPrograma);
    qint64 pid = 0;
    if (QProcess::startDetached(programa, {}, carpeta, &pid)) {
        QElapsedTimer t;
        t.start();
        // The wait ends at whichever comes first: the time limit, the marker being renamed by the
        // new program, or that program ending.
        while (t.elapsed() < esperaMs && QFileInfo::exists(carpeta + kMarcaActualizacion) && sigueVivo(pid)) {
            // Keeps the windows painting during the wait but holds back clicks and keys, so the
            // user cannot begin anything else meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(50);
        }
    }
    // The marker decides, not the reason the wait ended: if it can no longer be taken, the new
    // program confirmed, even at the last moment. Taking it before the signal below also means
    // that a late confirmation finds nothing to rename.
    if (!RestauraActualizacion(carpeta)) return true;
    // The pid stays 0 when nothing was started, and kill with 0 would signal this program's own
    // process group.
    if (pid > 0 && sigueVivo(pid)) ::kill(pid_t(pid), SIGTERM);
    return false;
}
