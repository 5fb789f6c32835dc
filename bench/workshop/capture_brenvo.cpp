// A picture of the main program's window TSAT after its whole start-up,
// as BrenvoFB shows it, on the database of the connection settings file
// in BRENVO_HOME:
//   captura_brenvo PNG USUARIO FICHERO_CLAVE
// The login dialog is answered with USUARIO and the password written in
// FICHERO_CLAVE (the one of brenvo-primer-usuario); every process filter
// is pressed so that the list shows the fixture orders.

#include "core/utils/wiring.h"
#include "platform/db/environment.h"
#include "platform/ui/styles.h"
#include "workshop/tsat.h"

#include "entorno_sin_dialogo.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: captura_brenvo PNG USUARIO FICHERO_CLAVE\n");
        return 2;
    }
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    try {
        ui::styles::apply("Lavender Classico");
    } catch (const std::exception&) {
    }
    utils::conectaParametros();

    const QString usuario = QString::fromLocal8Bit(argv[2]);
    const QString contrasenya = contrasenyaDeFichero(QString::fromLocal8Bit(argv[3]));
    if (contrasenya.isEmpty()) {
        std::fprintf(stderr, "no se puede leer %s\n", argv[3]);
        return 2;
    }
    const EntornoArranque e = entornoSinDialogo(usuario, contrasenya);

    TSAT sat;
    if (sat.FormCreate(e) != ResultadoArranque::Completo) return 1;
    sat.show();
    for (QToolButton* b : sat.PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
    sat.SBFiltrosClick();
    // The repair order follows the list after its delay; then the picture.
    QTimer::singleShot(1500, [&] {
        const bool ok = sat.grab().save(QString::fromLocal8Bit(argv[1]));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
