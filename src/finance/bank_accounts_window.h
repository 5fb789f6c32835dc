#pragma once
// The banks the remittances go to ("Cuentas Remesas"): the card of
// CUENTAS_REMESAS over the data module's dataset, with its lookup (F7) and
// the postal code and town filling each other in as on the other cards.

#include "platform/db/dataset.h"

#include <QDialog>

class QToolButton;
class TDM;

namespace db {
class DataSource;
}

namespace ui {
class DataWindowKeys;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace finance {

class TFCuentasRemesas : public QDialog {
    Q_OBJECT
public:
    explicit TFCuentasRemesas(TDM& dm, QWidget* parent = nullptr);
    ~TFCuentasRemesas() override;

    // "Buscar" and F7: the lookup window on the accounts; the account
    // picked becomes the current one.
    void BuscaCuenta();
    // "Eliminar": asks, Yes deletes.
    void Elimina();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DbNavigator* navegador() const { return navegador_; }
    QToolButton* boton(const QString& nombre) const;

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
    bool cerrada_ = false;
};

}  // namespace finance
