#pragma once
// The top bar of the stock windows that edit a table: the navigator
// (without its delete button: each window has its own), the window's own
// buttons, then help and exit at the right end.

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/top_bar.h"

#include <QString>
#include <QWidget>

#include <initializer_list>

class QHBoxLayout;
class QToolButton;

namespace db {
class DataSource;
}

namespace db {
class Dataset;
}

namespace stock {

class BarraAlmacen : public ui::TopBar {
    Q_OBJECT
public:
    BarraAlmacen(db::DataSource* origen, QWidget* parent);

    ui::DbNavigator* navegador() const { return navigator(); }
    QToolButton* anade(const QString& nombre, const QString& texto);
    // "Ayuda" shows `tema`; "Salir" closes `ventana`.
    void anadeAyudaYSalir(const QString& tema, QWidget* ventana);
};

// Shows a help topic, its errors as messages.
void MuestraAyuda(const QString& tema);

// A window freed without closing (its owner went first): each dataset's
// pending edit is dropped and it closes; what that asks or throws is not
// shown, the window being gone.
void AnulaYCierra(std::initializer_list<db::Dataset*> datasets);

}  // namespace stock
