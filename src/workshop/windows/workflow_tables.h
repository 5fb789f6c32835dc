#pragma once
// The workshop's workflow tables: the stages of an order ("Personalizar
// Procesos"), the free states ("Estados") and the technicians ("Ficha de
// Operarios"). Each edits the data module's dataset of its table, and a
// post commits at once; the main window rebuilds its buttons from them
// when the window closes.

#include "platform/db/dataset.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class TDM;

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbComboBox;
class DbCheckBox;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace workshop {

// The template titles of table `tabla` ("SMS" or "EMAILS") in its key
// order: those for customer-side recipients (DESTINO 0) and those for the
// technician (DESTINO 1); any other row is left out.
struct PlantillasAviso {
    QStringList cliente;
    QStringList operario;
};
PlantillasAviso LeePlantillasAviso(db::Connection& conn, const QString& tabla);

// Base of the processes and states windows: a grid of the table's rows,
// the template choice of the current row, picture paste and the keys.
class TFTablaFlujo : public QDialog {
    Q_OBJECT
public:
    // The eight template combos, by column name (SMS_CLIENTE...).
    ui::DbComboBox* plantilla(const QString& columna) const;
    ui::DataGrid* grid() const { return grid_; }
    ui::DataWindowKeys* teclas() const { return teclas_; }
    // The picture on the clipboard into the picture column of the current row.
    void PegaImagen();

protected:
    TFTablaFlujo(TDM& dm, db::Dataset& tabla, const QString& columnaImagen, QWidget* parent);
    void construye(const QStringList& columnas, const QStringList& titulos, const QString& tema);
    void abre();
    void done(int r) override;

    TDM& dm_;
    db::Dataset& tabla_;
    QString columnaImagen_;
    QString tema_;
    ui::DataGrid* grid_ = nullptr;
    ui::DataWindowKeys* teclas_ = nullptr;
    QList<ui::DbComboBox*> plantillas_;
    QVBoxLayout* lado_ = nullptr;  // the window's buttons
};

class TFPersonalizarProcesos : public TFTablaFlujo {
    Q_OBJECT
public:
    explicit TFPersonalizarProcesos(TDM& dm, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
};

class TFEstados : public TFTablaFlujo {
    Q_OBJECT
public:
    explicit TFEstados(TDM& dm, QWidget* parent = nullptr);
    // "Eliminar Documento": asks, then deletes the current state.
    void EliminaEstado();

private:
    db::ScopedHandler nuevo_;
};

class TFOperarios : public QDialog {
    Q_OBJECT
public:
    explicit TFOperarios(TDM& dm, QWidget* parent = nullptr);
    ~TFOperarios() override;

    // Positions on technician `Nom` and shows the window; the modal result.
    int AltaCliente(const QString& Nom);
    // "Buscar" and F7.
    void Busca();
    // "Eliminar" and Ctrl+Delete: asks, then deletes the current technician.
    void Elimina();

    ui::DbEdit* edit(const QString& campo) const;
    QLineEdit* Contrasena = nullptr;  // "Contraseña APP": stored enciphered
    ui::DbNavigator* navegador() const { return navegador_; }

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void salida(const QString& campo);
    void muestraContrasena();
    void guardaContrasena();

    TDM& dm_;
    db::Dataset& tabla_;
    ui::DbNavigator* navegador_ = nullptr;
    ui::DataWindowKeys* teclas_ = nullptr;
    QList<ui::DbEdit*> edits_;
};

}  // namespace workshop
