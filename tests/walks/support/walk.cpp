/*
 * Drives the programs' real windows the way a user would, with the walk's text on a second thread
 * while the window thread keeps its event loop running. Input is queued to the window thread
 * through actua, which lets it settle and then fails on any message nobody scripted; readings and
 * waits go through gui and esperaQue. An application-wide event filter reports each window shown,
 * and a responder answers messages from a queue that responde fills beforehand. Each paso first
 * settles the step before it: messages, expected or not, unawaited windows and windows too big for
 * the screen. Failures travel as exceptions to recorre, which turns them into test failures and,
 * after a first day without any, runs the same test again in a child process one day later.
 */
#include "walks/support/walk.h"

#include "walks/support/reloj.h"

#include "brenvofb_windows.h"
#include "custorel_arranque.h"
#include "draviktpv_arranque.h"
#include "loravan_arranque.h"
#include "taliora_arranque.h"

#include "accounting_link/link_window.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/report/support/read_back.h"
#include "pos/main_window.h"
#include "tools/backup/custorel_window.h"
#include "tools/converter/loravan_window.h"
#include "workshop/tsat.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QSplashScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <deque>
#include <exception>
#include <thread>
#include <utility>

namespace walk {

namespace {

// Turns a caption into what is read on screen, so walks name controls without mnemonics or
// shortcuts. An ampersand goes only when no other follows it: "A && B" becomes "A & B", and
// "&Guardar\tCtrl+S" becomes "Guardar".
QString sinAmpersand(QString s) {
    s.remove(QRegularExpression("&(?!&)"));
    return s.section('\t', 0, 0).simplified();
}

// Built as plain text so that it can be kept after the window itself is gone.
QString describe(const QWidget* w) {
    if (!w) return "ninguna";
    return QString("%1 \"%2\" (%3)").arg(w->metaObject()->className(), w->windowTitle(), w->objectName());
}

// Runs a script of the source tree's scripts/ folder; its output on failure.
void ejecutaScript(const QString& script, const QStringList& args) {
    QProcess p;
    // Read at this moment, so the variables the constructor has set with qputenv reach the script
    // too.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    p.setProcessEnvironment(e);
    // Both channels are merged because the failure text below is read from a single one.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/" + script, args);
    // Waits up to five minutes. A script that never started also ends here, since waitForFinished
    // returns false for it.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Fallo(QString("scripts/%1 falló: %2").arg(script, QString::fromLocal8Bit(p.readAll())).toStdString());
}

// Windows that are not where a user acts: menus, hints, lists unfolded,
// the splash and the bars of a long job.
bool deAdorno(const QWidget* w) {
    // The Qt classes behind hints and unfolded lists are private, so they are recognised by name
    // through inherits. The window type at the end takes in the remaining popups whatever their
    // class.
    return qobject_cast<const QMenu*>(w) || w->inherits("QTipLabel") || w->inherits("QComboBoxPrivateContainer") ||
           qobject_cast<const QSplashScreen*>(w) || w->inherits("TSplashFrm") || w->inherits("ui::ProgressWindow") ||
           qobject_cast<const QProgressDialog*>(w) || w->inherits("QCalendarPopup") || w->inherits("QCompleter") ||
           w->windowType() == Qt::Popup;
}

// Gives a QMessageBox the same kinds that ui::Messages uses, so one queue of expected messages
// serves both. A box without an icon counts as a Notice.
ui::MessageKind tipoDe(const QMessageBox* b) {
    switch (b->icon()) {
    case QMessageBox::Critical: return ui::MessageKind::Error;
    case QMessageBox::Warning: return ui::MessageKind::Warning;
    case QMessageBox::Question: return ui::MessageKind::Confirmation;
    case QMessageBox::Information: return ui::MessageKind::Information;
    default: return ui::MessageKind::Notice;
    }
}

// The way out of a box nobody expected: what leaves things as they were.
ui::Result salida(const QList<ui::Result>& botones) {
    // The order is the preference: a box with Yes, No and Cancel is left through Cancel, one with
    // only Yes and No through No.
    for (ui::Result r : {ui::Result::Cancel, ui::Result::No, ui::Result::Close, ui::Result::Ok})
        if (botones.contains(r)) return r;
    // With none of the four present the last button is taken; a message that lists no buttons gets
    // Ok.
    return botones.isEmpty() ? ui::Result::Ok : botones.last();
}

}  // namespace

// Every message of the programs, through ui::Messages or a QMessageBox of
// their own: the expected one is answered as scripted, any other is kept
// (with a screenshot of where it came) for the walk to fail its step, and
// answered with its way out. Lives on the window thread.
class Mensajero : public ui::Responder {
public:
    // One scripted message, queued by responde. Kind and text must both match exactly; valor
    // travels back with the answer when the message comes through ui::Messages, and a QMessageBox
    // makes no use of it.
    struct Esperado {
        ui::MessageKind tipo;
        QString texto;
        ui::Result respuesta;
        QString valor;
    };

    // Takes the picture for an unexpected message and returns its path, or an empty string when
    // there was nothing to take. It may be unset, so apunta tests it first.
    std::function<QString()> captura;
    // In the order the messages must come: only the front is ever compared. A message that comes
    // out of turn is unexpected and leaves the queue as it was.
    std::deque<Esperado> cola;
    // Every message text since the walk was set up, expected or not, without its kind. It is not
    // emptied between steps.
    QStringList vistos;
    // Filled on the window thread and emptied by compruebaMensajes, which turns what it finds into
    // a failure of the step.
    QStringList inesperados;
    // While the windows of a walk that failed are closed: what is left
    // unsaved is dropped, nothing more is reported.
    bool tolerante = false;
    // The survey of windows: every message is kept and answered with its way out.
    bool anota = false;

    // The modes are tried in a fixed order: tolerant closing, then the survey, then the queue. The
    // first two return before the queue is looked at, so they use up no expected message.
    ui::Answer respond(const ui::Message& m) override {
        const QString texto = QString("%1: %2").arg(ui::kindName(m.kind), m.text);
        vistos << m.text;
        if (tolerante) {
            // While closing after a failure the aim is to get past every question, so Yes and Ok
            // go first, the opposite of what salida prefers.
            for (ui::Result r : {ui::Result::Yes, ui::Result::Ok})
                if (m.buttons.contains(r)) return {r, {}};
            return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), {}};
        }
        if (anota) return {salida(m.buttons), {}};
        if (!cola.empty() && cola.front().tipo == m.kind && cola.front().texto == m.text) {
            const Esperado e = cola.front();
            // Taken off the queue before the answer is checked: even when the scripted answer is
            // not among the buttons the message did come, and it must not be reported as absent as
            // well.
            cola.pop_front();
            // A message that lists no buttons accepts any scripted answer.
            if (m.buttons.isEmpty() || m.buttons.contains(e.respuesta)) return {e.respuesta, e.valor};
            inesperados << QString("la respuesta %1 no es un botón de %2").arg(ui::resultText(e.respuesta), texto);
            return {salida(m.buttons), {}};
        }
        apunta(texto);
        return {salida(m.buttons), {}};
    }

    // A QMessageBox shown by the program itself.
    void caja(QMessageBox* b) {
        // Called from nuevaVentana while the box is being shown. It only chooses a button here and
        // leaves the click for later.
        const ui::MessageKind tipo = tipoDe(b);
        const QString texto = QString("%1: %2").arg(ui::kindName(tipo), b->text());
        vistos << b->text();
        QAbstractButton* boton = nullptr;
        if (!tolerante && !cola.empty() && cola.front().tipo == tipo && cola.front().texto == b->text()) {
            // The button a user reads: its caption, as the suite's own boxes carry it.
            const ui::Result r = cola.front().respuesta;
            const QString caption = ui::resultText(r);
            // Second way to find the button, for boxes whose captions differ from the suite's own:
            // a scripted Cancel or Close also matches a button with the reject role. Results
            // without a role here can match by caption alone.
            const QMessageBox::ButtonRole papel = r == ui::Result::Yes  ? QMessageBox::YesRole
                                                  : r == ui::Result::No ? QMessageBox::NoRole
                                                  : r == ui::Result::Ok ? QMessageBox::AcceptRole
                                                  : r == ui::Result::Cancel || r == ui::Result::Close
                                                      ? QMessageBox::RejectRole
                                                      : QMessageBox::InvalidRole;
            // The loop runs to the end, so among several matches the last one is kept.
            for (QAbstractButton* x : b->buttons())
                if (sinAmpersand(x->text()) == sinAmpersand(caption) ||
                    (papel != QMessageBox::InvalidRole && b->buttonRole(x) == papel))
                    boton = x;
            // Popped whether or not a button was found; the message itself did arrive.
            cola.pop_front();
            if (!boton) inesperados << "la respuesta esperada no es un botón de " + texto;
        } else if (!tolerante && !anota) {
            apunta(texto + " (QMessageBox)");
        }
        // For boxes with no scripted answer, and for scripted ones whose button was not found:
        // first the button Escape would press, then the last one.
        if (!boton) boton = b->escapeButton();
        if (!boton && !b->buttons().isEmpty()) boton = b->buttons().last();
        QPointer<QAbstractButton> p(boton);
        QPointer<QMessageBox> caja(b);
        // The click waits for the next turn of the event loop, because this code runs inside the
        // box's Show event, before its exec() has started waiting. Both pointers are guarded since
        // the box may be gone by then; a box without buttons is ended with done(0).
        QTimer::singleShot(0, b, [p, caja] {
            if (p) p->click();
            else if (caja) caja->done(0);
        });
    }

private:
    // The picture is taken before the message is answered, while the window it came from is still
    // as the user would see it.
    void apunta(const QString& texto) {
        QString t = texto;
        if (captura)
            if (const QString png = captura(); !png.isEmpty()) t += " [captura: " + png + "]";
        inesperados << t;
    }
};

namespace {

// Watches every top-level window shown: the fit check, the windows a step
// opened and the program's own message boxes.
class Vigia : public QObject {
public:
    // Installed on the application object, so it sees the events of every widget, including
    // windows a program creates long after the walk began. The callback runs inside the Show event
    // and must not block.
    explicit Vigia(std::function<void(QWidget*)> alMostrar) : alMostrar_(std::move(alMostrar)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // The widget test comes first because the static_cast below checks nothing by itself.
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && !deAdorno(w)) alMostrar_(w);
        }
        // The event is only watched; returning true would keep it from the window it belongs to.
        return false;
    }

private:
    std::function<void(QWidget*)> alMostrar_;
};

// A caption cut: the text is wider than the control shows it.
bool cortado(const QWidget* c, const QString& texto, int ancho) {
    // Empty captions have nothing to cut, and a text of several lines cannot be judged by the
    // width of one. With the margin of 2 below, a text of 100 px passes in 98 px and counts as cut
    // in 97.
    if (texto.isEmpty() || texto.contains('\n')) return false;
    // A pixel or two is the last letter's bearing, not a letter cut.
    return c->fontMetrics().horizontalAdvance(sinAmpersand(texto)) > ancho + 2;
}

}  // namespace

// Measures one window against the screen size kPantalla, whatever the real screen is, and returns
// an empty string when all fits. The text carries no step or day, which lets compruebaCabida
// recognise a repeated finding.
QString Paseo::faltas(QWidget* w) {
    QStringList r;
    QStringList fuera;
    QStringList cortados;
    const QRect pantalla(QPoint(0, 0), kPantalla);
    // A layout can demand more than the window's own minimum, so the larger of the two counts in
    // each direction. Without a layout the invalid QSize() is -1 by -1 and changes nothing.
    const QSize minimo = w->minimumSize().expandedTo(w->layout() ? w->layout()->minimumSize() : QSize());
    if (minimo.width() > kPantalla.width() || minimo.height() > kPantalla.height())
        r << QString("tamaño mínimo %1x%2").arg(minimo.width()).arg(minimo.height());
    // Used only in the text of the finding: the test below measures the window without its frame.
    const QRect marco = w->frameGeometry();
    if (!pantalla.contains(QRect(w->geometry().topLeft(), w->size())))
        r << QString("ocupa %1,%2 %3x%4 (marco %5x%6)")
                 .arg(w->x())
                 .arg(w->geometry().y())
                 .arg(w->width())
                 .arg(w->height())
                 .arg(marco.width())
                 .arg(marco.height());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        // Buttons of hidden pages are left out, as are those of another window that merely has
        // this one as its parent.
        if (!b->isVisibleTo(w) || b->window() != w) continue;
        // In screen coordinates, to be compared with pantalla directly.
        const QRect g(b->mapTo(w, QPoint(0, 0)) + w->geometry().topLeft(), b->size());
        // Cut by a parent (a scroll area's viewport) is not off the screen.
        QRect visible = g;
        // Narrowed by each parent in turn up to the window, so only the part that can really be
        // seen is left.
        for (QWidget* p = b->parentWidget(); p && p != w; p = p->parentWidget())
            visible &= QRect(p->mapTo(w, QPoint(0, 0)) + w->geometry().topLeft(), p->size());
        // Nothing left means the button is scrolled out of view, which is not a fault of the
        // window's size.
        if (visible.isEmpty()) continue;
        // A button with only an icon has no text, so the finding gives its object name.
        const QString nombre = sinAmpersand(b->text().isEmpty() ? b->objectName() : b->text());
        if (!pantalla.contains(visible)) fuera << nombre;
        // A push button's caption wider than the whole button.
        if (auto* pb = qobject_cast<QPushButton*>(b); pb && pb->icon().isNull() && !pb->text().isEmpty()) {
            if (cortado(pb, pb->text(), pb->width()))
                cortados << QString("%1 (%2 de %3 px)")
                                .arg(nombre)
                                .arg(pb->width())
                                .arg(pb->fontMetrics().horizontalAdvance(sinAmpersand(pb->text())));
        }
    }
    for (QLabel* l : w->findChildren<QLabel*>()) {
        // Only plain labels of one line are measured: wrapped or rich text does not run in a
        // single line of the label's font, so its advance would say nothing about a cut.
        if (!l->isVisibleTo(w) || l->window() != w || l->wordWrap() || l->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(l->text()) || l->width() <= 1)
            continue;
        // The room the text really has. The margin counts on both sides and the indent once, and
        // only when set, as a negative one means Qt chooses it: 100 px with margin 4 and indent 6
        // leave 86.
        const int ancho = l->contentsRect().width() - 2 * l->margin() - (l->indent() > 0 ? l->indent() : 0);
        if (cortado(l, l->text(), ancho))
            cortados << QString("%1 (%2 de %3 px)")
                            .arg(sinAmpersand(l->text()))
                            .arg(ancho)
                            .arg(l->fontMetrics().horizontalAdvance(sinAmpersand(l->text())));
    }
    if (!fuera.isEmpty()) r << "botones fuera de la pantalla: " + fuera.join(", ");
    if (!cortados.isEmpty()) r << "textos cortados: " + cortados.join(", ");
    return r.isEmpty() ? QString()
                       : QString("%1 \"%2\" %3: %4")
                             .arg(w->metaObject()->className(), w->windowTitle(), w->objectName(), r.join("; "));
}

// Leaves a program folder, its first user and the environment ready before any program starts,
// then puts the message responder and the window watcher in place. The environment must come
// first, since make-home and the programs take their folders from it.
Paseo::Paseo(const QString& nombre) : nombre_(nombre), dia_(diaDelReloj()) {
    dir_.setAutoRemove(true);
    // On a later day the first day's folder is used again, so the programs find what that day
    // left. With no folder given, even a later day starts in a new one.
    const QString primerDia = qEnvironmentVariable("BRENVO_WALK_CARPETA");
    raiz_ = dia_ > 1 && !primerDia.isEmpty() ? primerDia : dir_.path();
    carpeta_ = raiz_ + "/programa";
    QDir().mkpath(carpeta_);
    // The user's own folders: the start-up's desktop shortcut and the
    // per-user settings go there, not into the real ones.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString d = raiz_ + QString("/usuario/%1").arg(v);
        QDir().mkpath(d);
        // Changes the whole process, so the programs started inside it and the scripts run from it
        // see the same folders.
        qputenv(v, d.toLocal8Bit());
    }
    qputenv("BRENVO_HOME", carpeta_.toLocal8Bit());
    // Only a folder of this walk's own is filled; one handed over by the first day keeps its
    // database.
    if (raiz_ == dir_.path()) {
        // Optional: without a usable template make-home starts from an empty folder. It runs in
        // both cases.
        const QString plantilla = qEnvironmentVariable("BRENVO_WALK_TEMPLATE");
        if (!plantilla.isEmpty() && QFile::exists(plantilla + "/BRENVO.FDB")) {
            // The template folder was made by the same script: only its database
            // and the first user's file are taken, the rest is made again here.
            for (const char* f : {"BRENVO.FDB", "usuario-inicial.txt"}) {
                if (!QFile::copy(plantilla + "/" + f, carpeta_ + "/" + f))
                    throw Fallo(QString("No se pudo copiar %1 de %2").arg(f, plantilla).toStdString());
                // A copy keeps the permissions of its source, and a read-only template would leave
                // a database nobody can write to.
                QFile::setPermissions(carpeta_ + "/" + f, QFile::ReadOwner | QFile::WriteOwner);
            }
        }
        ejecutaScript("make-home", {carpeta_});
    }
    QFile f(carpeta_ + "/usuario-inicial.txt");
    if (!f.open(QIODevice::ReadOnly)) throw Fallo("make-home no dejó usuario-inicial.txt");
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
        // The 9 and the 12 are the lengths of the two labels, counted in characters after decoding
        // from UTF-8, so the ñ counts as one.
        if (l.startsWith("usuario: ")) usuario_ = l.mid(9).trimmed();
        if (l.startsWith("contraseña: ")) contrasenya_ = l.mid(12).trimmed();
    }
    msgs_ = std::make_unique<Mensajero>();
    // Called on the window thread, from inside the message being answered. The step number is
    // padded to two digits, as in "mensaje-04".
    msgs_->captura = [this] { return captura(QString("mensaje-%1").arg(numeroPaso_, 2, 10, QChar('0'))); };
    // The former responder is kept so that the destructor can put it back.
    anterior_ = ui::Messages::setResponder(msgs_.get());
    vigia_ = new Vigia([this](QWidget* w) { nuevaVentana(w); });
    qApp->installEventFilter(vigia_);
    // Native dialogs would be no widgets of this process, so the walk could neither find them nor
    // type into them.
    qApp->setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Taken down in reverse dependence: the windows are closed while the responder and the watcher
// still work, then the programs go, then the reading connection. The responder is put back before
// msgs_ is destroyed, or ui::Messages would keep a pointer to a dead object.
Paseo::~Paseo() {
    cierraTodo(true);
    sat_.reset();
    programas_.clear();
    if (lectura_) lectura_->close();
    lectura_.reset();
    // The guarded pointers of windows destroyed with their program are null by now. A window that
    // has a parent is left for that parent to delete.
    for (const QPointer<QWidget>& w : ventanas_)
        if (w && w->isWindow() && !w->parent()) delete w.data();
    qApp->removeEventFilter(vigia_);
    delete vigia_;
    ui::Messages::setResponder(anterior_);
    msgs_.reset();
}

// Sets who logs in from the next program start on; it creates no user and changes none in the
// database.
void Paseo::entraComo(const QString& usuario, const QString& contrasenya) {
    usuario_ = usuario;
    contrasenya_ = contrasenya;
}

void Paseo::leeDelServidor(const QString& servidor, const QString& base, const QString& usuario,
                           const QString& contrasenya) {
    // The open connection is dropped rather than redirected; the next call of filas opens one with
    // these four values, in the order it reads them.
    gui([&] {
        if (lectura_) lectura_->close();
        lectura_.reset();
        servidorLectura_ = {servidor, base, usuario, contrasenya};
    });
}

QString Paseo::fichero(const QString& nombre) const { return carpeta_ + "/" + nombre; }
// Beside the program folder rather than in it, under the root that both days share.
QString Paseo::temporal(const QString& nombre) const { return raiz_ + "/" + nombre; }

// Runs on the window thread inside the Show event. Message boxes go to the responder and are not
// recorded as windows, so no step has to wait for them.
void Paseo::nuevaVentana(QWidget* w) {
    if (auto* b = qobject_cast<QMessageBox*>(w)) {
        msgs_->caja(b);
        return;
    }
    if (qEnvironmentVariableIsSet("BRENVO_WALK_TRAZA")) fprintf(stderr, "muestra %s\n", qPrintable(describe(w)));
    // Kept in the order of first showing; activa and cierraTodo walk the list backwards to reach
    // the newest.
    if (!ventanas_.contains(w)) ventanas_.append(w);
    // The description is stored beside the pointer because the window may be gone when the step is
    // judged. A window the walk has already waited for may show again without being reported.
    if (!esperadas_.contains(w)) nuevas_.append({QPointer<QWidget>(w), describe(w)});
    // Checked once it is laid out and placed.
    QPointer<QWidget> p(w);
    QTimer::singleShot(0, w, [this, p] {
        if (p && p->isVisible()) compruebaCabida(p);
    });
}

void Paseo::compruebaCabida(QWidget* w) {
    const QString f = faltas(w);
    if (f.isEmpty()) return;
    // Compared by the ending, since the same finding in a later step differs only in its day and
    // step. Findings are gathered here and reported by recorre at the end, without stopping the
    // walk.
    for (const QString& n : noCaben_)
        if (n.endsWith(f)) return;
    noCaben_ << QString("día %1, paso %2 \"%3\": %4").arg(dia_).arg(numeroPaso_).arg(paso_, f);
}

// To be called on the window thread: it starts the walk's text on a thread of its own and keeps
// the event loop turning until that ends. The text could not run here, as it would block the very
// windows it waits for.
void Paseo::recorre(const std::function<void()>& texto) {
    // Set as the last act of the thread, after the windows are closed. The texts it writes are
    // read only after join.
    std::atomic<bool> fin = false;
    QString error;
    const QString dia = QString("Día %1 (%2), ").arg(dia_).arg(hoy().toString("dd/MM/yyyy"));
    std::thread hilo([&] {
        try {
            if (dia_ > 1) {
                // The clock moved for the programs and the engine alike.
                paso("El reloj marca el día siguiente");
                // Day 2 must show the real date plus one: addDays(2 - 1). The engine is asked as
                // well, because it reads the time by itself.
                igual(hoy().toString(Qt::ISODate),
                      QDateTime::fromSecsSinceEpoch(segundosReales()).date().addDays(dia_ - 1).toString(Qt::ISODate),
                      "la fecha de los programas");
                igual(valor("SELECT CAST(CURRENT_DATE AS VARCHAR(10)) FROM RDB$DATABASE"), hoy().toString(Qt::ISODate),
                      "la fecha del motor");
            }
            texto();
            // Starting this last step is what checks the last one of the text; the closing is then
            // judged like any other step.
            paso("Cierre de las ventanas");
            cierraTodo(false);
            compruebaVentanas();
        } catch (const std::exception& e) {
            error = dia + QString("paso %1 \"%2\": %3").arg(numeroPaso_).arg(paso_, QString::fromUtf8(e.what()));
            try {
                // Window and picture are taken before anything is closed. Their own failures are
                // swallowed so that the first error is the one reported.
                error += "\nVentana: " + gui([&] { return describe(activa()); });
                const QString png = gui([&] { return captura(QString("fallo-%1").arg(numeroPaso_)); });
                if (!png.isEmpty()) error += "\nCaptura: " + png;
            } catch (...) {
            }
            // Said at once too: a window that will not close keeps the test
            // from reporting until its time-out.
            fprintf(stderr, "%s\n", qPrintable(error));
            try {
                // Also lets the exec() of open dialogs return, without which the code that opened
                // them would stay on the window thread's stack.
                cierraTodo(true);
            } catch (const std::exception& x) {
                fprintf(stderr, "Al cerrar las ventanas del paseo: %s\n", x.what());
            }
        }
        fin = true;
    });
    while (!fin) QTest::qWait(10);
    hilo.join();
    if (!error.isEmpty()) {
        // The folder stays on disk with its database and pictures for whoever looks into the
        // failure.
        dir_.setAutoRemove(false);
        ADD_FAILURE() << error.toStdString();
    }
    if (!noCaben_.isEmpty()) {
        dir_.setAutoRemove(false);
        ADD_FAILURE() << "Ventanas que no caben en 1366x768:\n" << noCaben_.join("\n").toStdString();
    }
    // The second day follows only a first one without errors or oversized windows.
    // BRENVO_WALK_DIAS=1 leaves it out, and the child process stops here because its day is 2.
    if (error.isEmpty() && noCaben_.isEmpty() && dia_ == 1 && qEnvironmentVariable("BRENVO_WALK_DIAS") != "1")
        segundoDia();
}

// Repeats the running test in a new process whose environment moves the clock and names this
// walk's folder. Everything that holds the database is released first, since the child opens the
// same one.
void Paseo::segundoDia() {
    // What the first day left is given back: the programs' windows and
    // connections, the walk's own reading one.
    gui([&] {
        sat_.reset();
        programas_.clear();
        if (lectura_) lectura_->close();
        lectura_.reset();
    });
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess hijo;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("BRENVO_WALK_DIA", "2");
    e.insert("BRENVO_WALK_CARPETA", raiz_);
    hijo.setProcessEnvironment(e);
    hijo.setProcessChannelMode(QProcess::ForwardedChannels);
    // The filter names just the current test, so the child runs this walk and no other.
    hijo.start(QCoreApplication::applicationFilePath(),
               {QString("--gtest_filter=%1.%2").arg(t->test_suite_name(), t->name())});
    if (!hijo.waitForStarted()) {
        ADD_FAILURE() << "No arrancó el segundo día del paseo";
        return;
    }
    while (hijo.state() != QProcess::NotRunning) QTest::qWait(50);
    if (hijo.exitStatus() != QProcess::NormalExit || hijo.exitCode() != 0) {
        // Forwarded output has already been printed by now, so the message only points to it and
        // to the folder that is kept.
        dir_.setAutoRemove(false);
        ADD_FAILURE() << "El segundo día del paseo falló (código " << hijo.exitCode()
                      << "); su salida está arriba. Carpeta: " << raiz_.toStdString();
    }
}

// Runs f on the window thread and returns when it is done. Called from the window thread itself it
// runs f directly: a blocking queued call to one's own thread would wait for itself for ever.
void Paseo::enVentanas(const std::function<void()>& f) {
    std::exception_ptr e;
    if (QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            try {
                f();
            } catch (...) {
                // An exception must not pass through Qt's event loop, so it is carried over and
                // thrown again on the calling thread.
                e = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (e) std::rethrow_exception(e);
}

void Paseo::asienta() {
    // The first empty call returns once the input was handled or opened a
    // modal window; the next ones let what it posted run.
    for (int i = 0; i < 3; ++i) {
        // From the walk's thread each call is a round trip through the window thread's event
        // queue, so what was queued before it has had its turn. A modal dialog's own loop serves
        // it as well.
        enVentanas([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Paseo::compruebaMensajes() {
    // Emptied as it is read, so one message fails one step and is not reported again while the
    // windows are closed.
    const QStringList inesperados = gui([&] { return std::exchange(msgs_->inesperados, {}); });
    if (!inesperados.isEmpty())
        throw Fallo(QString("mensaje inesperado: %1").arg(inesperados.join(" | ")).toStdString());
}

// Queued instead of blocking because the input may open a modal window: its exec() returns only
// after further input, which a blocked walk could never send. For the same reason f is copied and
// may still be running when this returns, so it must not capture the caller's locals by reference.
void Paseo::actua(const std::function<void()>& f) {
    // What the input itself throws (a control gone, no focus) ends the walk;
    // what the program throws its own slots show as messages.
    QMetaObject::invokeMethod(
        qApp,
        [this, f] {
            try {
                f();
            } catch (...) {
                errorVentanas_ = std::current_exception();
            }
        },
        Qt::QueuedConnection);
    asienta();
    // An exception still on its way after asienta stays in errorVentanas_ and is raised by the
    // next input.
    if (std::exception_ptr e = gui([&] { return std::exchange(errorVentanas_, nullptr); })) std::rethrow_exception(e);
    compruebaMensajes();
}

// Ends the previous step before the new one begins. The checks run while paso_ and numeroPaso_
// still hold the old step, so a failure is charged to the step that caused it; the first call has
// nothing to check.
void Paseo::paso(const QString& nombre) {
    if (!paso_.isEmpty()) {
        compruebaVentanas();
        gui([&] { return captura(QString("%1-d%2-%3").arg(nombre_).arg(dia_).arg(numeroPaso_, 2, 10, QChar('0'))); });
    }
    paso_ = nombre;
    ++numeroPaso_;
}

QString Paseo::carpetaCapturas() const {
    const QString fotos = qEnvironmentVariable("BRENVO_WALK_SHOTS");
    return fotos.isEmpty() ? raiz_ + "/capturas" : fotos;
}

// Returns the path of the picture, or an empty string when there is no window or it could not be
// saved. In day 1 of a walk named "venta", "mensaje-04" becomes "mensaje-04-venta-d1.png", while
// "venta-d1-04" already begins with the name and only gets its extension.
QString Paseo::captura(const QString& nombre) {
    QWidget* w = activa();
    if (!w) return {};
    const QString carpeta = carpetaCapturas();
    QDir().mkpath(carpeta);
    const QString f =
        carpeta + "/" + nombre + (nombre.startsWith(nombre_) ? "" : QString("-%1-d%2").arg(nombre_).arg(dia_)) + ".png";
    return w->grab().save(f) ? f : QString();
}

// The window a user would be typing in: the modal one if any, then the active one, and last the
// newest still visible, for moments when none is active. Returns null when nothing is shown.
QWidget* Paseo::activa() {
    return gui([&]() -> QWidget* {
        if (QWidget* m = QApplication::activeModalWidget()) return m;
        // A popup menu is not where the walk types.
        if (QWidget* a = QApplication::activeWindow(); a && !qobject_cast<QMenu*>(a)) return a;
        for (qsizetype i = ventanas_.size() - 1; i >= 0; --i)
            if (ventanas_[i] && ventanas_[i]->isVisible()) return ventanas_[i].data();
        return nullptr;
    });
}

// Text picture of the active window: one entry for each visible control with class, name, the
// first 40 characters of its text, position and size. The asterisk marks the focus; controls of
// other classes appear only if they have a name.
QString Paseo::arbol() {
    return gui([&] {
        QStringList l;
        QWidget* w = activa();
        if (!w) return QString();
        QWidget* f = QApplication::focusWidget();
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisible() || c->window() != w) continue;
            QString t;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) t = b->text();
            else if (auto* e = qobject_cast<QLineEdit*>(c)) t = e->text();
            else if (auto* la = qobject_cast<QLabel*>(c)) t = la->text();
            else if (auto* cb = qobject_cast<QComboBox*>(c)) t = cb->currentText();
            else if (!qobject_cast<QLineEdit*>(c) && c->objectName().isEmpty()) continue;
            const QPoint p = c->mapTo(w, QPoint(0, 0));
            l << QString("%1%2 %3 \"%4\" @%5,%6 %7x%8")
                     .arg(c == f ? "* " : "", c->metaObject()->className(), c->objectName(), t.left(40))
                     .arg(p.x())
                     .arg(p.y())
                     .arg(c->width())
                     .arg(c->height());
        }
        return describe(w) + "\n" + l.join("\n");
    });
}

QWidget* Paseo::foco() {
    return gui([] { return QApplication::focusWidget(); });
}

// Asks the condition on the window thread about every 20 ms until it holds. It is asked before the
// limit is looked at, so even a limit of 0 gives it one chance.
void Paseo::esperaQue(const std::function<bool()>& condicion, const QString& que, int ms) {
    // The steady clock is not affected by changes to the wall clock.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!gui(condicion)) {
        // A message nobody expected is why it does not come: said at once.
        compruebaMensajes();
        if (std::chrono::steady_clock::now() > limite)
            throw Fallo(QString("no llegó a pasar: %1").arg(que).toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits for a window by class, derived ones included, and by a part of its title; an empty title
// fits any. Finding it also marks it as expected, which is what keeps compruebaVentanas from
// reporting it at the end of the step.
QWidget* Paseo::espera(const char* clase, const QString& titulo, int ms) {
    QWidget* w = nullptr;
    esperaQue(
        [&] {
            QWidget* a = activa();
            const auto es = [&](QWidget* v) { return v && v->inherits(clase) && v->windowTitle().contains(titulo); };
            if (!(a && a->isVisible() && es(a))) {
                // A window that shows without taking the focus (an alert that
                // goes by itself) counts from when it showed in this step.
                a = nullptr;
                for (const auto& n : nuevas_)
                    if (es(n.first) && n.first->testAttribute(Qt::WA_ShowWithoutActivating)) a = n.first;
            }
            if (a) {
                // A window made to show without activation is left so: activating it would take
                // the focus from where the walk types.
                if (!a->testAttribute(Qt::WA_ShowWithoutActivating)) a->activateWindow();
                w = a;
                // The step waited for it: it is no unexpected window.
                if (!esperadas_.contains(a)) esperadas_.append(a);
                nuevas_.removeIf([a](const auto& n) { return n.first == a; });
                return true;
            }
            return false;
        },
        QString("se abre la ventana %1 \"%2\" (activa: %3)").arg(clase, titulo, gui([&] {
                                                                     return describe(activa());
                                                                 })),
        ms);
    asienta();
    return w;
}

// Each character is an input of its own, sent to whatever has the focus at that moment, so a key
// that moves the focus or raises a message takes effect before the next one.
void Paseo::teclea(const QString& texto) {
    for (qsizetype i = 0; i < texto.size();) {
        // A character outside the basic plane is two QChars but one key.
        const qsizetype n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QString c = texto.mid(i, n);
        i += n;
        actua([c] {
            QWidget* f = QApplication::focusWidget();
            if (!f) throw Fallo("no hay ningún campo con el foco");
            // QTest::keyClicks takes each character through toLatin1 and an
            // ASCII key table, which aborts on an accent, a ñ or a euro sign.
            // Past ASCII a keyboard sends the character's capital as the key
            // and the character itself as the text.
            if (c.size() == 1 && c.at(0).unicode() < 0x80) QTest::keyClick(f, c.at(0).toLatin1());
            else QTest::sendKeyEvent(QTest::Click, f, Qt::Key(QChar::toUpper(c.toUcs4().value(0))), c, Qt::NoModifier);
        });
    }
}

void Paseo::tecla(int t, Qt::KeyboardModifiers mods) {
    actua([t, mods] {
        QWidget* f = QApplication::focusWidget();
        // Unlike typing, a single key can go to the window itself, so that Escape or a shortcut
        // works when no control has the focus.
        if (!f) f = QApplication::activeWindow();
        if (!f) throw Fallo("no hay ninguna ventana activa para la tecla");
        QTest::keyClick(f, Qt::Key(t), mods);
    });
}

void Paseo::tab(int veces) {
    for (int i = 0; i < veces; ++i) tecla(Qt::Key_Tab);
}

// For the field that already has the focus. The explicit Delete means that an empty text leaves
// the field empty.
void Paseo::reescribe(const QString& texto) {
    tecla(Qt::Key_A, Qt::ControlModifier);
    tecla(Qt::Key_Delete);
    teclea(texto);
}

// Looks only in the active window and only at buttons that can be used. The tooltip serves for
// buttons that show just an icon; with several matches the first child found is clicked.
void Paseo::pulsa(const QString& caption) {
    QAbstractButton* boton = gui([&]() -> QAbstractButton* {
        QWidget* w = activa();
        if (!w) return nullptr;
        QList<QAbstractButton*> candidatos;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->window() == w &&
                (sinAmpersand(b->text()) == caption || sinAmpersand(b->toolTip()) == caption))
                candidatos << b;
        return candidatos.isEmpty() ? nullptr : candidatos.first();
    });
    if (!boton) {
        // The failure lists the buttons that are there, with the disabled ones marked, as the
        // wanted one is often present but off.
        const QString hay = gui([&] {
            QStringList l;
            if (QWidget* w = activa())
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (b->isVisible())
                        l << sinAmpersand(b->text().isEmpty() ? b->toolTip() : b->text()) +
                                 (b->isEnabled() ? "" : " (apagado)");
            return l.join(", ");
        });
        throw Fallo(QString("no hay ningún botón visible y activo \"%1\" en %2; hay: %3")
                        .arg(caption, gui([&] { return describe(activa()); }), hay)
                        .toStdString());
    }
    clic(boton);
}

void Paseo::clic(QWidget* w) {
    // The control was found in an earlier call and may be destroyed before the click has its turn,
    // so it is guarded and tested again on the window thread.
    QPointer<QWidget> p(w);
    actua([p] {
        if (!p || !p->isVisible()) throw Fallo("el control ya no está visible");
        QWidget* destino = p;
        QPoint punto = p->rect().center();
        // A check box is clicked on its box, as a user does: the rest of a
        // wide one is empty space that ticks nothing.
        if (auto* c = qobject_cast<QCheckBox*>(destino)) {
            QStyleOptionButton o;
            o.initFrom(c);
            punto = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, c).center();
        }
        // QTest delivers the click to the very widget it is given, so the innermost child under
        // the point is looked for, as with the editor inside a spin box. The point must be mapped
        // before destino changes, because it is still in the old widget's coordinates.
        while (QWidget* c = destino->childAt(punto)) {
            punto = c->mapFrom(destino, punto);
            destino = c;
        }
        QTest::mouseClick(destino, Qt::LeftButton, Qt::NoModifier, punto);
    });
}

// Finds the field a label belongs to: first through the label's buddy, otherwise by position, the
// nearest editable control to its right in the same row. The label is compared without mnemonic or
// final colon, so "&Nombre:" is asked for as "Nombre".
QWidget* Paseo::campo(const QString& etiqueta) {
    QWidget* r = gui([&]() -> QWidget* {
        QWidget* w = activa();
        if (!w) return nullptr;
        const auto editable = [](QWidget* c) {
            return qobject_cast<QLineEdit*>(c) || qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QComboBox*>(c) ||
                   qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QTextEdit*>(c);
        };
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->window() != w) continue;
            QString t = sinAmpersand(l->text());
            if (t.endsWith(':')) t.chop(1);
            if (t.trimmed() != etiqueta) continue;
            if (QWidget* b = l->buddy(); b && b->isVisible()) {
                // A field with its browse button beside it, in a widget of their own.
                if (editable(b)) return b;
                for (QWidget* c : b->findChildren<QWidget*>())
                    if (c->isVisible() && editable(c)) return c;
                return b;
            }
            const QRect g(l->mapTo(w, QPoint(0, 0)), l->size());
            QWidget* mejor = nullptr;
            int x = INT_MAX;
            for (QWidget* c : w->findChildren<QWidget*>()) {
                if (!c->isVisible() || c->window() != w || !editable(c)) continue;
                const QRect cg(c->mapTo(w, QPoint(0, 0)), c->size());
                // With 2 px of tolerance: a label at x 10, 60 wide, ends at 69, so a field may
                // begin at 67. If it spans y 20 to 35, the field's centre must lie between 18 and
                // 37.
                if (cg.left() < g.right() - 2 || cg.center().y() < g.top() - 2 || cg.center().y() > g.bottom() + 2)
                    continue;
                if (cg.left() < x) {
                    x = cg.left();
                    mejor = c;
                }
            }
            // A label with no field beside it does not end the search; another with the same text
            // may have one.
            if (mejor) return mejor;
        }
        return nullptr;
    });
    if (!r) throw Fallo(QString("no hay ningún campo \"%1\" visible").arg(etiqueta).toStdString());
    return r;
}

// Selects what the field's line holds and types over it, then leaves with Tab so that the program
// handles the field as finished. With an empty text nothing is typed and the old contents stay;
// reescribe is the one that deletes.
void Paseo::escribe(const QString& etiqueta, const QString& texto) {
    clic(campo(etiqueta));
    tecla(Qt::Key_End);
    tecla(Qt::Key_Home, Qt::ShiftModifier);
    teclea(texto);
    tab();
}

// Opens the menus of `ruta` with the mouse up to its last item, which it
// returns unclicked with the menu holding it.
std::pair<QMenu*, QAction*> Paseo::despliega(const QStringList& ruta) {
    QMenu* abierto = nullptr;
    for (int i = 0; i < ruta.size(); ++i) {
        const QString& c = ruta[i];
        if (i == 0) {
            auto [barra, accion] = gui([&]() -> std::pair<QMenuBar*, QAction*> {
                // Only the active window's menu bar is searched, and it must be a QMainWindow; a
                // dialog in front gives the failure below.
                auto* v = qobject_cast<QMainWindow*>(activa());
                if (!v) return {nullptr, nullptr};
                for (QAction* a : v->menuBar()->actions())
                    if (sinAmpersand(a->text()) == c.simplified() && a->isVisible()) return {v->menuBar(), a};
                return {v->menuBar(), nullptr};
            });
            if (!accion) throw Fallo(QString("no hay menú \"%1\"").arg(c).toStdString());
            actua([barra, accion] {
                QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, barra->actionGeometry(accion).center());
            });
            // Null for an entry that opens no menu; the next turn then waits in vain for it and
            // fails with its name.
            abierto = gui([accion] { return accion->menu(); });
            continue;
        }
        // A submenu may unfold with a delay, so its entries are looked for only once it is
        // visible.
        esperaQue([&] { return abierto && abierto->isVisible(); }, "se despliega el menú " + ruta[i - 1]);
        QAction* item = gui([&]() -> QAction* {
            for (QAction* a : abierto->actions())
                if (sinAmpersand(a->text()) == c.simplified() && a->isVisible()) return a;
            return nullptr;
        });
        if (!item) throw Fallo(QString("el menú \"%1\" no tiene \"%2\"").arg(ruta[i - 1], c).toStdString());
        if (i == ruta.size() - 1) return {abierto, item};
        if (!gui([item] { return item->isEnabled(); }))
            throw Fallo(QString("\"%1\" del menú está apagado").arg(c).toStdString());
        QMenu* m = abierto;
        // Moves over the item first, as a hand would, so the menu has it highlighted when the
        // click comes.
        actua([m, item] { QTest::mouseMove(m, m->actionGeometry(item).center()); });
        actua([m, item] { QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(item).center()); });
        abierto = gui([item] { return item->menu(); });
    }
    // Reached when the path names only a menu of the bar: the menu is left open and there is no
    // item to give.
    return {abierto, nullptr};
}

void Paseo::menu(const QStringList& ruta) {
    auto [m, item] = despliega(ruta);
    // A path of one name has done its work already, since opening the menu was the click.
    if (!item) return;
    if (!gui([item] { return item->isEnabled(); }))
        throw Fallo(QString("\"%1\" del menú está apagado").arg(ruta.last()).toStdString());
    actua([m, item] { QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(item).center()); });
}

void Paseo::menuApagado(const QStringList& ruta) {
    auto [m, item] = despliega(ruta);
    if (!item) throw Fallo("menuApagado: la ruta acaba en un menú, no en un elemento");
    // Read before the click, but judged only after the menus are closed, so that a failure does
    // not leave a popup holding the input.
    const bool apagado = !gui([item] { return item->isEnabled(); });
    // A click on a greyed item does nothing; the menus close with Escape.
    actua([m, item] { QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(item).center()); });
    // One Escape for each open menu: a path of three names has opened two, and the loop runs for 1
    // and 2.
    for (int i = 1; i < ruta.size(); ++i)
        actua([] {
            if (QWidget* w = QApplication::activePopupWidget()) QTest::keyClick(w, Qt::Key_Escape);
        });
    if (!apagado) throw Fallo(QString("\"%1\" del menú no está apagado").arg(ruta.last()).toStdString());
    esperaQue([] { return !QApplication::activePopupWidget(); }, "se cierra el menú");
}

// Takes the first visible tab bar of the active window that has the caption and clicks the middle
// of that tab, so the page changes through the same events as with a real mouse.
void Paseo::pestanya(const QString& caption) {
    auto [barra, indice] = gui([&]() -> std::pair<QTabBar*, int> {
        if (QWidget* w = activa())
            for (QTabBar* b : w->findChildren<QTabBar*>())
                if (b->isVisible())
                    for (int i = 0; i < b->count(); ++i)
                        if (sinAmpersand(b->tabText(i)) == caption) return {b, i};
        return {nullptr, -1};
    });
    if (!barra) throw Fallo(QString("no hay pestaña \"%1\"").arg(caption).toStdString());
    actua([b = barra, i = indice] { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->tabRect(i).center()); });
}

// To be called before the input that raises the message, since the answer is given at once on the
// window thread. Several calls must follow the order in which the messages will come.
void Paseo::responde(ui::MessageKind tipo, const QString& texto, ui::Result r, const QString& valor) {
    gui([&] { msgs_->cola.push_back({tipo, texto, r, valor}); });
}

// Runs f in the survey mode: messages are seen and answered with their way out, but fail nothing.
// The mode is switched off on both ways out, or later steps would let unexpected messages through.
void Paseo::sinEsperar(const std::function<void()>& f) {
    gui([&] { msgs_->anota = true; });
    try {
        f();
    } catch (...) {
        gui([&] { msgs_->anota = false; });
        throw;
    }
    gui([&] {
        msgs_->anota = false;
        // The windows opened meanwhile count as expected from now on, so neither the end of the
        // step nor a later showing reports them.
        for (const auto& n : nuevas_)
            if (n.first && !esperadas_.contains(n.first)) esperadas_.append(n.first);
        nuevas_.clear();
    });
}

QStringList Paseo::mensajes() {
    return gui([&] { return msgs_->vistos; });
}

// The end-of-step check. Unexpected messages go first because they usually explain the rest, then
// the scripted ones that never came, then the windows nobody waited for. Each list is emptied as
// it is read, so nothing is charged to the next step.
void Paseo::compruebaVentanas() {
    compruebaMensajes();
    // The expected messages that did not come.
    const QStringList faltan = gui([&] {
        QStringList r;
        for (const Mensajero::Esperado& e : msgs_->cola) r << QString("%1: %2").arg(ui::kindName(e.tipo), e.texto);
        msgs_->cola.clear();
        return r;
    });
    if (!faltan.isEmpty())
        throw Fallo(QString("no salió el mensaje esperado: %1").arg(faltan.join(" | ")).toStdString());
    // The windows the step opened and never waited for.
    const QStringList sinEsperar = gui([&] {
        QStringList r;
        // A window destroyed in the meantime has a null pointer and is still reported, by the
        // description kept when it was shown.
        for (const auto& [w, como] : nuevas_)
            if (!w || !esperadas_.contains(w)) r << como;
        nuevas_.clear();
        return r;
    });
    if (!sinEsperar.isEmpty())
        throw Fallo(
            QString("se abrió una ventana que el paso no esperaba: %1").arg(sinEsperar.join(" | ")).toStdString());
    // Measured again at the end of the step, since a window may have grown or been moved since it
    // was first shown.
    gui([&] {
        for (const QPointer<QWidget>& w : ventanas_)
            if (w && w->isVisible()) compruebaCabida(w);
    });
}

// Reads the database through a connection of the walk's own, opened at the first call and kept for
// the following ones. Each row comes back as one text with its columns joined by "|".
QStringList Paseo::filas(const QString& sql, const QVariantList& parametros) {
    return gui([&] {
        if (!lectura_) {
            db::ConnectionParams p;
            p.database = fichero("BRENVO.FDB");
            // Four values are there only after leeDelServidor; otherwise the walk's own database
            // file is opened.
            if (servidorLectura_.size() == 4) {
                // The server may carry its port after a slash: "equipo/3051" gives port 3051, and
                // "equipo" alone gives 0.
                const QStringList hp = servidorLectura_[0].split('/');
                p.server = hp[0];
                p.port = hp.value(1).toInt();
                p.database = servidorLectura_[1];
                p.user = servidorLectura_[2];
                p.password = servidorLectura_[3];
            }
            lectura_ = std::make_unique<db::Connection>(p);
            lectura_->open();
        }
        db::Query q(*lectura_, sql);
        for (int i = 0; i < parametros.size(); ++i) {
            const QVariant& v = parametros[i];
            // Parameters are given by position and bound to the query's names in their order, so
            // there may not be more values than names. Whole numbers go as integers, everything
            // else as text.
            q.setParam(q.paramNames().at(i), v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                                                 ? db::Value(v.toLongLong())
                                                 : db::Value(v.toString()));
        }
        q.execute();
        QStringList r;
        while (q.next()) {
            QStringList c;
            // A NULL reads like an empty text: the columns A, NULL and B give "A||B".
            for (const db::Value& v : q.row()) c << (v.isNull() ? QString() : v.asString());
            r << c.join("|");
        }
        return r;
    });
}

// The whole first row, so several columns come joined as in filas. No row and a NULL both give an
// empty text.
QString Paseo::valor(const QString& sql, const QVariantList& parametros) {
    const QStringList f = filas(sql, parametros);
    return f.isEmpty() ? QString() : f.first();
}

QString Paseo::pdf(const QString& fichero) {
    if (!QFile::exists(fichero)) throw Fallo(QString("no se imprimió %1").arg(fichero).toStdString());
    return test::pdfText(fichero);
}

void Paseo::verifica(bool cierto, const QString& que) {
    if (!cierto) throw Fallo(que.toStdString());
}

void Paseo::igual(const QString& real, const QString& esperado, const QString& que) {
    if (real != esperado)
        throw Fallo(QString("%1: es \"%2\", se esperaba \"%3\"").arg(que, real, esperado).toStdString());
}

void Paseo::igual(const QStringList& real, const QStringList& esperado, const QString& que) {
    if (real != esperado)
        throw Fallo(QString("%1:\n  es        [%2]\n  se esperaba [%3]")
                        .arg(que, real.join("; "), esperado.join("; "))
                        .toStdString());
}

void Paseo::contiene(const QString& texto, const QStringList& partes, const QString& que) {
    QStringList faltan;
    // Runs of spaces and line breaks are made one space on both sides, so it does not matter where
    // a printed text was broken. The order of the parts is not checked, and all that are absent
    // are reported together.
    const QString plano = texto.simplified();
    for (const QString& p : partes)
        if (!plano.contains(p.simplified())) faltan << p;
    if (!faltan.isEmpty())
        throw Fallo(QString("%1: falta [%2] en:\n%3").arg(que, faltan.join("; "), texto).toStdString());
}

// With tolerante false the closing is part of the walk and its messages count; with true it only
// has to get the windows out of the way. The flag is taken back at the very end, after what the
// closing set off has settled.
void Paseo::cierraTodo(bool tolerante) {
    gui([&] { msgs_->tolerante = tolerante; });
    // Modal windows first: each one's exec() returns into what opened it; one
    // that stays after being asked to close is hidden.
    for (int i = 0; i < 60; ++i) {
        // One dialog a round, the newest first, because an older one may be waiting beneath it.
        // The 60 rounds keep a dialog that comes back again and again from holding the walk for
        // ever.
        const bool habia = gui([&] {
            // The newest dialog still shown (modal ones are dialogs here).
            QDialog* d = nullptr;
            for (qsizetype k = ventanas_.size() - 1; k >= 0 && !d; --k)
                if (auto* x = qobject_cast<QDialog*>(ventanas_[k].data()); x && x->isVisible()) d = x;
            if (!d) return false;
            // One that refuses to close (what it holds cannot be saved) is
            // hidden, which ends its exec() as well.
            if (i % 3 == 2) d->hide();
            else QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            return true;
        });
        if (!habia) break;
        asienta();
    }
    // The programs' main windows, the last started first, as a user closes them.
    gui([&] {
        // The main windows are asked to close but not destroyed: the programs stay owned by the
        // walk, which releases them in segundoDia or in the destructor.
        for (auto i = programas_.rbegin(); i != programas_.rend(); ++i)
            if (*i) (*i)->close();
        if (sat_) sat_->close();
    });
    asienta();
    gui([&] { msgs_->tolerante = false; });
}

// ---- the programs ----

namespace {

// The login dialog: the name typed over what it proposes, the password, "Entrar".
void Entra(Paseo& p, const QString& usuario, const QString& contrasenya) {
    // Starts from the dialog's own focus, which must be on the user's name, with the password one
    // Tab further. It does not wait for the login to be accepted; the callers do, by watching the
    // start-up's result.
    p.espera("TLoginFrm");
    p.reescribe(usuario);
    p.tab();
    p.teclea(contrasenya);
    p.pulsa("Entrar");
}

}  // namespace

TSAT* Paseo::arrancaBrenvoFB() {
    // -1 while the start-up is running, 0 when it gave a window, and 1 plus its exit code
    // otherwise, so that an exit code of 0 without a window is not taken for success. Shared with
    // the queued call, which may outlive this method if the wait fails.
    auto resultado = std::make_shared<std::atomic<int>>(-1);
    // Sent as input because the start-up stays inside its login dialog until the walk has filled
    // it in; a blocking call would never come back.
    actua([this, resultado] {
        int salida = 0;
        sat_ = ArrancaBrenvoFB(salida);
        *resultado = sat_ ? 0 : 1 + salida;
    });
    Entra(*this, usuario_, contrasenya_);
    esperaQue([&] { return *resultado != -1; }, "termina el arranque", 60000);
    if (*resultado != 0)
        throw Fallo(QString("el arranque no se completó: %1").arg(mensajes().join(" | ")).toStdString());
    espera("TSAT");
    return gui([&] { return sat_.get(); });
}

QWidget* Paseo::arrancaDravikTPV() {
    auto resultado = std::make_shared<std::atomic<QWidget*>>(nullptr);
    // Needed beside the pointer, as a null one could mean either still starting or failed. It is
    // set last, so once it is true the pointer and the ownership are settled.
    auto hecho = std::make_shared<std::atomic<bool>>(false);
    actua([this, resultado, hecho] {
        std::unique_ptr<pos::TMain> w = ArrancaDravikTPV();
        *resultado = w.get();
        if (w) programas_.push_back(std::move(w));
        *hecho = true;
    });
    Entra(*this, usuario_, contrasenya_);
    esperaQue([&] { return bool(*hecho); }, "termina el arranque del TPV", 60000);
    if (!*resultado) throw Fallo(QString("el TPV no arrancó: %1").arg(mensajes().join(" | ")).toStdString());
    espera("pos::TMain");
    return *resultado;
}

QWidget* Paseo::arrancaTalioraCP() {
    // No login is answered here, so the start-up can run as a blocking call. Such a call does not
    // look at the messages as actua does, hence the check right after it.
    QWidget* w = gui([&]() -> QWidget* {
        std::unique_ptr<accounting_link::TFMain> v = ArrancaTalioraCP();
        QWidget* r = v.get();
        if (v) programas_.push_back(std::move(v));
        return r;
    });
    compruebaMensajes();
    if (!w) throw Fallo(QString("el enlace no arrancó: %1").arg(mensajes().join(" | ")).toStdString());
    espera("accounting_link::TFMain");
    return w;
}

QWidget* Paseo::arrancaCustorel() {
    QWidget* w = gui([&]() -> QWidget* {
        std::unique_ptr<backup::TFCustorel> v = ArrancaCustorel(false);
        QWidget* r = v.get();
        // The walk keeps the program alive; the caller gets a plain pointer that is valid only
        // while programas_ holds it.
        programas_.push_back(std::move(v));
        return r;
    });
    compruebaMensajes();
    espera("backup::TFCustorel");
    // Its settings are read a moment after it shows, over the fields: a user
    // types once they are there.
    auto* c = static_cast<backup::TFCustorel*>(w);
    // The timer stands for the pending reading: once it is no longer active, what the walk types
    // will not be written over.
    esperaQue([c] { return !c->Timer2.isActive(); }, "Custorel lee su configuración");
    asienta();
    return w;
}

QWidget* Paseo::arrancaLoravan() {
    // Started like Custorel, without a login, but with no settings to wait for once its window is
    // there.
    QWidget* w = gui([&]() -> QWidget* {
        std::unique_ptr<converter::TMain> v = ArrancaLoravan();
        QWidget* r = v.get();
        programas_.push_back(std::move(v));
        return r;
    });
    compruebaMensajes();
    espera("converter::TMain");
    return w;
}

}  // namespace walk
