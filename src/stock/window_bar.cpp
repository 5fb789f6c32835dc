#include "stock/window_bar.h"

#include "core/windows/help_viewer.h"
#include "platform/db/dataset.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace stock {

BarraAlmacen::BarraAlmacen(db::DataSource* origen, QWidget* parent) : QWidget(parent) {
    setObjectName("ToolBar1");
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(2, 2, 2, 2);
    navegador_ = new ui::DbNavigator(this, ui::DbNavigator::withoutDelete());
    navegador_->setDataSource(origen);
    fila->addWidget(navegador_);
    propios_ = new QHBoxLayout;
    fila->addLayout(propios_);
    fila->addStretch(1);
    fijos_ = new QHBoxLayout;
    fila->addLayout(fijos_);
}

QToolButton* BarraAlmacen::boton(const QString& nombre, const QString& texto, QHBoxLayout* donde) {
    auto* b = new QToolButton(this);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setToolTip(texto);
    b->setFocusPolicy(Qt::NoFocus);
    donde->addWidget(b);
    return b;
}

QToolButton* BarraAlmacen::anade(const QString& nombre, const QString& texto) { return boton(nombre, texto, propios_); }

void BarraAlmacen::anadeAyudaYSalir(const QString& tema, QWidget* ventana) {
    QToolButton* ayuda = boton("btnAyuda", "Ayuda", fijos_);
    connect(ayuda, &QToolButton::clicked, this, [tema] { MuestraAyuda(tema); });
    QToolButton* salir = boton("btnSalir", "Salir", fijos_);
    connect(salir, &QToolButton::clicked, ventana, &QWidget::close);
}

void AnulaYCierra(std::initializer_list<db::Dataset*> datasets) {
    for (db::Dataset* d : datasets) {
        try {
            if (!d->isActive()) continue;
            if (d->isEditing()) d->cancel();
            d->close();
        } catch (...) {
            // Nothing of it can reach the user any more.
        }
    }
}

void MuestraAyuda(const QString& tema) {
    ui::guard([&] { TFHelp::MuestraTema(tema); });
}

}  // namespace stock
