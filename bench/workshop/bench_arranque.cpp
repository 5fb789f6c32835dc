// The main program's start-up, from the application object to the main
// window painted on the screen:
//   bench_arranque programa USUARIO FICHERO_CLAVE    the whole start-up of TSAT
//   bench_arranque referencia USUARIO FICHERO_CLAVE  a plain Qt main window of
//       the same size with the same grid (the list's first page in a plain
//       model and table view), the style set once and what the start-up reads
//       (the user's row and its password checked once, the parameters, the
//       user's parameters, the list's first page) read on the OO API
// on the database of the connection settings file in BRENVO_HOME; prints
// the milliseconds. bench/workshop/run-arranque runs each several times.

#include "core/utils/wiring.h"
#include "platform/db/environment.h"
#include "platform/files/ini_file.h"
#include "platform/ui/styles.h"
#include "workshop/tsat.h"

#include "../common/fb_reference.h"
#include "entorno_sin_dialogo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <sodium.h>

#include <cstdio>

namespace {

// Painted once: the time is taken at the first paint after show.
class AlPintar : public QObject {
public:
    explicit AlPintar(QElapsedTimer& t) : t_(t) {}
    double ms = -1;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && ms < 0) {
            ms = double(t_.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QElapsedTimer& t_;
};

// The list's columns, as the main window's grid shows them.
const char* kColumnas[] = {"ESTADO", "PROCESO",  "NUMERO",      "NOMBRE",       "MARCA",     "MODELO",
                           "SERIE",  "OPERARIO", "DEPOSITARIO", "RAZON_SOCIAL", "F_PREVISTA"};

std::unique_ptr<QMainWindow> referencia(const QString& usuario, const QString& contrasenya) {
    ui::styles::apply("Lavender Classico");
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    files::IniFile ini(QString::fromLocal8Bit(qgetenv("BRENVO_HOME")) + "/" + programa + ".INI");
    ref::Db rdb(ini.value("DATABASE", "FICHERO"), "SYSDBA", QString());
    ref::ITransaction* t = rdb.start(false);
    {
        ref::Stmt u(rdb, t, "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = ?");
        u.setText(0, usuario);
        u.open(t);
        if (!u.fetch()) throw std::runtime_error("usuario desconocido");
        const QByteArray hash = u.textAt(0).toLatin1();
        const QByteArray plano = contrasenya.toUtf8();
        if (crypto_pwhash_str_verify(hash.constData(), plano.constData(), quint64(plano.size())) != 0)
            throw std::runtime_error("contraseña incorrecta");
        u.close();
        auto filas = [&](const char* sql, bool conUsuario, QStandardItemModel* modelo) {
            ref::Stmt q(rdb, t, sql);
            if (conUsuario) q.setText(0, usuario);
            q.open(t);
            qint64 sink = 0;
            for (int n = 0; n < 64 && q.fetch(); ++n) {
                QList<QStandardItem*> fila;
                for (unsigned k = 0; k < q.columns(); ++k) {
                    const QString v = q.isNull(k) ? QString() : q.textAt(k);
                    sink += v.size();
                    if (modelo) fila << new QStandardItem(v);
                }
                if (modelo) modelo->appendRow(fila);
            }
            q.close();
            return sink;
        };
        filas("SELECT * FROM PARAMETROS WHERE ID = 0", false, nullptr);
        filas("SELECT * FROM PARAMETROS_USUARIO WHERE USUARIO = ?", true, nullptr);
        filas("SELECT * FROM USUARIOS WHERE USUARIO = ?", true, nullptr);
        auto ventana = std::make_unique<QMainWindow>();
        auto* modelo = new QStandardItemModel(ventana.get());
        QStringList cabeceras;
        for (const char* c : kColumnas) cabeceras << c;
        modelo->setHorizontalHeaderLabels(cabeceras);
        filas(
            "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, RAZON_SOCIAL, "
            "F_PREVISTA FROM REPARACIONES ORDER BY NUMERO",
            false, modelo);
        ref::Db::commit(t);
        auto* rejilla = new QTableView;
        rejilla->setModel(modelo);
        rejilla->verticalHeader()->setDefaultSectionSize(20);
        ventana->setCentralWidget(rejilla);
        ventana->menuBar()->addMenu("Archivo");
        ventana->statusBar()->showMessage(usuario);
        // The main window's size: 1264 x 804 bounded by the screen.
        QSize tamano(1264, 804);
        if (QScreen* pantalla = QGuiApplication::primaryScreen())
            tamano = tamano.boundedTo(pantalla->availableGeometry().size());
        ventana->resize(tamano);
        return ventana;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: bench_arranque programa|referencia USUARIO FICHERO_CLAVE\n");
        return 2;
    }
    QElapsedTimer reloj;
    reloj.start();
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const bool programa = QString(argv[1]) == "programa";
    const QString usuario = QString::fromLocal8Bit(argv[2]);
    const QString contrasenya = contrasenyaDeFichero(QString::fromLocal8Bit(argv[3]));
    if (contrasenya.isEmpty()) return 2;

    std::unique_ptr<TSAT> sat;
    std::unique_ptr<QMainWindow> plana;
    try {
        if (programa) {
            // As BrenvoFB's main does it.
            ui::styles::apply("Lavender Classico");
            utils::conectaParametros();
            const EntornoArranque e = entornoSinDialogo(usuario, contrasenya);
            sat = std::make_unique<TSAT>();
            if (sat->FormCreate(e) != ResultadoArranque::Completo) return 1;
        } else {
            plana = referencia(usuario, contrasenya);
        }
    } catch (const Firebird::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    AlPintar pintado(reloj);
    QWidget* ventana = sat ? static_cast<QWidget*>(sat.get()) : plana.get();
    ventana->installEventFilter(&pintado);
    ventana->show();
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("%.1f\n", pintado.ms);
    return pintado.ms < 0 ? 1 : 0;
}
