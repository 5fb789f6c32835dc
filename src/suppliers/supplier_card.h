#pragma once
// The supplier card ("Ficha de Proveedores"): the data module's suppliers
// beside the list of their names, with the articles each one sells and its
// documents. Files dropped onto the window or chosen with "Buscar
// Documento" become documents of the supplier, copied into the documents
// folder under numbered names.

#include "cards/card_frame.h"
#include "core/windows/drop_target.h"
#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>

#include <memory>

class QToolButton;

namespace ui {
class DbComboBox;
class DbEdit;
}  // namespace ui

namespace cards {
class SalidaCampos;
}

namespace suppliers {

class TFProveedores : public cards::MarcoFicha, public IDragDrop {
    Q_OBJECT
public:
    explicit TFProveedores(TDM& dm, QWidget* parent = nullptr);
    ~TFProveedores() override;

    // "Buscar Proveedor" and F7.
    void BuscaProveedor();
    // "Eliminar Proveedor": asks, then deletes the current supplier.
    void EliminaActual();
    // "Imprimir": the supplier listing for this supplier alone.
    void Imprime();
    // Copies each file into the documents folder as a document of the
    // current supplier. Returns the names stored.
    QStringList AnadeDocumentos(const QStringList& ficheros);
    void BuscaDocumento();
    void Escanea();
    QString RutaDocumento() const;
    void AbreDocumento();
    void BorraCampo();  // F3

    bool DropAllowed(const QStringList& paths) override;
    void Drop(const QStringList& paths) override;

    // The lists of the two drop-downs, as they are read on each drop-down.
    QStringList ListaFormasPago() const;
    QStringList ListaAgencias() const;

    ui::DbEdit* edit(const QString& columna) const;
    ui::DbComboBox* combo(const QString& columna) const;
    ui::DataGrid* grid(const QString& nombre) const;  // "DBGridProveedores", "DBGridArticulos", "DBGridDocumentos"
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& proveedores() const { return *proveedores_; }

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construye();
    QWidget* cabecera();
    QWidget* paginaGeneral();
    QWidget* paginaArticulos();
    QWidget* paginaDocumentos();
    ui::DbEdit* nuevoEdit(QWidget* dueno, const QString& columna);
    void paginaCambiada(int indice);
    void focoMovido(QWidget* antes, QWidget* ahora);
    void cierra();

    db::Dataset* proveedores_;
    db::Dataset* documentos_;
    db::Dataset* articulos_;
    std::vector<db::Dataset*> abiertos_;
    db::ScopedHandler antesInsertar_;
    cards::SalidaCampos* salidas_ = nullptr;
    std::unique_ptr<TDropTarget> soltar_;
    bool cerrada_ = false;
};

}  // namespace suppliers
