// A stand-in for an updated program: its start confirms the update of its
// folder, as the programs' start-up does, and it ends.

#include "core/startup/program_update.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ConfirmaActualizacion(QCoreApplication::applicationDirPath());
    return 0;
}
