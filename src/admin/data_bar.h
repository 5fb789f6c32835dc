#pragma once
// The top bar of the administration windows that edit a table in a grid:
// the navigator (without its delete button), the window's own buttons, and
// help and exit at the right end.

#include <QList>
#include <QString>
#include <QWidget>

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/top_bar.h"

class QHBoxLayout;
class QToolButton;

namespace admin {

class BarraDatos : public ui::TopBar {
    Q_OBJECT
public:
    BarraDatos(db::DataSource* origen, QWidget* parent,
               const QList<ui::DbNavigator::Button>& botones = ui::DbNavigator::withoutDelete());

    ui::DbNavigator* navegador() const { return navigator(); }
    // A button of the window's own, before help and exit.
    QToolButton* anade(const QString& nombre, const QString& texto, const QString& pista);
    // Help ("Indice de la Ayuda") and exit ("Salir", which closes `ventana`).
    void anadeAyudaYSalir(const QString& tema, QWidget* ventana);
};

}  // namespace admin
