#include "core/startup/keyboard_filter.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TFiltroTeclado::TFiltroTeclado(QObject* parent) : QObject(parent) {
    // The sales windows fill these slots when they are registered.
    CreaFacturaContado = [] {
        if (auto& crea = registry::entradas().TFFacturas.CreaContado) crea(QApplication::activeWindow());
    };
    CreaAlbaranContado = [] {
        if (auto& crea = registry::entradas().TFAlbaranesVentas.CreaContado) crea(QApplication::activeWindow());
    };
    qApp->installEventFilter(this);
}

TFiltroTeclado::~TFiltroTeclado() {
    if (qApp) qApp->removeEventFilter(this);
}

namespace {

// A key travels from the focused control up through its parents and the
// filter sees it at each step: act only where it starts.
bool empiezaAqui(QObject* watched) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    QWidget* foco = QApplication::focusWidget();
    return w == foco || !(foco && w->isAncestorOf(foco));
}

}  // namespace

bool TFiltroTeclado::cambiaDecimal(QObject* watched, QKeyEvent* e) {
    // With Num Lock off the key arrives as the keypad's Delete, left alone.
    if (!(e->modifiers() & Qt::KeypadModifier) || (e->key() != Qt::Key_Period && e->key() != Qt::Key_Comma))
        return false;
    int tecla;
    switch (ParametrosUsuario.SimboloDecimal) {
    case 0: tecla = Qt::Key_Period; break;
    case 1: tecla = Qt::Key_Comma; break;
    default: return false;
    }
    // The replacement carries no keypad flag, so it passes through here unchanged.
    QKeyEvent otra(e->type(), tecla, e->modifiers() & ~Qt::KeypadModifier, e->nativeScanCode(), e->nativeVirtualKey(),
                   e->nativeModifiers(), QString(QChar(tecla)), e->isAutoRepeat(), e->count());
    QCoreApplication::sendEvent(watched, &otra);
    return true;
}

void TFiltroTeclado::ofreceContado(const std::function<void()>& crea) {
    if (ui::Messages::confirm("¿Crear factura de contado?") != ui::Result::Yes) return;
    if (crea) ui::guard(crea);
}

bool TFiltroTeclado::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if ((t != QEvent::KeyPress && t != QEvent::KeyRelease) || !watched->isWidgetType()) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (cambiaDecimal(watched, e)) return true;
    if (t == QEvent::KeyRelease && !e->isAutoRepeat() && ParametrosUsuario.Contados && empiezaAqui(watched)) {
        if (e->key() == Qt::Key_F11) ofreceContado(CreaFacturaContado);
        else if (e->key() == Qt::Key_F6) ofreceContado(CreaAlbaranContado);
    }
    return false;
}
