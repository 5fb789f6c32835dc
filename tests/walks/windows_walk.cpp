// Walk: every window and dialog of the five programs at 1366x768. The main
// program starts through its main()'s start-up, and each window its areas
// register is opened as its menu item or key opens it, looked at (the
// harness checks every window as it shows: its minimum size, its buttons on
// the screen, their captions whole) and closed; then the accounting link,
// the backup program and the converter start through theirs, and their
// windows are checked the same way (the till's, in the till walk). A window that needs a
// document of its own says so with a message, which is kept in the list the
// walk prints; a window that opens nothing and says nothing is a failure.

#include "walks/coverage.h"
#include "walks/support/walk.h"

#include "core/registry/window_factory.h"
#include "workshop/tsat.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QDialog>
#include <QPointer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using walk::Paseo;

// The top-level windows shown now, but the one given.
QList<QPointer<QWidget>> Abiertas(const QWidget* salvo) {
    QList<QPointer<QWidget>> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != salvo && w->windowType() != Qt::Popup && !w->inherits("QTipLabel")) r << w;
    return r;
}

// Closes what the window opened, the newest first: a dialog as its Escape
// does, any other with its close button.
void Cierra(Paseo& p, const QWidget* principal) {
    for (int i = 0; i < 20; ++i) {
        const bool habia = p.gui([&] {
            const QList<QPointer<QWidget>> abiertas = Abiertas(principal);
            if (abiertas.isEmpty()) return false;
            QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : abiertas.last().data();
            if (auto* d = qobject_cast<QDialog*>(w); d && i < 10)
                QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            else if (i < 15) QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            else w->hide();
            return true;
        });
        if (!habia) return;
        p.actua([] {});
    }
}

// The main window's buttons a user meets, as "Barra > Imprimir": its top
// bar, the order's bar, the processes' panel and the order's pages; each
// with the captions a walk may press it by (its text, its hint).
QMap<QString, QStringList> BotonesPrincipales(QWidget* sat) {
    QMap<QString, QStringList> r;
    for (const auto& [panel, nombre] : {std::pair{"PanelSuperior", "Barra"}, std::pair{"PanelBotonesOrden", "Orden"},
                                        std::pair{"scrbProcesos", "Procesos"}}) {
        QWidget* w = sat->findChild<QWidget*>(panel);
        if (!w) continue;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(sat)) continue;
            const QString texto = walk::Limpia(b->text()), pista = walk::Limpia(b->toolTip());
            if (texto.isEmpty() && pista.isEmpty()) continue;
            r.insert(QString("%1 > %2").arg(nombre, texto.isEmpty() ? pista : texto), {texto, pista});
        }
    }
    if (auto* paginas = sat->findChild<QTabWidget*>("PageControl1"))
        for (int i = 0; i < paginas->count(); ++i)
            if (paginas->tabBar()->isTabVisible(i)) {
                const QString t = walk::Limpia(paginas->tabText(i));
                r.insert("Página > " + t, {t});
            }
    return r;
}

TEST(Paseo, ventanas) {
    Paseo p("ventanas");
    QStringList conMensaje;
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        QWidget* sat = p.arrancaBrenvoFB();

        p.paso("Los botones de la ventana principal, en algún paseo o por recorrer");
        {
            const QMap<QString, QStringList> botones = p.gui([&] { return BotonesPrincipales(sat); });
            p.verifica(botones.size() > 30, QString("los botones de la ventana principal: %1").arg(botones.size()));
            const QStringList pulsados = walk::BotonesPulsados();
            QStringList recorridos;
            for (auto b = botones.cbegin(); b != botones.cend(); ++b)
                for (const QString& c : b.value())
                    if (!c.isEmpty() && pulsados.contains(c)) recorridos << b.key();
            const QString mal =
                walk::ComparaCobertura(botones.keys(), recorridos, walk::ListaDelReadme("Botones sin recorrer todavía"),
                                       "Botones sin recorrer todavía");
            p.verifica(mal.isEmpty(), "botones de la ventana principal (tests/walks/README.md): " + mal);
        }

        const QStringList clases = p.gui([] { return registry::FabricaVentanas::Registradas(); });
        p.verifica(clases.size() > 50, QString("las ventanas registradas: %1").arg(clases.size()));
        QStringList mudas;
        for (const QString& clase : clases) {
            p.paso("La ventana " + clase);
            const int antes = p.mensajes().size();
            p.sinEsperar([&] {
                p.actua([clase, sat] { registry::FabricaVentanas::Abre(clase, sat); });
                // It opens, or says why it does not.
                const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (p.gui([&] { return Abiertas(sat).isEmpty(); }) && p.mensajes().size() == antes &&
                       std::chrono::steady_clock::now() < limite)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            const QStringList dijo = p.mensajes().mid(antes);
            if (!dijo.isEmpty()) conMensaje << clase + ": " + dijo.join(" | ");
            else if (p.gui([&] { return Abiertas(sat).isEmpty(); })) mudas << clase;
            p.sinEsperar([&] { Cierra(p, sat); });
        }
        p.verifica(mudas.isEmpty(), "ventanas que no se abren ni dicen por qué: " + mudas.join(", "));

        // The till's windows (its sale, its change pad, its settings) are
        // checked as the till walk opens them: it starts only with a family to show.
        p.paso("La ventana del enlace contable");
        p.arrancaTalioraCP();

        p.paso("La ventana de las copias de seguridad");
        p.arrancaCustorel();

        p.paso("La ventana del conversor");
        p.arrancaLoravan();
    });
    if (!conMensaje.isEmpty())
        std::printf("Ventanas que sin un documento propio dicen por qué no se abren:\n  %s\n",
                    qPrintable(conMensaje.join("\n  ")));
}

}  // namespace
