/*
 * Shows a support page inside a widget and falls back to a notice when it fails to load. Abre
 * stores the address and starts the load; the result arrives later through loadFinished, and a
 * failure makes avisa swap the notice in. InstalaNavegadorWeb plugs the widget into ComandosTSAT,
 * whose creation function then builds one for the parent it is given.
 */
#include "workshop/web/web_help.h"

#include "platform/ui/messages.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace workshop {

NavegadorWeb::NavegadorWeb(QWidget* parent) : NavegadorAyuda(parent) {
    setObjectName("NavegadorAyudaWeb");
    pila_ = new QStackedLayout(this);
    pila_->setContentsMargins(0, 0, 0, 0);
    vista_ = new QWebEngineView;
    vista_->setObjectName("WebBrowser1");
    pila_->addWidget(vista_);

    aviso_ = new QWidget;
    aviso_->setObjectName("PanelAvisoAyudaWeb");
    auto* v = new QVBoxLayout(aviso_);
    v->addStretch();
    lAviso = new QLabel;
    lAviso->setObjectName("lAvisoAyudaWeb");
    lAviso->setAlignment(Qt::AlignCenter);
    lAviso->setWordWrap(true);
    v->addWidget(lAviso);
    bNavegador = new QPushButton("Abrir en el navegador");
    bNavegador->setObjectName("bNavegadorAyudaWeb");
    v->addWidget(bNavegador, 0, Qt::AlignHCenter);
    v->addStretch();
    pila_->addWidget(aviso_);

    // The notice goes up before cargada is emitted, so a listener that asks MuestraAviso or
    // TienePagina already gets the final answer.
    connect(vista_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok) avisa(QStringLiteral("No se puede cargar la página de soporte «%1».").arg(direccion_.toString()));
        emit cargada(ok);
    });
    connect(bNavegador, &QPushButton::clicked, this, [this] {
        if (!ComandosTSAT::abreDireccion()(direccion_.toString()))
            ui::Messages::error(
                QStringLiteral("No se puede abrir la página «%1» en el navegador.").arg(direccion_.toString()));
    });
}

void NavegadorWeb::Abre(const QUrl& direccion) {
    direccion_ = direccion;
    // Brings the view back after an earlier failure. From here TienePagina is true even while the
    // page is still loading.
    pila_->setCurrentWidget(vista_);
    vista_->load(direccion);
}

QString NavegadorWeb::Titulo() const { return vista_->title(); }

bool NavegadorWeb::MuestraAviso() const { return pila_->currentWidget() == aviso_; }

void NavegadorWeb::avisa(const QString& texto) {
    lAviso->setText(texto);
    pila_->setCurrentWidget(aviso_);
}

void InstalaNavegadorWeb() {
    ComandosTSAT::creaNavegador() = [](QWidget* padre) -> NavegadorAyuda* { return new NavegadorWeb(padre); };
}

}  // namespace workshop
