#pragma once
// "Configuración formatos electrónicos": the texts of electronic documents
// kept as files in the text-template folder, designed with the table's
// column names as placeholders and previewed merged with a chosen record.

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace db {
class Connection;
class DataSource;
class TableDataset;
}  // namespace db
namespace ui {
class DataGrid;
class DatasetModel;
}  // namespace ui

namespace notify {

class TFEmailing : public QDialog {
    Q_OBJECT
public:
    explicit TFEmailing(QWidget* parent = nullptr);
    ~TFEmailing() override;

    // Loads the template file `Formato` of the text-template folder (empty
    // when missing or unreadable), opens table `NombreTabla` on the
    // connection definition `Database` and shows the window modally.
    // db::Error (before the window shows) when the table cannot be opened.
    int Disena(const QString& Titulo, const QString& Formato, const QString& Database, const QString& NombreTabla);
    // The same preparation without showing the window.
    void prepara(const QString& Titulo, const QString& Formato, const QString& Database, const QString& NombreTabla);

    // The design merged with the current record of the table.
    QString Combina() const;
    // Puts "#campo#" into the memo at the cursor, through the clipboard.
    void SituaCampo(QPlainTextEdit* memo, const QString& campo);
    // A drop of the chosen column at that point of the memo's viewport.
    void SueltaCampo(QPlainTextEdit* memo, const QPoint& donde);

    QString fichero() const { return fichero_; }
    QPlainTextEdit* mDiseno() const { return mDiseno_; }
    QPlainTextEdit* mResultado() const { return mResultado_; }
    QListWidget* lbCampos() const { return lbCampos_; }
    QTabWidget* paginas() const { return paginas_; }
    ui::DataGrid* grid() const { return grid_; }
    db::TableDataset* tabla() const { return tabla_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void actualizaResultado();
    QString fichero_;
    QPlainTextEdit* mDiseno_;
    QPlainTextEdit* mResultado_;
    QListWidget* lbCampos_;
    QTabWidget* paginas_;
    ui::DataGrid* grid_;
    db::TableDataset* tabla_ = nullptr;
    db::DataSource* origen_ = nullptr;
    ui::DatasetModel* modelo_ = nullptr;
};

}  // namespace notify
