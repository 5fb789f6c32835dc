#pragma once
// "Generador de Posiciones de Almacén" (TFGenPosiciones): the generator
// rows, the mask and the positions they build; and the position chooser
// "Selección Posiciones" (TVlocSituacion) of the repair order.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class TDM;

namespace db {
class Dataset;
}

namespace ui {
class TopBar;
class DataGrid;
}  // namespace ui

namespace stock {

class TFGenPosiciones : public QDialog {
    Q_OBJECT
public:
    explicit TFGenPosiciones(TDM& dm, QWidget* parent = nullptr);
    ~TFGenPosiciones() override;

    // "Generar": the positions rebuilt from the generator rows and the mask,
    // under a progress window that can stop it (nothing changes then).
    void Generar();
    // "Verificar": which device occupies each position, from the repair orders.
    void Verificar();
    // The delete button: asks, Yes deletes the navigator's current record.
    void Elimina();

    QLineEdit* mascara() const { return mascara_; }
    ui::DataGrid* gridGenerador() const { return gridGen_; }
    ui::DataGrid* gridPosiciones() const { return gridPos_; }
    ui::TopBar* barra() const { return barra_; }

protected:
    // Stores the mask (refused with its message when it is not one) and
    // closes both datasets.
    void done(int r) override;

private:
    TDM& dm_;
    db::Dataset* gen_;
    db::Dataset* pos_;
    ui::TopBar* barra_;
    QLineEdit* mascara_;
    ui::DataGrid* gridGen_;
    ui::DataGrid* gridPos_;
    bool cerrada_ = false;
};

class TVlocSituacion : public QDialog {
    Q_OBJECT
public:
    explicit TVlocSituacion(TDM& dm, QWidget* parent = nullptr);
    ~TVlocSituacion() override;

    // After OK: the chosen position code.
    QString SituacionSeleccionada;

    QLineEdit* busqueda() const { return busqueda_; }
    ui::DataGrid* grid() const { return grid_; }
    QPushButton* botonOK() const { return ok_; }

private:
    db::Dataset* ds_;
    QLineEdit* busqueda_;
    ui::DataGrid* grid_;
    QPushButton* ok_;
    bool abrio_ = false;
};

}  // namespace stock
