#pragma once
// The article lookup window TVLocArt ("Ventana de Localización"): the
// articles with their stock per warehouse, their equivalent articles and
// those articles' serial numbers; an incremental search on the list's
// order and searches by any column of ARTICULOS, optionally only among the
// articles that fit a model. One instance, VLocArt, is made once the main
// window has started and reused for every lookup; its tables stay open
// between lookups.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace db {
class DataSource;
class QueryDataset;
class TableDataset;
}  // namespace db

namespace ui {
class DataGrid;
class DatasetModel;
class DbNavigator;
}  // namespace ui

namespace articles {

class TVLocArt : public QDialog {
    Q_OBJECT
public:
    // Needs the open connection "MAESTROS" (db::Error otherwise): it reads
    // the model list once, here.
    explicit TVLocArt(QWidget* parent = nullptr);
    ~TVLocArt() override;

    // Each shows the window modally and returns 1 when an article was
    // chosen. On the list ordered by code, at the code nearest `Codigo`.
    int Localiza(const QString& Codigo);
    // The same in the order of `Indice` ("PK_ARTICULOS",
    // "IDX_ARTICULOS_DESCRIPCION"; empty: the table's key).
    int Localiza2(const QString& Indice, const QString& Codigo);
    // The list as it stands, `Columna` offered for a search.
    int Busca(const QString& Columna);

    // After closing: the chosen article (the equivalent double-clicked, or
    // the article under the list's cursor).
    QString codigo_seleccionado;
    // The search key typed into the grids; after "OK", the chosen code.
    QLineEdit* Clave;

    // "Aprox." and "Exacto" over the column of "Campos Disponibles" and the
    // text of "Valor del Campo"; utils::Error for a column ARTICULOS does
    // not have, or a value its type cannot hold.
    void BuscaAproximado();
    void BuscaExacto();
    // A key typed into the article, equivalents or serial grid, or Clave:
    // the key text grows or shrinks and the list moves to it.
    void TeclaIncremental(const QString& texto, bool retroceso);
    // A click on a title of the article list: the list in that column's order.
    void OrdenaPor(const QString& campo);
    // "OK": the code of the list's current row into Clave, result 1.
    void Acepta();
    // A double click on an equivalent: that one is chosen, result 1.
    void EligeEquivalente();

    // The serial the serial list stands on, when it is one of the chosen
    // article's; empty otherwise.
    QString SerieElegida() const;
    double StockSerieElegida() const;

    // The window's tables and parts, as the data module and tests read them.
    db::TableDataset* TArt;
    db::TableDataset* TAlm;
    db::TableDataset* TEqui;
    db::TableDataset* TSer;
    db::QueryDataset* QArt;
    QComboBox* cbCampos;   // "Campos Disponibles"
    QLineEdit* eValor;     // "Valor del Campo"
    QComboBox* cbModelos;  // "Todos", then every model
    QRadioButton* rbCampo;
    QRadioButton* rbCodigo;
    QTabWidget* PageControl1;
    ui::DataGrid* gridArticulos() const { return gridArt_; }
    ui::DataGrid* gridEquivalentes() const { return gridEqui_; }
    ui::DataGrid* gridSeries() const { return gridSer_; }
    ui::DataGrid* gridAlmacenes() const { return gridAlm_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    // Whether the article list shows a search's result rather than the table.
    bool MuestraResultado() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void abreTablas();
    void llenaCampos();
    // The column "Campos Disponibles" names: its caption's, or the text typed.
    QString columnaElegida() const;
    void muestraTabla();
    void muestraResultado();
    void busca(bool exacta);
    db::DataSource* origenVisible() const;

    db::DataSource* dsArt_;
    db::DataSource* dsEqui_;
    db::DataSource* dsSer_;
    db::DataSource* dsAlm_;
    db::DataSource* dsQArt_;
    ui::DataGrid* gridArt_;
    ui::DataGrid* gridEqui_;
    ui::DataGrid* gridSer_;
    ui::DataGrid* gridAlm_;
    ui::DatasetModel* modeloArt_;
    ui::DatasetModel* modeloQArt_;
    ui::DbNavigator* navegador_;
    bool equivalente_ = false;
    QString codigoEquivalente_;
};

// The program's one article lookup window (null until the main window has
// started it).
extern TVLocArt* VLocArt;

// The index the list takes for a name the callers pass: the description
// order has no index in the database, its fields stand for it.
QString IndiceArticulos(const QString& indice);

}  // namespace articles
