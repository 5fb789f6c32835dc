#pragma once
// The sales representatives ("Ficha de Comerciales"): the card of
// COMERCIALES beside the list of their names, over the data module's
// dataset.

#include "platform/db/dataset.h"

#include <QDialog>

class QToolButton;
class TDM;

namespace db {
class DataSource;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace customers {

class TFComerciales : public QDialog {
    Q_OBJECT
public:
    explicit TFComerciales(TDM& dm, QWidget* parent = nullptr);
    ~TFComerciales() override;

    // "Buscar" and F7.
    void BuscaComercial();
    // "Eliminar": asks, Yes deletes.
    void Elimina();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DbNavigator* navegador() const { return navegador_; }
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& comerciales() const { return *ds_; }

protected:
    // Closing closes the dataset through its close rule; a pending row the
    // database refuses keeps the window open with its message.
    void done(int r) override;

private:
    TDM& dm_;
    db::Dataset* ds_;
    db::DataSource* origen_;
    ui::DbNavigator* navegador_;
    ui::DataWindowKeys* teclas_;
    db::ScopedHandler antesInsertar_;
    bool abrio_ = false;
    bool cerrada_ = false;
};

}  // namespace customers
