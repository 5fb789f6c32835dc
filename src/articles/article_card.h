#pragma once
// The article card TFRMArticulos ("Ficha de Artículo"): the data module's
// article with its stock per warehouse, equivalents and models, serial
// numbers, suppliers, its history in the documents, attached documents and
// its picture. The toolbar and the keys act on the data source of the
// focused grid, the article's otherwise. While a card is open the serial
// rules reach its mismatch label.

#include "articles/card_parts.h"
#include "cards/card_frame.h"
#include "core/windows/drop_target.h"
#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QTabBar;
class QToolButton;
class TFSelInformeFormato;

namespace db {
class QueryDataset;
}  // namespace db

namespace ui {
class CardToolbar;
class DbComboBox;
class DbEdit;
class DbImage;
}  // namespace ui

namespace articles {

// Raised while an article card is open.
extern bool FichaArticulosAbierta;

class TFRMArticulos : public cards::MarcoFicha, public IDragDrop {
    Q_OBJECT
public:
    explicit TFRMArticulos(TDM& dm, QWidget* parent = nullptr);
    ~TFRMArticulos() override;

    // On the article of that code (where it stood when there is none); the
    // modal result.
    int Muestra(const QString& codigo);
    // The stock against the serial rows, beside "Desfase de unidades:".
    void Desfase();

    // The toolbar's and keys' own actions.
    void BuscaArticulo();     // F7, "Buscar Recambio"
    void InformesArticulo();  // "Informes Cliente": the article listing on this article
    void EstableceEquivalencia();
    void EliminaEquivalencia();
    void NuevoArticulo();  // "Nuevo Recambio": the code edit, then insert
    // Double click on a supplier row: the only default supplier.
    void ProveedorPorDefecto();
    // Double click on "Coste", "Divisas", "Beneficio" or "Reciclaje".
    void AlternaCostes();
    void Calcular();  // " En documentos pendientes de Facturar "
    // The pending documents' list ("Pendientes Recibir" / "Pendientes Servir").
    void MuestraPendientes(bool recibir);
    // The history of one kind of document (its tab).
    void MuestraHistorial(int tab);
    void AbreDocumentoHistorial();
    // Copies each file into the documents folder as a document of the
    // article under a numbered name; a file that cannot be stored gets no
    // row and leaves no copy. Returns the names stored.
    QStringList AnadeDocumentos(const QStringList& ficheros, bool soltados = false);
    void BuscaDocumento();
    void Escanea();
    QString RutaDocumento() const;  // the current document's stored file
    void AbreDocumento();
    // "Cargar Imagen" with the chosen file.
    void CargaImagen(const QString& fichero);
    void AbrePedidos();  // "Abrir pedidos a proveedor"
    // "Imprimir Etiquetas Formato Gráfico": a label template of
    // "Artículos/" printed for the article, to the outputs chosen.
    void ImprimeEtiquetas();

    bool DropAllowed(const QStringList& paths) override;
    void Drop(const QStringList& paths) override;

    // Parts of the window, by the column they show or their name.
    ui::DbEdit* edit(const QString& columna) const;
    ui::DbComboBox* combo(const QString& columna) const;
    ui::DataGrid* grid(const QString& nombre) const;
    QLabel* etiqueta(const QString& nombre) const;
    QToolButton* boton(const QString& nombre) const;
    QTabBar* pestanasHistorial() const { return historial_; }
    db::QueryDataset& Qr() const { return *qr_; }
    db::Dataset& articulos() const;

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construye();
    QWidget* paginaGeneral();
    QWidget* paginaStocks();
    QWidget* paginaEquivalencias();
    QWidget* paginaSeries();
    QWidget* paginaCompras();
    QWidget* paginaDocumentos();
    QWidget* paginaBiblioteca();
    ui::DbEdit* nuevoEdit(QWidget* dueno, const QString& columna, db::DataSource* origen = nullptr);
    ui::DataGrid* nuevaRejilla(const QString& nombre, const QString& dataset, const QStringList& campos,
                               const QList<QPair<QString, QString>>& titulos);
    void abre();
    void cierra(bool guarda = true);
    void focoMovido(QWidget* antes, QWidget* ahora);
    void articuloMovido();
    void calculaPendientes();
    QString codigo() const;

    ui::CardToolbar* barra_ = nullptr;
    QTabBar* historial_ = nullptr;
    db::QueryDataset* qr_ = nullptr;
    TFSelInformeFormato* etiquetas_ = nullptr;  // the label chooser, made when first used
    db::DataSource* dsQr_ = nullptr;
    PartesArticulo partes_;
    std::vector<RejillaArticulo> rejillas_;
    std::vector<db::Dataset*> abiertos_;
    std::vector<db::ScopedHandler> manejadores_;
    std::unique_ptr<TDropTarget> soltar_;
    bool cerrada_ = false;
};

}  // namespace articles
