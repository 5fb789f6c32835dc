#pragma once
// A walk: a user's road through the real programs, kept as a test. The
// program folder and its database are made by scripts/make-home (what
// scripts/run calls), the programs start through the same function their
// main() runs (apps/*/..._arranque.h, ArrancaBrenvoFB), the login dialog is
// typed into, windows are opened from the menus, and the walk only types
// into the focused widget, presses keys and clicks visible buttons by their
// captions. After each step it checks the database through a plain query
// and the printouts through pdftotext.
//
// The walk's text runs on a thread of its own: it posts each input to the
// window thread and waits until it is handled or has opened a modal window,
// so a walk reads from top to bottom whatever opens modally.
//
// Every message box is seen: the step states the one it expects with
// responde() before the input that shows it; any other message (of any kind,
// through ui::Messages or a QMessageBox of its own) fails the step at that
// input with its text and a screenshot, and an expected one that did not
// come fails the step at its end. Every window a step opens is named by an
// espera() in that step; one nobody waited for fails the step.
//
// A road runs twice: on the fresh folder (day 1), then the same binary runs
// the same test again on the same folder with the clock one day on (day 2,
// a process of its own, BRENVO_WALK_DIA=2): the documents and counters of
// the first day are there, so the text states its checks through dia() and
// hoy(). Each step leaves a screenshot (BRENVO_WALK_SHOTS, or the test's
// temporary folder, kept when the walk fails); a failure names the day, the
// step and its screenshot.
//
//   Paseo p("taller");
//   p.recorre([&] {
//       p.arrancaBrenvoFB();
//       p.paso("Alta del cliente");
//       p.menu({"Auxiliares", "Clientes"});
//       p.espera("customers::TFClientes");
//       p.teclea("ANA");
//       p.pulsa("Grabar");
//       p.igual(p.valor("SELECT COUNT(*) FROM CLIENTES"), QString::number(p.dia()), "clientes");
//   });

#include "platform/ui/messages.h"

#include <QDate>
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
#include <utility>
#include <vector>

class TSAT;
class QMessageBox;
class QMenu;
class QAction;

namespace db {
class Connection;
}

namespace walk {

class Mensajero;

// The screen every walk runs on.
inline constexpr QSize kPantalla(1366, 768);

// A check of a step that did not hold.
struct Fallo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Paseo {
public:
    // Day 1: makes the walk's program folder with scripts/make-home (from
    // the run's template folder when there is one: the database file and
    // the first user's file it made, the settings file written again here).
    // Day 2: takes the folder the first day left (BRENVO_WALK_CARPETA).
    explicit Paseo(const QString& nombre);
    ~Paseo();
    Paseo(const Paseo&) = delete;
    Paseo& operator=(const Paseo&) = delete;

    const QString& carpeta() const { return carpeta_; }
    QString fichero(const QString& nombre) const;   // a file in the program folder
    QString temporal(const QString& nombre) const;  // a file in the test's temporary folder
    const QString& usuario() const { return usuario_; }
    const QString& contrasenya() const { return contrasenya_; }
    // The user the start-ups type in, when another than make-home's first
    // one (the server account scripts/lan-server made for it).
    void entraComo(const QString& usuario, const QString& contrasenya);
    // The checks' plain queries read this database on a server ("host" or
    // "host/port") instead of the folder's embedded file.
    void leeDelServidor(const QString& servidor, const QString& base, const QString& usuario,
                        const QString& contrasenya);
    // The day of the road: 1 on the fresh folder, 2 the next day on it.
    int dia() const { return dia_; }
    // Today as the programs read it (the clock moved on by the day).
    static QDate hoy() { return QDate::currentDate(); }

    // Runs the walk's text; on return the test has failed with the step
    // and a screenshot when something did not hold. Windows still open are
    // closed (a message they show then fails the walk too). On day 1 the
    // text is run again by a process of its own on day 2.
    void recorre(const std::function<void()>& texto);

    // ---- what the walk's text calls (its own thread) ----

    // Names the next step; failures name it. The step before is checked
    // (its messages, its windows, the fit) and its screenshot kept.
    void paso(const QString& nombre);
    // The programs through their main()'s own start-up function: the main
    // program and the till through their login dialogs (typed over the
    // name they propose), the others as they open.
    TSAT* arrancaBrenvoFB();
    QWidget* arrancaDravikTPV();
    QWidget* arrancaTalioraCP();
    QWidget* arrancaCustorel();
    QWidget* arrancaLoravan();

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
    // A menu item shown greyed out (it has no action): opened up to it,
    // clicked, and the menus closed; fails when it is enabled.
    void menuApagado(const QStringList& ruta);
    // Picks a page of the active window's tab widget by its caption.
    void pestanya(const QString& caption);

    // Waits until the active (modal or top-level) window is of this class
    // (a Qt class name) and its title contains `titulo`; returns it. This
    // is how a step says it expects the window. One that shows without
    // taking the focus (an alert) counts once it has shown in the step,
    // even when it has gone again by itself.
    QWidget* espera(const char* clase, const QString& titulo = {}, int ms = 10000);
    QWidget* activa();
    QWidget* foco();
    // The active window's visible controls, one a line (class, name, text;
    // "*" marks the focus): what a failure shows of the window.
    QString arbol();
    // Waits for a condition checked on the window thread.
    void esperaQue(const std::function<bool()>& condicion, const QString& que, int ms = 10000);

    // Message boxes: the next one must be of this kind and say exactly
    // this; it is answered with `r` (and `valor` for an input box). It must
    // come before the step ends. Any other message fails the step.
    void responde(ui::MessageKind tipo, const QString& texto, ui::Result r, const QString& valor = {});
    QStringList mensajes();  // the text of every message shown so far
    // For the survey of every window only (windows_walk.cpp): runs `f` with
    // each message kept in mensajes() and answered with its way out instead
    // of failing, and the windows it opens taken as expected.
    void sinEsperar(const std::function<void()>& f);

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

    // What the step left: its messages (expected ones that did not come,
    // unexpected ones), the windows it opened without waiting for them,
    // and the fit of every window the walk opened (its minimum size, its
    // visible buttons inside 1366x768, their captions whole). Called at
    // each step and at the end; every window is also checked as it shows.
    void compruebaVentanas();
    // The fit of one window, in one line; empty when it fits.
    static QString faltas(QWidget* w);

private:
    void enVentanas(const std::function<void()>& f);
    void asienta();
    void compruebaMensajes();
    QString captura(const QString& nombre);
    QString carpetaCapturas() const;
    void cierraTodo(bool tolerante);
    void segundoDia();
    void nuevaVentana(QWidget* w);
    void compruebaCabida(QWidget* w);
    std::pair<QMenu*, QAction*> despliega(const QStringList& ruta);

    QString nombre_;
    QTemporaryDir dir_;
    QString raiz_;  // the walk's folder: dir_, or the first day's
    int dia_ = 1;
    QString carpeta_;
    QString usuario_;
    QString contrasenya_;
    QString paso_;
    int numeroPaso_ = 0;
    std::unique_ptr<Mensajero> msgs_;
    ui::Responder* anterior_ = nullptr;
    QObject* vigia_ = nullptr;
    std::exception_ptr errorVentanas_;
    std::unique_ptr<db::Connection> lectura_;
    QStringList servidorLectura_;  // server, file, user, password; empty: the embedded file
    std::unique_ptr<TSAT> sat_;
    std::vector<std::unique_ptr<QWidget>> programas_;
    QList<QPointer<QWidget>> ventanas_;
    // Windows shown in this step that no espera() named yet.
    QList<QPair<QPointer<QWidget>, QString>> nuevas_;
    QList<QPointer<QWidget>> esperadas_;
    QStringList noCaben_;
    std::function<void()> cierre_;
};

}  // namespace walk
