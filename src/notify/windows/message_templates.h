#pragma once
// The windows of the SMS templates ("Mantenimietno SMS", table SMS) and of
// the standard e-mail texts ("Mantenimiento E-Mails Standards", table
// EMAILS): one window configured by what tells them apart.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class TDM;

namespace db {
class DataSource;
class TableDataset;
}  // namespace db
namespace ui {
class DataGrid;
class DatasetModel;
class DbEdit;
class DbMemo;
class DbRadioGroup;
}  // namespace ui

namespace notify {

struct DefinicionPlantillas {
    QString titulo;           // window caption
    QString preguntaBorrar;   // the delete button's question
    QString preguntaTeclado;  // Ctrl+Delete's question
    QString ayuda;            // help page
};

class TFPlantillasMensaje : public QDialog {
    Q_OBJECT
public:
    // Opens the dataset now and closes it when the window closes. `campos`
    // are the repair order's column names offered as placeholders.
    TFPlantillasMensaje(db::TableDataset* plantillas, const QStringList& campos, DefinicionPlantillas def,
                        QWidget* parent = nullptr);
    ~TFPlantillasMensaje() override;

    // Puts "#campo#" into the text at its cursor, through the clipboard.
    void InsertaCampo(const QString& campo);
    // Asks the question and deletes the current template on Yes.
    void Borra(const QString& pregunta);

    ui::DataGrid* grid() const { return grid_; }
    ui::DbEdit* eTitulo() const { return eTitulo_; }
    ui::DbMemo* mTexto() const { return mTexto_; }
    ui::DbRadioGroup* rgDestino() const { return rgDestino_; }
    QListWidget* lbCampos() const { return lbCampos_; }
    QPushButton* bBorrar() const { return bBorrar_; }
    QToolButton* navegador(const QString& accion) const;  // "Primero", "Grabar"...
    db::TableDataset* plantillas() const { return ds_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    bool tecla(QWidget* w, int key, Qt::KeyboardModifiers mods);
    db::TableDataset* ds_;
    db::DataSource* origen_;
    ui::DatasetModel* modelo_;
    DefinicionPlantillas def_;
    ui::DataGrid* grid_;
    ui::DbEdit* eTitulo_;
    ui::DbMemo* mTexto_;
    ui::DbRadioGroup* rgDestino_;
    QListWidget* lbCampos_;
    QPushButton* bBorrar_;
    QList<QToolButton*> navegador_;
};

// Column names of the repair orders as the data module's dataset reports
// them (the table's columns while it is closed).
QStringList CamposReparaciones(TDM& dm);

class TFMantenimientoSMS : public TFPlantillasMensaje {
    Q_OBJECT
public:
    explicit TFMantenimientoSMS(TDM& dm, QWidget* parent = nullptr);
};

class TFMantenimientoEmails : public TFPlantillasMensaje {
    Q_OBJECT
public:
    explicit TFMantenimientoEmails(TDM& dm, QWidget* parent = nullptr);
};

}  // namespace notify
