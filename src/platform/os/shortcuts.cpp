/*
 * Builds the text of a ".desktop" launcher and saves it as an executable file. The command line
 * passes through two layers: quoteExecArgument protects each argument for the Exec key, then
 * escapeValue protects the joined line as a string value. The order matters, since a reader undoes
 * the outer layer first.
 */
#include "platform/os/shortcuts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace os {

namespace {

// String values of a desktop entry escape line breaks and backslashes.
QString escapeValue(QString v) {
    // Backslashes go first, or those added by the next replacements would be doubled.
    v.replace('\\', "\\\\");
    v.replace('\n', "\\n");
    v.replace('\t', "\\t");
    v.replace('\r', "\\r");
    return v;
}

}  // namespace

QString quoteExecArgument(const QString& arg) {
    // Field codes start with "%": a literal one is doubled.
    QString a = arg;
    a.replace('%', "%%");
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument becomes a pair of quotes; unquoted, it would vanish from the command line.
    bool needsQuotes = a.isEmpty();
    for (QChar c : a)
        if (reserved.contains(c)) needsQuotes = true;
    if (!needsQuotes) return a;
    QString q;
    for (QChar c : a) {
        // These four keep a special meaning inside double quotes. The argument a$b becomes "a\$b"
        // here, and escapeValue later writes it as "a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
    }
    return '"' + q + '"';
}

QString createDesktopShortcut(const QString& target, const QString& arguments, const QString& workingFolder,
                              const QString& destinationFolder, const QString& linkName,
                              const QStringList& environment) {
    if (destinationFolder.isEmpty())
        throw std::runtime_error(
            QString("No hay carpeta donde crear el acceso directo «%1».").arg(linkName).toStdString());
    QStringList exec;
    if (!environment.isEmpty()) {
        // env sets the variables that follow it and then runs the target, so they must stand
        // before it.
        exec << QStringLiteral("env");
        for (const QString& v : environment) exec << quoteExecArgument(v);
    }
    exec << quoteExecArgument(target);
    // The string is split into its arguments first and each is quoted anew, so one with spaces
    // stays whole under the Exec rules.
    for (const QString& a : QProcess::splitCommand(arguments)) exec << quoteExecArgument(a);

    QString text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=" +
        escapeValue(linkName) +
        "\n"
        "Exec=" +
        escapeValue(exec.join(' ')) + "\n";
    if (!workingFolder.isEmpty()) text += "Path=" + escapeValue(workingFolder) + "\n";
    text += "Terminal=false\n";

    const QString path = QDir(destinationFolder).filePath(linkName + ".desktop");
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing launcher intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(QString("No se puede crear el acceso directo «%1».").arg(path).toStdString());
    // Desktops only start launchers that are executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString applicationsFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // mkpath also succeeds when the folder already exists, so repeated calls do no harm.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw std::runtime_error(QString("No se puede crear la carpeta de aplicaciones «%1».").arg(dir).toStdString());
    return QDir::cleanPath(dir);
}

}  // namespace os
