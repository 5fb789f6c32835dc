#pragma once
// Start-up runs against a copy of a template database: a program folder and
// a user configuration folder of their own, the connection settings file
// pointing at the copy (embedded or through the test server), a scripted
// login, scripted messages, a stand-in for the data module and a main
// window with the controls the start-up and the rights reach.

#include "common/support/settings_env.h"
#include "support/qt_print.h"
#include "core/startup/startup.h"
#include "platform/db/connection.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace test {

class VentanaPrueba : public QMainWindow, public VentanaArranque {
public:
    VentanaPrueba();
    QWidget* ventana() override { return this; }
    QLineEdit* edicionMaximoReparaciones() override { return eNumeroReparaciones; }
    QLineEdit* edicionDiasReparaciones() override { return nullptr; }
    QWidget* panelFiltro() override { return PanelFiltro; }
    QAbstractButton* botonEntregadas() override;
    void fijaNumeroSoloLectura(bool soloLectura) override;
    QWidget* memoNotas() override;

    QWidget* PanelFiltro;
    QList<QToolButton*> filtros;  // four toggles, the last one sbEntregadas
    QWidget* scrbOperarios;
    QWidget* scrbProcesos;
    QComboBox* cbOperario;
    QLineEdit* eNumeroReparaciones;
    QLineEdit* DBEditNUMERO;
    QPlainTextEdit* DBMemoNOTAS;
    QAction* Clientes1;
    QAction* Parametros1;
    QAction* SeleccionarEstilo1;
    // The process buttons, built later like the real ones.
    void creaBotonesProceso();
    QWidget* control(const QString& nombre) const { return findChild<QWidget*>(nombre); }
};

class ModuloPrueba : public ModuloDatosArranque {
public:
    ModuloPrueba() { conexion.setDefinitionName("MAESTROS"); }
    db::Connection& DatabaseMAESTROS() override { return conexion; }
    void ConfiguraDM() override { ++configurado; }
    int NumeroConexiones() override { return conexiones; }
    void LeeTraduccionForm(QWidget* v) override { traducida = v; }
    void FijaPuedeBorrar(bool puede) override { puedeBorrar = puede ? 1 : 0; }

    db::Connection conexion;
    int conexiones = 0;
    int configurado = 0;
    int puedeBorrar = -1;
    QWidget* traducida = nullptr;
};

// Resets the parameter records, the login values and the rights.
void ReiniciaGlobales();

class ArranqueTest : public DatabaseTest {
public:
    explicit ArranqueTest(QString plantilla = "current") : DatabaseTest(std::move(plantilla)) {}
    void SetUp() override;
    void TearDown() override;
    using DatabaseTest::conn;
    using DatabaseTest::params;
    using DatabaseTest::tempPath;

    // A USUARIOS row with a hashed password and every right, granted `rol`
    // (none when empty); through the server also a database user. Returns
    // its (unique) name.
    QString creaUsuario(const QString& contrasenya, const QString& rol = "TECNICO");
    // The login dialog's part, scripted: it stores the user and returns
    // whether it was accepted.
    EntornoArranque entorno(const QStringList& argumentos, const QString& usuario, const QString& contrasenya,
                            bool acepta = true);
    ResultadoArranque arranca(const EntornoArranque& e, std::function<void(TArranque&)> ganchos = {});

    // The log file's step texts (without the time); empty when no file.
    QStringList lineasLog() const;
    QStringList lineasLogCompletas() const;
    // Runs SQL as the administrator.
    void sql(const QString& texto, const db::Params& p = {});
    // The upgrade creates the planner's tables without granting them to the
    // roles; the main window's data module opens them at the start-up.
    void concedeTablasPlanificador();

    std::unique_ptr<SettingsEnv> env_;
    std::unique_ptr<ScriptedMessages> msgs_;
    std::unique_ptr<VentanaPrueba> ventana_;
    std::unique_ptr<ModuloPrueba> dm_;
    QStringList usuariosServidor_;
    int accesosDirectos_ = 0;
    QString usuario_;  // a user with role TECNICO and password "secreta"
};

// Runs `paso` on the modal window of type T once it is up (and its own
// set-up of the first event has run); gives up after two seconds, closing
// whatever is modal so the test fails instead of hanging.
template <class T>
void AlAbrir(std::function<void(T*)> paso, int intentos = 200) {
    QTimer::singleShot(10, [paso, intentos] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            QTimer::singleShot(0, w, [paso, w] { paso(w); });
        } else if (intentos > 0) {
            AlAbrir<T>(paso, intentos - 1);
        } else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            d->reject();
        }
    });
}

}  // namespace test
