#pragma once
// The notes that send repairs to an outside technical service and bring
// them back: "Albaranes de Envio" (TFAlbaranesEnvio) and "Albaranes de
// Recepción" (TFAlbaranesRecepcion), one window over the data module's
// header and line datasets configured per kind. Their effect on the repair
// orders is the data module's line rules. With them, the print dialogs
// holding a note range and template (TFImpAlbaranesEnvios,
// TFImpAlbaranesRecepcion).

#include <QDialog>
#include <QString>

class QLineEdit;
class QToolButton;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class TopBar;
class DataGrid;
class DbEdit;
}  // namespace ui

namespace stock {

struct DefinicionNotaReparacion;

class TFAlbaranesReparacion : public QDialog {
    Q_OBJECT
public:
    ~TFAlbaranesReparacion() override;

    // "Eliminar Albarán": asks for the note or the line the toolbar works
    // on (the lines while their grid has the focus); Yes deletes.
    void Elimina();
    // "Buscar Albarán": see each kind.
    void Busca();
    // "Cancelar cambios efectuados": asks, Yes cancels.
    void Cancela();
    // "Imprimir Formato Gráfico": pending edits saved, the print dialog on this note.
    void Imprime();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DataGrid* gridLineas() const { return grid_; }
    ui::TopBar* barra() const { return barra_; }
    db::Dataset& cabeceras() const { return *cab_; }
    db::Dataset& lineas() const { return *lin_; }

protected:
    TFAlbaranesReparacion(TDM& dm, const DefinicionNotaReparacion& d, QWidget* parent);
    void done(int r) override;

private:
    // The dataset the toolbar acts on.
    db::Dataset* objetivo() const;

    TDM& dm_;
    const DefinicionNotaReparacion& def_;
    db::Dataset* cab_;
    db::Dataset* lin_;
    ui::TopBar* barra_;
    ui::DataGrid* grid_;
    bool cerrada_ = false;
};

class TFAlbaranesEnvio : public TFAlbaranesReparacion {
    Q_OBJECT
public:
    // Its search, with the focus in the line grid, asks for a repair number
    // and goes to the shipping note that holds it.
    explicit TFAlbaranesEnvio(TDM& dm, QWidget* parent = nullptr);
};

class TFAlbaranesRecepcion : public TFAlbaranesReparacion {
    Q_OBJECT
public:
    explicit TFAlbaranesRecepcion(TDM& dm, QWidget* parent = nullptr);
};

// "Impresión Albaranes de Envios" / "Impresión Albaranes Recepción": the
// range "Números" and the template "Informe" of the notes to print.
class TFImpAlbaranesReparacion : public QDialog {
    Q_OBJECT
public:
    TFImpAlbaranesReparacion(const QString& titulo, QWidget* parent = nullptr);
    // Fills the range and template (empty: "Standard") and shows it modally.
    int Imprime(const QString& plantilla, int primero, int ultimo);
    QLineEdit* desde;
    QLineEdit* hasta;
    QLineEdit* informe;
};

}  // namespace stock
