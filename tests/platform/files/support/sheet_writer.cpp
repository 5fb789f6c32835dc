/*
 * Turns sheets held as JSON into workbook files by running a short Python program, and supplies a
 * sample price list to fill one. The sheets go to the child process through its standard input,
 * the target path as an argument, and its exit code tells whether the file was written.
 */
#include "platform/files/support/sheet_writer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

namespace test {

void EscribeLibro(const QString& fichero, const QList<QPair<QString, QJsonArray>>& hojas) {
    QJsonArray todo;
    for (const auto& [nombre, filas] : hojas) todo.append(QJsonArray{nombre, filas});
    const bool xls = fichero.endsWith(".xls");
    // Here xlwt places cells by row and column, so nulls are skipped; openpyxl's new workbook
    // already holds a sheet, removed so that the given ones remain alone.
    const QString programa = xls ? QStringLiteral(R"(
import json, sys, xlwt
wb = xlwt.Workbook()
for nombre, filas in json.loads(sys.stdin.read()):
    ws = wb.add_sheet(nombre)
    for r, fila in enumerate(filas):
        for c, v in enumerate(fila):
            if v is not None: ws.write(r, c, v)
wb.save(sys.argv[1])
)")
                                 : QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.Workbook()
wb.remove(wb.active)
for nombre, filas in json.loads(sys.stdin.read()):
    ws = wb.create_sheet(nombre)
    for fila in filas: ws.append(fila)
wb.save(sys.argv[1])
)");
    QProcess p;
    // Debian's python, where python3-openpyxl and python3-xlwt are.
    p.start("/usr/bin/python3", {"-c", programa, fichero});
    ASSERT_TRUE(p.waitForStarted());
    p.write(QJsonDocument(todo).toJson());
    // The script's read() returns at end of input; with the channel open both sides would wait
    // until the timeout.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QJsonArray HojaTarifaEjemplo() {
    return QJsonArray{
        QJsonArray{"Código", "Descripción", "Coste", "PVP", "Ref"},
        QJsonArray{"A-1", "Bombilla ñ", 1.25, 2.5, "R1"},
        QJsonArray{"A-2", "Cable", "3,40", "6,80", "R2"},
        QJsonArray{"A-3", "Mando", "abc", 9, "R3"},
        QJsonArray{"A-4", "Altavoz", 12.345, 20, "R4"},
    };
}

}  // namespace test
