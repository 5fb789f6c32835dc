// Every window of the main program on a screen of 1366 x 768, on a database
// and program folder made the way scripts/run makes them, opened the way a
// user reaches it: each item of the main menu, then each registered window
// no item reaches. Each window must fit the screen: its minimum size, its
// visible buttons inside the screen once the window is placed on it, and
// the captions of its buttons and labels whole.

#include "core/registry/window_factory.h"
#include "apps/full_program.h"
#include "workshop/tsat.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Questions are answered "No" (or "Cancelar"), prompts left empty: the
// sweep opens windows, it does no work.
class RespuestasNo : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        textos << m.text;
        for (ui::Result r : {ui::Result::No, ui::Result::Cancel, ui::Result::Close})
            if (m.buttons.contains(r)) return {r, {}};
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), {}};
    }
    QStringList textos;
};

// Windows of Qt itself (file, print and colour dialogs): closed, not measured.
bool esDeQt(const QWidget* w) {
    return qobject_cast<const QFileDialog*>(w) || qobject_cast<const QPrintDialog*>(w) ||
           qobject_cast<const QPrintPreviewDialog*>(w) || qobject_cast<const QColorDialog*>(w) ||
           qobject_cast<const QMessageBox*>(w);
}

// The scroll area a widget lies in, if any: what it holds is reached by scrolling.
const QAbstractScrollArea* desplazable(const QWidget* w, const QWidget* ventana) {
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (auto* a = qobject_cast<const QAbstractScrollArea*>(p)) return a;
    return nullptr;
}

QRect enPantalla(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString sinAcelerador(QString t) { return t.remove(QRegularExpression("&(?!&)")).trimmed(); }

QString nombreDe(const QWidget* w) {
    const QString n = w->objectName();
    return n.isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : n;
}

// What does not fit in the window as it shows now (its current page of each tab).
void revisaVisible(QWidget* v, const QRect& pantalla, QStringList& fallos) {
    for (QAbstractButton* b : v->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(v) || b->window() != v || b->width() <= 0 || b->inherits("QTableCornerButton")) continue;
        const QString texto = sinAcelerador(b->text());
        const QString quien = QString("botón \"%1\" (%2)").arg(texto, nombreDe(b));
        const QAbstractScrollArea* area = desplazable(b, v);
        const QRect r = enPantalla(area ? static_cast<const QWidget*>(area) : b);
        if (!pantalla.contains(r))
            fallos << QString("%1 fuera de la pantalla en %2,%3").arg(quien).arg(r.x()).arg(r.y());
        else if (!area) {
            // Cut by a parent too small for it.
            QRect visible = b->rect();
            for (QWidget* p = b->parentWidget(); p; p = p->parentWidget()) {
                visible &= QRect(b->mapFrom(p, QPoint(0, 0)), p->size());
                if (p == v) break;
            }
            if (visible.width() < b->width() * 3 / 4 || visible.height() < b->height() * 3 / 4)
                fallos << QString("%1 tapado en parte").arg(quien);
        }
        if (!texto.isEmpty() && b->fontMetrics().horizontalAdvance(texto) > b->width())
            fallos << QString("%1 con el texto cortado (%2 px de %3)")
                          .arg(quien)
                          .arg(b->fontMetrics().horizontalAdvance(texto))
                          .arg(b->width());
    }
    for (QLabel* l : v->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(v) || l->window() != v || l->wordWrap() || l->textFormat() == Qt::RichText) continue;
        const QString texto = sinAcelerador(l->text());
        if (texto.isEmpty() || texto.contains('\n') || Qt::mightBeRichText(texto)) continue;
        if (l->fontMetrics().horizontalAdvance(texto) > l->contentsRect().width() + 1)
            fallos << QString("etiqueta \"%1\" cortada (%2 px de %3)")
                          .arg(texto)
                          .arg(l->fontMetrics().horizontalAdvance(texto))
                          .arg(l->contentsRect().width());
    }
}

// With BRENVO_DIAGNOSTICO set, what asks for the size of a window too big:
// its children's minimum sizes, down through the large ones.
void diagnostico(QWidget* w, int d = 0) {
    if (d > 12) return;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || (c->isHidden() && !qobject_cast<QStackedWidget*>(w))) continue;
        const QSize m = c->minimumSize().expandedTo(c->minimumSizeHint());
        std::cout << std::string(size_t(d) * 2, ' ') << c->metaObject()->className() << " "
                  << c->objectName().toStdString() << " " << m.width() << "x" << m.height() << "\n";
        if (m.width() > 500 || m.height() > 300) diagnostico(c, d + 1);
    }
}

// The size a window may take: the screen less the title bar a window manager adds.
QSize espacioVentanas(const QRect& pantalla) {
    return pantalla.size() - QSize(0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

// The window placed on the screen as a user gets it (no larger than the
// screen, inside it), then each page of its tabs in turn.
QStringList revisa(QWidget* v, const QRect& pantalla) {
    QStringList fallos;
    // Where it opens, before anything moves it.
    const QSize espacio = espacioVentanas(pantalla);
    const QRect abierta = enPantalla(v);
    if (abierta.width() > espacio.width() || abierta.height() > espacio.height())
        fallos << QString("se abre con %1 x %2").arg(abierta.width()).arg(abierta.height());
    const QSize minimo = v->minimumSize().expandedTo(v->minimumSizeHint());
    if (minimo.width() > espacio.width() || minimo.height() > espacio.height()) {
        fallos << QString("pide un mínimo de %1 x %2").arg(minimo.width()).arg(minimo.height());
        if (qEnvironmentVariableIsSet("BRENVO_DIAGNOSTICO")) diagnostico(v);
    }
    QRect g(v->geometry().topLeft(), v->size().boundedTo(espacio));
    g.moveLeft(std::clamp(g.left(), pantalla.left(), pantalla.right() - g.width() + 1));
    g.moveTop(std::clamp(g.top(), pantalla.top(), pantalla.bottom() - g.height() + 1));
    v->setGeometry(g);
    QCoreApplication::processEvents();
    revisaVisible(v, pantalla, fallos);
    for (QTabWidget* t : v->findChildren<QTabWidget*>()) {
        if (!t->isVisibleTo(v)) continue;
        const int actual = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (i == actual || !t->isTabEnabled(i) || !t->isTabVisible(i)) continue;
            t->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QStringList pagina;
            revisaVisible(v, pantalla, pagina);
            for (const QString& f : pagina)
                if (!fallos.contains(f)) fallos << QString("página \"%1\": %2").arg(t->tabText(i), f);
        }
        t->setCurrentIndex(actual);
    }
    fallos.removeDuplicates();
    return fallos;
}

void cierra(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
}

// With BRENVO_CAPTURAS set (a run under xvfb-run on the xcb platform), the
// screen with each window as the sweep placed it goes there as a picture.
void captura(QWidget* w, QString nombre) {
    const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
    if (carpeta.isEmpty()) return;
    QDir().mkpath(carpeta);
    w->raise();
    QTest::qWait(150);
    nombre.replace("::", "_");
    QGuiApplication::primaryScreen()->grabWindow(0).save(carpeta + "/" + nombre + ".png");
}

// Opens a window through `abre`, measures every window it brings up (nested
// ones too), closes them, and returns what does not fit, headed by the
// window's class name and how it was reached.
QStringList prueba(const QString& como, const std::function<void()>& abre, QStringList& vistas) {
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();
    QSet<QWidget*> antes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) antes.insert(w);
    QStringList fallos;
    QSet<QWidget*> medidas;
    auto mide = [&](QWidget* w) {
        if (medidas.contains(w) || esDeQt(w)) return;
        medidas.insert(w);
        const QString clase = QString::fromUtf8(w->metaObject()->className());
        vistas << clase;
        for (const QString& f : revisa(w, pantalla)) fallos << QString("%1 (%2): %3").arg(clase, como, f);
        captura(w, clase);
    };
    // Modal windows are measured and closed from the event loop they run.
    QTimer vigia;
    vigia.setInterval(30);
    int esperas = 0;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || antes.contains(modal)) return;
        // One tick for its first shown event to run its own set-up.
        if (!medidas.contains(modal) && ++esperas < 2) return;
        esperas = 0;
        mide(modal);
        cierra(modal);
    });
    vigia.start();
    abre();
    vigia.stop();
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !antes.contains(w) && !w->inherits("QMenu")) {
            mide(w);
            cierra(w);
        }
    QCoreApplication::processEvents();
    return fallos;
}

class VentanasCabenTest : public test::ProgramaCompleto {};

// Menu items that do work instead of opening a window.
const QStringList kNoAbren = {"#SoporteElectronico", "#EstablecerOrdenadorPrincipal", "#PonerDepositario",
                              "#RecalcularVencimientosVentas", "#RecalcularVencimientosCompras"};

TEST_F(VentanasCabenTest, EveryWindowFitsTheScreen) {
    ASSERT_NO_FATAL_FAILURE(arranca());
    RespuestasNo respuestas;
    ui::Responder* anterior = ui::Messages::setResponder(&respuestas);
    QStringList fallos;
    QStringList vistas;
    const QRect pantalla = QGuiApplication::primaryScreen()->geometry();

    // The main window itself, at the size the program opens it with.
    for (const QString& f : revisa(sat_.get(), pantalla)) fallos << "TSAT: " + f;
    captura(sat_.get(), "TSAT");
    vistas << "TSAT";

    QSet<QString> alcanzadas;
    QStringList sinVentana;  // opened nothing on this database (a question answered "No", say)
    for (QAction* a : sat_->menuBar()->findChildren<QAction*>()) {
        const QString destino = a->property("destino").toString();
        if (destino.isEmpty() || kNoAbren.contains(destino)) continue;
        if (auto* m = qobject_cast<QMenu*>(a->parent())) emit m->aboutToShow();  // the item's state, as shown
        if (!a->isEnabled()) continue;
        alcanzadas.insert(destino);
        const QString como = QString("menú \"%1\"").arg(sinAcelerador(a->text()));
        const qsizetype antes = vistas.size();
        fallos << prueba(
            como, [a] { a->trigger(); }, vistas);
        if (vistas.size() == antes) sinVentana << como;
    }
    QStringList clases = registry::FabricaVentanas::Registradas();
    clases.sort();
    for (const QString& clase : clases) {
        if (alcanzadas.contains(clase)) continue;
        const qsizetype antes = vistas.size();
        fallos << prueba(
            clase, [&] { registry::FabricaVentanas::Abre(clase, sat_.get()); }, vistas);
        if (vistas.size() == antes) sinVentana << clase;
    }
    ui::Messages::setResponder(anterior);

    vistas.removeDuplicates();
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join("\n").toStdString()
                                  << "\n\nmensajes: " << respuestas.textos.join(" | ").toStdString();
    std::cout << "ventanas medidas: " << vistas.join(" ").toStdString() << "\n"
              << "sin ventana: " << sinVentana.join(" | ").toStdString() << "\n";
}

}  // namespace
