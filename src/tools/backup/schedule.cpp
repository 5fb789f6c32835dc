/*
 * Keeps the daily backup as one marked line in the user's crontab. The text functions build,
 * replace and find that line without running anything; runCrontab does the reading and writing. A
 * change always reads the whole table, filters it and writes the whole table back, since crontab
 * replaces it entirely.
 */
#include "tools/backup/schedule.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace backup {

namespace {

QString shellQuote(const QString& s) {
    // A crontab entry is a single line, so a line break in a path would split the task.
    if (s.contains('\n') || s.contains('\r'))
        throw BackupError("La ruta del programa no puede contener saltos de línea");
    // Apostrophes are replaced first; the other way round, the quotes added around "%" would be
    // escaped too. "a'b" becomes 'a'\''b'.
    return "'" + QString(s).replace("'", "'\\''").replace("%", "'%'") + "'";
}

QString cronEscape(QString s) { return s.replace("%", "\\%"); }

QString runCrontab(const QStringList& args, const QByteArray& input, bool listing) {
    QProcess p;
    p.start("crontab", args);
    if (!p.waitForStarted(10000))
        throw BackupError(
            "No se puede programar la copia diaria: no se encuentra la orden crontab "
            "(paquete cron)");
    if (!input.isNull()) p.write(input);
    // "crontab -" reads until end of input, so the channel has to be closed before waiting.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // "no crontab for <user>": an empty table.
        if (listing && err.contains("no crontab", Qt::CaseInsensitive)) return {};
        throw BackupError("No se puede cambiar la programación de la copia diaria: " + err);
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void replaceTask(const QString& linea) {
    // If the reading fails this throws before the write, so the user's other lines are not
    // replaced by an empty table.
    QString current = runCrontab({"-l"}, QByteArray(), true);
    runCrontab({"-"}, CambiaLineaTarea(current, linea).toLocal8Bit(), false);
}

QString programHome() { return qEnvironmentVariable("BRENVO_HOME"); }

}  // namespace

QString ComandoTarea(const QString& programa, const QString& home) {
    QString cmd = shellQuote(programa) + " AUTO";
    if (!home.isEmpty()) cmd = "BRENVO_HOME=" + shellQuote(home) + " " + cmd;
    return cronEscape(cmd);
}

// Seconds are dropped: 02:05:30 gives "5 2 * * *". The shell takes the closing mark as a comment.
QString LineaTarea(const QTime& hora, const QString& programa, const QString& home) {
    return QString("%1 %2 * * * %3 %4")
        .arg(hora.minute())
        .arg(hora.hour())
        .arg(ComandoTarea(programa, home), kMarcaTarea);
}

QString CambiaLineaTarea(const QString& crontab, const QString& linea) {
    QStringList out;
    for (const QString& l : crontab.split('\n')) {
        if (l.trimmed().endsWith(kMarcaTarea)) continue;
        out << l;
    }
    while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    if (!linea.isEmpty()) out << linea;
    // Ends the last line with a newline, which crontab requires.
    return out.isEmpty() ? QString() : out.join('\n') + '\n';
}

void ProgramaTarea(const QTime& hora) {
    replaceTask(LineaTarea(hora, QCoreApplication::applicationFilePath(), programHome()));
}

void BorraTarea() { replaceTask({}); }

TareaProgramada BuscaTarea(const QString& crontab) {
    for (const QString& l : crontab.split('\n')) {
        if (!l.trimmed().endsWith(kMarcaTarea)) continue;
        const QStringList campos = l.simplified().split(' ');
        bool okM = false, okH = false;
        const int minuto = campos.value(0).toInt(&okM), horas = campos.value(1).toInt(&okH);
        const QTime t(horas, minuto);
        if (okM && okH && t.isValid()) return {true, t};
        return {true, QTime(23, 0, 0)};
    }
    return {};
}

TareaProgramada LeeTarea() {
    try {
        return BuscaTarea(runCrontab({"-l"}, QByteArray(), true));
    } catch (const BackupError&) {
        return {};
    }
}

}  // namespace backup
