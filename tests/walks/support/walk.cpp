#include "walks/support/walk.h"

#include "brenvofb_windows.h"

#include "accounting_link/link_window.h"
#include "admin/registration.h"
#include "articles/registration.h"
#include "core/registry/window_factory.h"
#include "core/startup/version.h"
#include "core/utils/wiring.h"
#include "customers/registration.h"
#include "finance/registration.h"
#include "invoicing/registration.h"
#include "listings/registration.h"
#include "notify/windows/registration.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/report/support/read_back.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "pos/main_window.h"
#include "purchasing/registration.h"
#include "sales/registration.h"
#include "selection/registration.h"
#include "stock/registration.h"
#include "suppliers/registration.h"
#include "workshop/tsat.h"
#include "workshop/windows/registration.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

namespace walk {

namespace {

QString sinAmpersand(QString s) {
    s.remove(QRegularExpression("&(?!&)"));
    return s.section('\t', 0, 0).simplified();
}

QString describe(const QWidget* w) {
    if (!w) return "ninguna";
    return QString("%1 \"%2\" (%3)").arg(w->metaObject()->className(), w->windowTitle(), w->objectName());
}

// Runs a script of the source tree's scripts/ folder; its output on failure.
void ejecutaScript(const QString& script, const QStringList& args) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/" + script, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Fallo(QString("scripts/%1 falló: %2").arg(script, QString::fromLocal8Bit(p.readAll())).toStdString());
}

// Watches every top-level window shown, for the fit check.
class Vigia : public QObject {
public:
    explicit Vigia(QList<QPointer<QWidget>>* ventanas) : ventanas_(ventanas) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && !qobject_cast<QMenu*>(w) && !w->inherits("QTipLabel") &&
                !w->inherits("QComboBoxPrivateContainer") && !ventanas_->contains(w))
                ventanas_->append(w);
        }
        return false;
    }

private:
    QList<QPointer<QWidget>>* ventanas_;
};

// What does not fit the screen in a shown window, in one line.
QString faltas(QWidget* w) {
    QStringList r;
    QStringList fuera;
    const QRect pantalla(QPoint(0, 0), kPantalla);
    const QSize minimo = w->minimumSize().expandedTo(w->layout() ? w->layout()->minimumSize() : QSize());
    if (minimo.width() > kPantalla.width() || minimo.height() > kPantalla.height())
        r << QString("tamaño mínimo %1x%2").arg(minimo.width()).arg(minimo.height());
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
        if (!b->isVisibleTo(w) || b->window() != w) continue;
        const QRect g(b->mapTo(w, QPoint(0, 0)) + w->geometry().topLeft(), b->size());
        // Cut by a parent (a scroll area's viewport) is not off the screen.
        QRect visible = g;
        for (QWidget* p = b->parentWidget(); p && p != w; p = p->parentWidget())
            visible &= QRect(p->mapTo(w, QPoint(0, 0)) + w->geometry().topLeft(), p->size());
        if (visible.isEmpty()) continue;
        if (!pantalla.contains(visible)) fuera << sinAmpersand(b->text().isEmpty() ? b->objectName() : b->text());
    }
    if (!fuera.isEmpty()) r << "botones fuera de la pantalla: " + fuera.join(", ");
    return r.isEmpty() ? QString()
                       : QString("%1 %2: %3").arg(w->metaObject()->className(), w->objectName(), r.join("; "));
}

}  // namespace

Paseo::Paseo(const QString& nombre) : nombre_(nombre) {
    dir_.setAutoRemove(true);
    carpeta_ = dir_.filePath("programa");
    QDir().mkpath(carpeta_);
    // The user's own folders: the start-up's desktop shortcut and the
    // per-user settings go there, not into the real ones.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString d = dir_.filePath(QString("usuario/%1").arg(v));
        QDir().mkpath(d);
        qputenv(v, d.toLocal8Bit());
    }
    qputenv("BRENVO_HOME", carpeta_.toLocal8Bit());
    const QString plantilla = qEnvironmentVariable("BRENVO_WALK_TEMPLATE");
    if (!plantilla.isEmpty() && QFile::exists(plantilla + "/BRENVO.FDB")) {
        // The template folder was made by the same script: only its database
        // and the first user's file are taken, the rest is made again here.
        for (const char* f : {"BRENVO.FDB", "usuario-inicial.txt"}) {
            if (!QFile::copy(plantilla + "/" + f, carpeta_ + "/" + f))
                throw Fallo(QString("No se pudo copiar %1 de %2").arg(f, plantilla).toStdString());
            QFile::setPermissions(carpeta_ + "/" + f, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    ejecutaScript("make-home", {carpeta_});
    QFile f(carpeta_ + "/usuario-inicial.txt");
    if (!f.open(QIODevice::ReadOnly)) throw Fallo("make-home no dejó usuario-inicial.txt");
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
        if (l.startsWith("usuario: ")) usuario_ = l.mid(9).trimmed();
        if (l.startsWith("contraseña: ")) contrasenya_ = l.mid(12).trimmed();
    }
    msgs_ = std::make_unique<test::ScriptedMessages>();
    msgs_->acknowledgeNotices();
    qApp->installEventFilter(new Vigia(&ventanas_));
    qApp->setAttribute(Qt::AA_DontUseNativeDialogs);
}

Paseo::~Paseo() {
    cierraTodo();
    sat_.reset();
    if (lectura_) lectura_->close();
    lectura_.reset();
    for (const QPointer<QWidget>& w : ventanas_)
        if (w && w->isWindow() && !w->parent()) delete w.data();
    msgs_.reset();
}

QString Paseo::fichero(const QString& nombre) const { return carpeta_ + "/" + nombre; }
QString Paseo::temporal(const QString& nombre) const { return dir_.filePath(nombre); }

void Paseo::recorre(const std::function<void()>& texto) {
    std::atomic<bool> fin = false;
    QString error;
    std::thread hilo([&] {
        try {
            texto();
            paso("Fin del paseo");
        } catch (const std::exception& e) {
            error = QString("Paso %1 \"%2\": %3").arg(numeroPaso_).arg(paso_, QString::fromUtf8(e.what()));
            try {
                error += "\nVentana: " + gui([&] { return describe(activa()); });
                const QString png = gui([&] { return captura(QString("fallo-%1").arg(numeroPaso_)); });
                if (!png.isEmpty()) error += "\nCaptura: " + png;
            } catch (...) {
            }
            // Said at once too: a window that will not close keeps the test
            // from reporting until its time-out.
            fprintf(stderr, "%s\n", qPrintable(error));
        }
        try {
            cierraTodo();
        } catch (const std::exception& e) {
            fprintf(stderr, "Al cerrar las ventanas del paseo: %s\n", e.what());
        }
        fin = true;
    });
    while (!fin) QTest::qWait(10);
    hilo.join();
    if (!error.isEmpty()) {
        dir_.setAutoRemove(false);
        ADD_FAILURE() << error.toStdString();
    }
    if (!noCaben_.isEmpty())
        ADD_FAILURE() << "Ventanas que no caben en 1366x768:\n" << noCaben_.join("\n").toStdString();
}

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
        enVentanas([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
    if (std::exception_ptr e = gui([&] { return std::exchange(errorVentanas_, nullptr); })) std::rethrow_exception(e);
}

void Paseo::paso(const QString& nombre) {
    if (!paso_.isEmpty()) {
        compruebaVentanas();
        if (qEnvironmentVariableIsSet("BRENVO_WALK_SHOTS"))
            gui([&] { return captura(QString("%1-%2").arg(nombre_).arg(numeroPaso_, 2, 10, QChar('0'))); });
    }
    paso_ = nombre;
    ++numeroPaso_;
}

QString Paseo::captura(const QString& nombre) {
    QWidget* w = activa();
    if (!w) return {};
    const QString carpeta = qEnvironmentVariableIsSet("BRENVO_WALK_SHOTS") && !nombre.startsWith("fallo")
                                ? qEnvironmentVariable("BRENVO_WALK_SHOTS")
                                : dir_.path();
    QDir().mkpath(carpeta);
    const QString f = carpeta + "/" + nombre + ".png";
    return w->grab().save(f) ? f : QString();
}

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

void Paseo::esperaQue(const std::function<bool()>& condicion, const QString& que, int ms) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!gui(condicion)) {
        if (std::chrono::steady_clock::now() > limite)
            throw Fallo(QString("no llegó a pasar: %1").arg(que).toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QWidget* Paseo::espera(const char* clase, const QString& titulo, int ms) {
    QWidget* w = nullptr;
    esperaQue(
        [&] {
            QWidget* a = activa();
            if (a && a->isVisible() && a->inherits(clase) && a->windowTitle().contains(titulo)) {
                a->activateWindow();
                w = a;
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

void Paseo::teclea(const QString& texto) {
    for (const QChar c : texto) {
        actua([c] {
            QWidget* f = QApplication::focusWidget();
            if (!f) throw Fallo("no hay ningún campo con el foco");
            QTest::keyClicks(f, QString(c));
        });
    }
}

void Paseo::tecla(int t, Qt::KeyboardModifiers mods) {
    actua([t, mods] {
        QWidget* f = QApplication::focusWidget();
        if (!f) f = QApplication::activeWindow();
        if (!f) throw Fallo("no hay ninguna ventana activa para la tecla");
        QTest::keyClick(f, Qt::Key(t), mods);
    });
}

void Paseo::tab(int veces) {
    for (int i = 0; i < veces; ++i) tecla(Qt::Key_Tab);
}

void Paseo::reescribe(const QString& texto) {
    tecla(Qt::Key_A, Qt::ControlModifier);
    tecla(Qt::Key_Delete);
    teclea(texto);
}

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
        while (QWidget* c = destino->childAt(punto)) {
            punto = c->mapFrom(destino, punto);
            destino = c;
        }
        QTest::mouseClick(destino, Qt::LeftButton, Qt::NoModifier, punto);
    });
}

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
            if (l->buddy() && l->buddy()->isVisible()) return l->buddy();
            const QRect g(l->mapTo(w, QPoint(0, 0)), l->size());
            QWidget* mejor = nullptr;
            int x = INT_MAX;
            for (QWidget* c : w->findChildren<QWidget*>()) {
                if (!c->isVisible() || c->window() != w || !editable(c)) continue;
                const QRect cg(c->mapTo(w, QPoint(0, 0)), c->size());
                if (cg.left() < g.right() - 2 || cg.center().y() < g.top() - 2 || cg.center().y() > g.bottom() + 2)
                    continue;
                if (cg.left() < x) {
                    x = cg.left();
                    mejor = c;
                }
            }
            if (mejor) return mejor;
        }
        return nullptr;
    });
    if (!r) throw Fallo(QString("no hay ningún campo \"%1\" visible").arg(etiqueta).toStdString());
    return r;
}

void Paseo::escribe(const QString& etiqueta, const QString& texto) {
    clic(campo(etiqueta));
    tecla(Qt::Key_End);
    tecla(Qt::Key_Home, Qt::ShiftModifier);
    teclea(texto);
    tab();
}

void Paseo::menu(const QStringList& ruta) {
    QMenu* abierto = nullptr;
    for (int i = 0; i < ruta.size(); ++i) {
        const QString& c = ruta[i];
        if (i == 0) {
            auto [barra, accion] = gui([&]() -> std::pair<QMenuBar*, QAction*> {
                auto* v = qobject_cast<QMainWindow*>(activa());
                if (!v) return {nullptr, nullptr};
                for (QAction* a : v->menuBar()->actions())
                    if (sinAmpersand(a->text()) == c && a->isVisible()) return {v->menuBar(), a};
                return {v->menuBar(), nullptr};
            });
            if (!accion) throw Fallo(QString("no hay menú \"%1\"").arg(c).toStdString());
            actua([barra, accion] {
                QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, barra->actionGeometry(accion).center());
            });
            abierto = gui([accion] { return accion->menu(); });
        } else {
            esperaQue([&] { return abierto && abierto->isVisible(); }, "se despliega el menú " + ruta[i - 1]);
            QAction* item = gui([&]() -> QAction* {
                for (QAction* a : abierto->actions())
                    if (sinAmpersand(a->text()) == c && a->isVisible()) return a;
                return nullptr;
            });
            if (!item) throw Fallo(QString("el menú \"%1\" no tiene \"%2\"").arg(ruta[i - 1], c).toStdString());
            if (!gui([item] { return item->isEnabled(); }))
                throw Fallo(QString("\"%1\" del menú está apagado").arg(c).toStdString());
            QMenu* m = abierto;
            QMenu* sub = gui([item] { return item->menu(); });
            if (sub) {
                actua([m, item] { QTest::mouseMove(m, m->actionGeometry(item).center()); });
                actua([m, item] {
                    QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(item).center());
                });
                abierto = sub;
            } else {
                actua([m, item] {
                    QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(item).center());
                });
            }
        }
    }
}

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

void Paseo::responde(ui::MessageKind tipo, const QString& texto, ui::Result r, const QString& valor) {
    gui([&] { msgs_->expect(tipo, texto, r, valor); });
    esperados_ << texto;
}

QStringList Paseo::mensajes() {
    return gui([&] { return msgs_->texts(); });
}

void Paseo::compruebaVentanas() {
    // Errors and warnings that the walk did not script.
    const QStringList inesperados = gui([&] {
        QStringList r;
        const auto& m = msgs_->messages();
        for (int i = mensajesVistos_; i < m.size(); ++i)
            if ((m[i].kind == ui::MessageKind::Error || m[i].kind == ui::MessageKind::Warning) &&
                !esperados_.contains(m[i].text))
                r << m[i].text;
        mensajesVistos_ = int(m.size());
        return r;
    });
    esperados_.clear();
    gui([&] {
        for (const QPointer<QWidget>& w : ventanas_)
            if (w && w->isVisible()) {
                const QString f = faltas(w);
                if (!f.isEmpty() && !noCaben_.contains(f)) noCaben_ << f;
            }
    });
    if (!inesperados.isEmpty())
        throw Fallo(QString("mensaje inesperado: %1").arg(inesperados.join(" | ")).toStdString());
}

QStringList Paseo::filas(const QString& sql, const QVariantList& parametros) {
    return gui([&] {
        if (!lectura_) {
            db::ConnectionParams p;
            p.database = fichero("BRENVO.FDB");
            lectura_ = std::make_unique<db::Connection>(p);
            lectura_->open();
        }
        db::Query q(*lectura_, sql);
        for (int i = 0; i < parametros.size(); ++i) {
            const QVariant& v = parametros[i];
            q.setParam(q.paramNames().at(i), v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                                                 ? db::Value(v.toLongLong())
                                                 : db::Value(v.toString()));
        }
        q.execute();
        QStringList r;
        while (q.next()) {
            QStringList c;
            for (const db::Value& v : q.row()) c << (v.isNull() ? QString() : v.asString());
            r << c.join("|");
        }
        return r;
    });
}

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
    const QString plano = texto.simplified();
    for (const QString& p : partes)
        if (!plano.contains(p.simplified())) faltan << p;
    if (!faltan.isEmpty())
        throw Fallo(QString("%1: falta [%2] en:\n%3").arg(que, faltan.join("; "), texto).toStdString());
}

namespace {

// While the walk's windows are closed at its end: what is left unsaved
// is dropped.
class RespondeAlCerrar : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        for (ui::Result r : {ui::Result::Yes, ui::Result::Ok})
            if (m.buttons.contains(r)) return {r, {}};
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), {}};
    }
};

}  // namespace

void Paseo::cierraTodo() {
    RespondeAlCerrar responde;
    ui::Responder* anterior = gui([&] { return ui::Messages::setResponder(&responde); });
    // Modal windows first: each one's exec() returns into what opened it; one
    // that stays after being asked to close is hidden.
    for (int i = 0; i < 60; ++i) {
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
    if (cierre_) {
        auto c = std::move(cierre_);
        cierre_ = {};
        gui(c);
    }
    gui([&] { ui::Messages::setResponder(anterior); });
}

// ---- the programs ----

TSAT* Paseo::arrancaBrenvoFB() {
    // What apps/BrenvoFB/main.cpp does before the start-up.
    gui([] {
        ui::installSpanishTranslation();
        db::startClient();
        PreparaProgramaBrenvoFB();
    });
    auto resultado = std::make_shared<std::atomic<int>>(-1);
    TSAT* sat = gui([&] {
        sat_ = std::make_unique<TSAT>();
        return sat_.get();
    });
    actua([this, sat, resultado] {
        // The program's own start-up, with no command-line arguments.
        EntornoArranque e = EntornoArranque::programa();
        e.argumentos = {};
        e.rutaPrograma = qEnvironmentVariable("BRENVO_BUILD_DIR") + "/bin/BrenvoFB";
        const ResultadoArranque r = sat->FormCreate(e);
        if (r == ResultadoArranque::Completo) {
            registry::FabricaVentanas::CreaPermanentes(sat);
            if (const QScreen* pantalla = sat->screen()) {
                const QRect area = pantalla->availableGeometry();
                QRect g(sat->geometry().topLeft(), sat->geometry().size().boundedTo(area.size()));
                g.moveLeft(std::clamp(g.left(), area.left(), area.right() - g.width() + 1));
                g.moveTop(std::clamp(g.top(), area.top(), area.bottom() - g.height() + 1));
                if (g != sat->geometry()) sat->setGeometry(g);
            }
            sat->show();
            sat->activateWindow();
        }
        *resultado = int(r);
    });
    espera("TLoginFrm", "Entrada");
    teclea(usuario_);
    tab();
    teclea(contrasenya_);
    pulsa("Entrar");
    esperaQue([&] { return *resultado != -1; }, "termina el arranque", 60000);
    if (*resultado != int(ResultadoArranque::Completo))
        throw Fallo(QString("el arranque no se completó (%1): %2")
                        .arg(int(*resultado))
                        .arg(mensajes().join(" | "))
                        .toStdString());
    espera("TSAT");
    cierre_ = [this] {
        if (sat_) sat_->close();
    };
    return sat;
}

QWidget* Paseo::arrancaDravikTPV() {
    auto resultado = std::make_shared<std::atomic<int>>(-1);
    auto* tpv = gui([] {
        ui::installSpanishTranslation();
        QApplication::setApplicationName("DravikTPV");
        QApplication::setApplicationDisplayName("DravikTPV");
        QApplication::setApplicationVersion(kVersionPrograma);
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        ui::guard([] { ui::styles::apply("Charcoal Dark Slate"); });
        return new pos::TMain;
    });
    actua([tpv, resultado] {
        const bool ok = tpv->Arranca();
        if (ok) tpv->showMaximized();
        *resultado = ok ? 1 : 0;
    });
    espera("TLoginFrm");
    // The till offers the last user's name: the walk types over it.
    reescribe(usuario_);
    tab();
    teclea(contrasenya_);
    pulsa("Entrar");
    esperaQue([&] { return *resultado != -1; }, "termina el arranque del TPV", 60000);
    if (*resultado != 1) throw Fallo(QString("el TPV no arrancó: %1").arg(mensajes().join(" | ")).toStdString());
    espera("pos::TMain");
    auto anterior = std::move(cierre_);
    cierre_ = [tpv, anterior] {
        tpv->close();
        delete tpv;
        if (anterior) anterior();
    };
    return tpv;
}

QWidget* Paseo::arrancaTalioraCP() {
    auto* w = gui([]() -> QWidget* {
        ui::installSpanishTranslation();
        db::startClient();
        QApplication::setApplicationDisplayName("Enlace Taliora ContaPlus");
        ui::guard([] { ui::styles::apply("Lavender Classico"); });
        std::unique_ptr<accounting_link::TFMain> v;
        if (!ui::guard([&] { v = accounting_link::TFMain::Arranca(); })) return nullptr;
        v->show();
        v->activateWindow();
        return v.release();
    });
    if (!w) throw Fallo(QString("el enlace no arrancó: %1").arg(mensajes().join(" | ")).toStdString());
    espera("accounting_link::TFMain");
    auto anterior = std::move(cierre_);
    cierre_ = [w, anterior] {
        w->close();
        delete w;
        if (anterior) anterior();
    };
    return w;
}

}  // namespace walk
