/*
 * Thin layer over ui::TopBar that forwards extra buttons to add() and ties help to a topic and
 * exit to the window's close(); the topic is captured by copy, as clicks come later.
 */
#include "admin/data_bar.h"

#include "core/windows/help_viewer.h"

#include <QToolButton>

namespace admin {

BarraDatos::BarraDatos(db::DataSource* origen, QWidget* parent, const QList<ui::DbNavigator::Button>& botones)
    : ui::TopBar(origen, parent, botones) {}

QToolButton* BarraDatos::anade(const QString& nombre, const QString& texto, const QString& pista) {
    return add(nombre, texto, pista);
}

void BarraDatos::anadeAyudaYSalir(const QString& tema, QWidget* ventana) {
    addHelpAndExit([tema] { TFHelp::MuestraTema(tema); }, ventana, "btnAyuda", "btnSalir", "Indice de la Ayuda",
                   [ventana] { ventana->close(); });
}

}  // namespace admin
