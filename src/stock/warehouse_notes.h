#pragma once
// "Albaranes de Almacén" (TFAlbaranes): notes moving articles from an
// origin warehouse to a destination one, or into a warehouse when no
// origin is given, with their lines and the serial numbers of each line.
// The stock, cost and serial effects are the data module's line rules; the
// window edits the module's datasets. Also the range dialog of the bulk
// deletion of warehouse notes (TSelAlbAmacenDlg).

#include "platform/db/dataset.h"

#include <QDialog>

class QLineEdit;
class QToolButton;
class TDM;

namespace db {
class DataSource;
}

namespace ui {
class TopBar;
class DataGrid;
class DbEdit;
}  // namespace ui

namespace stock {

class TFAlbaranes : public QDialog {
    Q_OBJECT
public:
    explicit TFAlbaranes(TDM& dm, QWidget* parent = nullptr);
    ~TFAlbaranes() override;

    // "Eliminar Albarán": the navigator's current record, without a
    // question of the window's own (a note's deletion asks in the module).
    void Elimina();
    // "Buscar Albarán" and F7: the lookup on the notes, by number.
    void Busca();
    // "Imprimir Formato Gráfico": pending edits saved, the note printed with
    // a template of "Almacén/Albaranes de Almacén/" and the outputs chosen.
    void Imprime();
    // "Imprimir Etiquetas Formato Gráfico": the label rows of the note's
    // lines made for the user, then printed the same way.
    void ImprimeEtiquetas();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DataGrid* gridLineas() const { return lineas_; }
    ui::DataGrid* gridSeries() const { return series_; }
    ui::TopBar* barra() const { return barra_; }
    QToolButton* codigoBarras() const { return barras_; }

protected:
    void done(int r) override;

private:
    bool guardaPendientes();
    // Origin and destination are fixed once the note has lines.
    void ajustaAlmacenes();
    void columnaDejada(const QString& campo);

    TDM& dm_;
    db::Dataset* cab_;
    db::Dataset* lin_;
    db::Dataset* ser_;
    ui::TopBar* barra_;
    ui::DataGrid* lineas_;
    ui::DataGrid* series_;
    QToolButton* barras_;
    db::ScopedHandler serieNueva_;
    db::ScopedHandler lineaGuardada_;
    bool cerrada_ = false;
};

// "Eliminar Albaranes de Almacén": the first and last note number; it
// deletes nothing itself.
class TSelAlbAmacenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelAlbAmacenDlg(QWidget* parent = nullptr);
    QLineEdit* pNum;
    QLineEdit* uNum;
};

}  // namespace stock
