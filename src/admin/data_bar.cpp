#include "admin/data_bar.h"

#include "core/windows/help_viewer.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace admin {

BarraDatos::BarraDatos(db::DataSource* origen, QWidget* parent, const QList<ui::DbNavigator::Button>& botones)
    : QWidget(parent) {
    setObjectName("ToolBar1");
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(2, 2, 2, 2);
    navegador_ = new ui::DbNavigator(this, botones);
    navegador_->setDataSource(origen);
    fila->addWidget(navegador_);
    propios_ = new QHBoxLayout;
    fila->addLayout(propios_);
    fila->addStretch(1);
    fijos_ = new QHBoxLayout;
    fila->addLayout(fijos_);
}

QToolButton* BarraDatos::boton(const QString& nombre, const QString& texto, const QString& pista, QHBoxLayout* donde) {
    auto* b = new QToolButton(this);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setToolTip(pista);
    b->setFocusPolicy(Qt::NoFocus);
    donde->addWidget(b);
    return b;
}

QToolButton* BarraDatos::anade(const QString& nombre, const QString& texto, const QString& pista) {
    return boton(nombre, texto, pista, propios_);
}

void BarraDatos::anadeAyudaYSalir(const QString& tema, QWidget* ventana) {
    QToolButton* ayuda = boton("btnAyuda", "Ayuda", "Indice de la Ayuda", fijos_);
    connect(ayuda, &QToolButton::clicked, this, [tema] { ui::guard([tema] { TFHelp::MuestraTema(tema); }); });
    QToolButton* salir = boton("btnSalir", "Salir", "Salir", fijos_);
    connect(salir, &QToolButton::clicked, ventana, &QWidget::close);
}

}  // namespace admin
