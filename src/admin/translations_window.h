#pragma once
// The label translations TFTraduccion ("Traducciones"): the rows of
// TRADUCCIONES (window, control, caption as designed, caption shown) in a
// grid on the data module's dataset, with the navigator, a delete button
// and the data-window keys. The main window takes the captions again when
// it closes.

#include <QDialog>

class TDM;

namespace db {
class Dataset;
}
namespace ui {
class TopBar;
class DataGrid;
class DataWindowKeys;
}  // namespace ui

namespace admin {

class TFTraduccion : public QDialog {
    Q_OBJECT
public:
    explicit TFTraduccion(TDM& dm, QWidget* parent = nullptr);
    ~TFTraduccion() override;

    // The delete button: asks, Yes deletes the current row.
    void BotonBorrar();

    db::Dataset& dataset() const { return *ds_; }
    ui::DataGrid* grid() const { return grid_; }
    ui::TopBar* barra() const { return barra_; }

protected:
    // A pending row is saved; one the table refuses keeps the window open.
    void done(int r) override;

private:
    db::Dataset* ds_;
    ui::DataGrid* grid_;
    ui::TopBar* barra_;
    ui::DataWindowKeys* teclas_;
};

}  // namespace admin
