// BrenvoFB, the main program of the workshop.

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv) {
    QString programDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    db::prepareEnvironment(programDir);
    QApplication app(argc, argv);
    QString home = qEnvironmentVariable("BRENVO_HOME", QCoreApplication::applicationDirPath());

    db::ConnectionParams p;
    p.database = QDir(home).filePath("BRENVO.FDB");
    db::Connection conn(p);
    try {
        conn.open();
    } catch (const db::Error& e) {
        QMessageBox::critical(nullptr, "BrenvoFB", e.message());
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle("BrenvoFB");
    w.setCentralWidget(new QLabel(QString("Conectado a %1").arg(p.database)));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
