#pragma once
// The counters of the document numbers: the plain counters ("Contadores"),
// the counters by invoice series with the creation of a new series
// ("Contadores Series", "Nueva Serie"), and the user's default series
// ("Selección Series").

#include "platform/db/dataset.h"

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class TDM;

namespace db {
class Connection;
class DataSource;
}  // namespace db

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbNavigator;
}  // namespace ui

namespace invoicing {

// A new invoice series: its two counters ("FACTURA COMPRAS" and "FACTURA
// VENTAS", both from 1) in one transaction, then its description in SERIES.
enum class AltaSerie { Creada, Existe, NoValida, SinDescripcion };
AltaSerie CreaSerie(db::Connection& c, const QString& serie, const QString& descripcion);

// One grid of counters with its navigator, delete button and keys.
class VentanaContadores : public QDialog {
    Q_OBJECT
public:
    ui::DataGrid* grid() const { return grid_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    QPushButton* boton(const QString& nombre) const;
    db::Dataset& contadores() const { return *datos_; }
    // "Eliminar Contador": asks, then deletes the current counter.
    void Elimina();

protected:
    struct Definicion {
        const char* objeto;
        const char* titulo;
        const char* dataset;
        QStringList columnas;
        QStringList titulos;
        const char* preguntaBoton;
        const char* preguntaTeclado;
        const char* ayuda;
    };
    VentanaContadores(TDM& dm, const Definicion& d, QWidget* parent);
    ~VentanaContadores() override;
    void done(int r) override;
    QPushButton* anadeBoton(const char* nombre, const char* texto);

    TDM& dm_;
    db::Dataset* datos_;
    bool soloLectura_ = false;  // made read-only for this window
    bool abierto_ = false;
    db::ScopedHandler releer_, anular_;

private:
    Definicion def_;
    ui::DataGrid* grid_;
    ui::DbNavigator* navegador_;
    ui::DataWindowKeys* teclas_;
    QHBoxLayout* botones_;
};

class TFContadores : public VentanaContadores {
    Q_OBJECT
public:
    explicit TFContadores(TDM& dm, QWidget* parent = nullptr);
};

class TFContadoresEmpresa : public VentanaContadores {
    Q_OBJECT
public:
    explicit TFContadoresEmpresa(TDM& dm, QWidget* parent = nullptr);
    // "Crear nuevos contadores": the new-series dialog, then the series.
    void NuevaSerie();
};

// "Nueva Serie": the code and the description; nothing of its own.
class TFNuevaSerie : public QDialog {
    Q_OBJECT
public:
    explicit TFNuevaSerie(QWidget* parent = nullptr);
    QLineEdit* eSerie;
    QLineEdit* eDescripcion;
};

class TFSeleccionEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TFSeleccionEmpresa(TDM& dm, QWidget* parent = nullptr);
    ~TFSeleccionEmpresa() override;
    // The three buttons: 0 sales, 1 repairs, 2 warranties.
    void SeriePorDefecto(int cual);
    ui::DataGrid* grid() const { return grid_; }
    QPushButton* boton(const QString& nombre) const;

protected:
    void done(int r) override;

private:
    TDM& dm_;
    bool abierto_ = false;
    ui::DataGrid* grid_;
};

}  // namespace invoicing
