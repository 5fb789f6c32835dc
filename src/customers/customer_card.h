#pragma once
// The customer card ("Ficha de Cliente"): the data module's customer
// datasets with their shipping addresses, devices, family discounts and
// documents, beside the list of customer names. Files dropped onto the
// window or chosen with "Buscar Documento" become documents of the
// customer, copied into the documents folder under numbered names.

#include "cards/card_frame.h"
#include "core/windows/drop_target.h"
#include "platform/db/dataset.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class QToolButton;

namespace ui {
class DatasetModel;
class DbComboBox;
class DbEdit;
}  // namespace ui

namespace cards {
class SalidaCampos;
}  // namespace cards

namespace customers {

class TFClientes : public cards::MarcoFicha, public IDragDrop {
    Q_OBJECT
public:
    explicit TFClientes(TDM& dm, QWidget* parent = nullptr);
    ~TFClientes() override;

    // Positions on the customer of that name (no move when there is none)
    // and shows the window; the modal result.
    int Muestra(const QString& Nom);
    // Shows the window; `Nom` then holds the customer current when it
    // closed (empty when there was none).
    int AltaCliente(QString& Nom);
    // The customer current when a card last closed, for the whole run.
    static QString NombreAlCerrar();

    // "Buscar Cliente" and F7: the lookup over the focused edit's field.
    void BuscaCliente();
    // "Eliminar Cliente": asks, then deletes the navigator's current record.
    void EliminaActual();
    // Copies each file into the documents folder as a document of the
    // current customer; a file that cannot be copied is reported and gets
    // no row. Returns the names stored.
    QStringList AnadeDocumentos(const QStringList& ficheros);
    // "Buscar Documento": the files chosen in an open-file dialog.
    void BuscaDocumento();
    void Escanea();
    // The stored file of the current document (inside the documents folder).
    QString RutaDocumento() const;
    void AbreDocumento();
    void NuevaFacturaAlbaran();
    void NuevoPedido();
    void InformesCliente();
    void MovimientosCliente();  // F8
    void BorraCampo();          // F3

    // File drops: every drop is taken.
    bool DropAllowed(const QStringList& paths) override;
    void Drop(const QStringList& paths) override;

    // The carrier box's list on its drop-down; the template boxes' lists.
    QStringList ListaAgencias() const;
    static QStringList ListaPlantillas(const QString& subcarpeta);

    ui::DbEdit* edit(const QString& columna) const;  // the card's or an address's ("DIR_" + column)
    ui::DbComboBox* combo(const QString& columna) const;
    QCheckBox* marca(const QString& columna) const;
    ui::DataGrid* grid(const QString& nombre) const;  // "DBGridClientes", "DBGridDirecciones"...
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& clientes() const { return *clientes_; }

protected:
    // Closing closes the datasets; a pending card the close rule cannot
    // save keeps the window open with its message.
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construye();
    QWidget* paginaFicha();
    QWidget* paginaComercial();
    QWidget* paginaDirecciones();
    QWidget* paginaDetalle(const QString& grid, db::DataSource* origen, const QStringList& columnas,
                           const QList<QPair<QString, QString>>& titulos);
    QWidget* paginaDocumentos();
    ui::DbEdit* nuevoEdit(QWidget* dueno, db::DataSource* origen, const QString& columna, const QString& prefijo = {});
    void abre();
    void cierra();
    void focoMovido(QWidget* antes, QWidget* ahora);
    db::Dataset* datasetDe(const QString& nombre) const;

    db::Dataset* clientes_;
    // The groups of controls of each detail (grid and its edits), with the
    // key column that must have a value before leaving posts the row.
    struct Detalle {
        db::Dataset* dataset;
        QString clave;
        QList<QPointer<QWidget>> controles;
    };
    std::vector<Detalle> detalles_;
    // Each grid's columns and titles, set once its dataset is open.
    struct Columnas {
        ui::DatasetModel* modelo;
        QStringList campos;
        QList<QPair<QString, QString>> titulos;
    };
    std::vector<Columnas> columnas_;
    std::vector<db::Dataset*> abiertos_;  // the datasets this window opened
    db::ScopedHandler antesInsertar_;
    cards::SalidaCampos* salidas_ = nullptr;
    std::unique_ptr<TDropTarget> soltar_;
    bool cerrada_ = false;
};

}  // namespace customers
