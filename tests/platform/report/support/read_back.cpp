/*
 * Runs command-line tools and Python in child processes and returns what they print or write, so a
 * test can compare it with what it expects. A call waits up to 60 seconds for its process.
 * Failures come back in the result, as a message, a null image or an exit code, so the caller has
 * to check it.
 */
#include "platform/report/support/read_back.h"

#include <QProcess>
#include <QTemporaryDir>

namespace test {

QString pdfText(const QString& file) {
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "pdftotext falló: " + p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage pdfPage(const QString& file, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath("pagina");
    QProcess p;
    // With -singlefile no page number is added to the name, so the output is exactly base +
    // ".png"; equal -f and -l pick the one page.
    p.start("pdftoppm", {"-gray", "-png", "-singlefile", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                         QString::number(page), file, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(base + ".png").convertToFormat(QImage::Format_Grayscale8);
}

QString runPython(const QString& script, const QStringList& args, int* rc) {
    QProcess p;
    // After -c, Python puts the extra arguments from sys.argv[1] on, which is where the XLSX
    // script looks for its file.
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    p.waitForFinished(60000);
    *rc = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

QString xlsxCells(const QString& file) {
    const char* script =
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for row in ws.iter_rows(values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in row).rstrip('|'))\n";
    int rc = 0;
    const QString out = runPython(script, {file}, &rc);
    return rc == 0 ? out : "openpyxl falló: " + out;
}

}  // namespace test
