#pragma once
// A walk: a user's road through the real programs, kept as a test. The
// program folder and its database are made by scripts/make-home (what
// scripts/run calls), the programs start as their main() starts them, the
// login dialog is typed into, windows are opened from the menus, and the
// walk only types into the focused widget, presses keys and clicks visible
// buttons by their captions. After each step it checks the database through
// a plain query and the printouts through pdftotext.
//
// The walk's text runs on a thread of its own: it posts each input to the
// window thread and waits until it is handled or has opened a modal window,
// so a walk reads from top to bottom whatever opens modally. A failed check
// ends the walk with the step's name and a screenshot of the window in the
// test's temporary folder.
//
//   Paseo p("taller");
//   p.recorre([&] {
//       p.arrancaBrenvoFB();
//       p.paso("Alta del cliente");
//       p.menu({"Auxiliares", "Clientes"});
//       p.teclea("ANA");
//       p.pulsa("Grabar");
//       p.igual(p.filas("SELECT NOMBRE FROM CLIENTES"), {"ANA"}, "clientes");
//   });

#include "platform/ui/messages.h"
#include "platform/ui/support/scripted_messages.h"

#include <QKeySequence>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

class TSAT;

namespace db {
class Connection;
}

namespace walk {

// The screen every walk runs on.
inline constexpr QSize kPantalla(1366, 768);

// A check of a step that did not hold.
struct Fallo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Paseo {
public:
    // Makes the walk's program folder with scripts/make-home (from the
    // run's template folder when there is one: the database file and the
    // first user's file it made, the settings file written again here).
    explicit Paseo(const QString& nombre);
    ~Paseo();
    Paseo(const Paseo&) = delete;
    Paseo& operator=(const Paseo&) = delete;

    const QString& carpeta() const { return carpeta_; }
    QString fichero(const QString& nombre) const;   // a file in the program folder
    QString temporal(const QString& nombre) const;  // a file in the test's temporary folder
    const QString& usuario() const { return usuario_; }
    const QString& contrasenya() const { return contrasenya_; }

    // Runs the walk's text; on return the test has failed with the step
    // and a screenshot when something did not hold. Windows still open
    // are closed.
    void recorre(const std::function<void()>& texto);

    // ---- what the walk's text calls (its own thread) ----

    // Names the next step; failures name it. Under BRENVO_WALK_SHOTS=DIR
    // the active window at the end of each step is kept there too.
    void paso(const QString& nombre);
    // The main program as apps/BrenvoFB/main.cpp starts it, through its
    // login dialog; the till and the accounting link likewise.
    TSAT* arrancaBrenvoFB();
    QWidget* arrancaDravikTPV();
    QWidget* arrancaTalioraCP();

    // Runs `f` on the window thread and returns what it returns.
    template <class F>
    auto gui(F f) -> decltype(f()) {
        if constexpr (std::is_void_v<decltype(f())>) {
            enVentanas([&] { f(); });
        } else {
            decltype(f()) r{};
            enVentanas([&] { r = f(); });
            return r;
        }
    }
    // Posts `f` to the window thread and returns once it has run or has
    // opened a modal window (a click, a key, a menu item).
    void actua(const std::function<void()>& f);

    // Input, on the focused widget of the active window.
    void teclea(const QString& texto);
    void tecla(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void tab(int veces = 1);
    // Selects what the focused field holds and types over it.
    void reescribe(const QString& texto);
    // Clicks the visible, enabled button (push or tool button, or a
    // toolbar's action) with this caption in the active window.
    void pulsa(const QString& caption);
    // Clicks the visible widget (the innermost one under its centre).
    void clic(QWidget* w);
    // The field a user finds by the label beside it (its buddy, or the
    // first field right of it on its line) in the active window.
    QWidget* campo(const QString& etiqueta);
    // Clicks that field, types over what it holds and leaves it with Tab.
    void escribe(const QString& etiqueta, const QString& texto);
    // A menu of the active main window, by its captions, clicked with the mouse.
    void menu(const QStringList& ruta);
    // Picks a page of the active window's tab widget by its caption.
    void pestanya(const QString& caption);

    // Waits until the active (modal or top-level) window is of this class
    // (a Qt class name) and its title contains `titulo`; returns it.
    QWidget* espera(const char* clase, const QString& titulo = {}, int ms = 10000);
    QWidget* activa();
    QWidget* foco();
    // The active window's visible controls, one a line (class, name, text;
    // "*" marks the focus): what a failure shows of the window.
    QString arbol();
    // Waits for a condition checked on the window thread.
    void esperaQue(const std::function<bool()>& condicion, const QString& que, int ms = 10000);

    // Message boxes: the answer to the next one, which must say exactly
    // this. An error or warning nobody expected fails the step.
    void responde(ui::MessageKind tipo, const QString& texto, ui::Result r, const QString& valor = {});
    QStringList mensajes();  // every message shown so far

    // The database as a plain query sees it: each row's columns as text
    // joined by "|" (NULL is empty).
    QStringList filas(const QString& sql, const QVariantList& parametros = {});
    QString valor(const QString& sql, const QVariantList& parametros = {});
    // The text of a printed PDF (pdftotext -layout).
    QString pdf(const QString& fichero);

    // Checks; a failure ends the walk.
    void verifica(bool cierto, const QString& que);
    void igual(const QString& real, const QString& esperado, const QString& que);
    void igual(const QStringList& real, const QStringList& esperado, const QString& que);
    void contiene(const QString& texto, const QStringList& partes, const QString& que);

    // Every window the walk opened fits the screen: its minimum size and
    // its visible buttons inside 1366x768. Called at each step and at the end.
    void compruebaVentanas();

private:
    void enVentanas(const std::function<void()>& f);
    void asienta();
    QString captura(const QString& nombre);
    void cierraTodo();

    QString nombre_;
    QTemporaryDir dir_;
    QString carpeta_;
    QString usuario_;
    QString contrasenya_;
    QString paso_;
    int numeroPaso_ = 0;
    std::unique_ptr<test::ScriptedMessages> msgs_;
    int mensajesVistos_ = 0;
    QStringList esperados_;
    std::exception_ptr errorVentanas_;
    std::unique_ptr<db::Connection> lectura_;
    std::unique_ptr<TSAT> sat_;
    QList<QPointer<QWidget>> ventanas_;
    QStringList noCaben_;
    std::function<void()> cierre_;
};

}  // namespace walk
