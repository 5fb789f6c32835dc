#pragma once
// The repair filter window: the user searches the repair orders by any
// column of the main window's list, sees the matches and hands back a
// WHERE fragment that reproduces the search or picks one order. The
// fragment is text for the list's condition parser (values as quoted
// literals); the window's own query runs on the parsed, parameterized form.

#include "workshop/repair_list.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

namespace db {
class DataSource;
class Field;
class QueryDataset;
}  // namespace db
namespace ui {
class DataGrid;
class DatasetModel;
}  // namespace ui

namespace workshop {

// 0 integer, 1 decimal, 2 text, 3 date or time, 5 anything else.
int CategoriaCampo(const db::Field& campo);

// The fragment of a search of `valor` on `columna` (a "*" anywhere asks
// for an approximate match on a text column).
QString FiltroPorValor(const QString& columna, int categoria, const QString& valor, bool entregadas);
// The fragment that picks order `numero`.
QString FiltroPorNumero(qint64 numero, bool entregadas);

class TVLocFiltro : public QDialog {
    Q_OBJECT
public:
    explicit TVLocFiltro(TDM& dm, QWidget* parent = nullptr);
    ~TVLocFiltro() override;

    // The user's own restriction, kept in the window's results too.
    QString filtroUsuario;

    // Shows the window modally: 1 (OK) or 0 (Cancel). After OK read
    // FiltroSeleccionado.
    int SeleccionaFiltro(db::DataSource* ADSource, const QString& ACampo, bool AEntregadas, const QString& AValor);
    QString FiltroSeleccionado;

    // The "&Filtrar" button: false when the column or the value was refused
    // (the user has been told) and nothing was searched.
    bool Filtrar();
    // A double click on result row `fila`.
    void EligeFila(int fila);

    QComboBox* cbCampos() const { return cbCampos_; }
    // The column of the field chosen or typed (a caption or a column name).
    QString ColumnaElegida() const;
    QLineEdit* eValor() const { return eValor_; }
    ui::DataGrid* Grid() const { return grid_; }
    db::QueryDataset* consulta() const { return consulta_; }
    QPushButton* bFiltrar() const { return bFiltrar_; }
    QPushButton* bOk() const { return bOk_; }
    static QString ficheroDiseno();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void preparaDiseno();

    TDM& dm_;
    db::DataSource* origen_ = nullptr;
    bool entregadas_ = false;
    db::QueryDataset* consulta_;
    db::DataSource* fuente_;
    ui::DatasetModel* modelo_;
    ui::DataGrid* grid_;
    QWidget* panelBusqueda_;
    QComboBox* cbCampos_;
    QLineEdit* eValor_;
    QPushButton *bFiltrar_, *bOk_, *bCancelar_, *bAyuda_;
};

}  // namespace workshop
