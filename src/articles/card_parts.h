#pragma once
// What the article card and the quick article entry share: the rules of
// leaving an article edit, the article search through the lookup window,
// the picture, the supplier grid's model and the toolbar of buttons.

#include "platform/ui/dataset_model.h"

#include <QString>

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <vector>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QWidget;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class CardToolbar;
class DataGrid;
class DbEdit;
class DbImage;
class DbNavigator;
}  // namespace ui

namespace articles {

// Leaving the edit of `columna` while the article is edited: an empty code
// takes the counter's next number and a new code that exists is told; the
// cost or a margin gives the prices; a price (or the recycling fee) its
// price with VAT, and a price with VAT its price.
void SaleDeCampoArticulo(TDM& dm, const QString& columna);

// "Buscar Recambio": the lookup window on the column of the focused edit
// of `origen` (the code otherwise); the article chosen becomes current.
// `rapida`: as the quick entry searches (the table's order but for the
// description, the column search only when that fails). Failures are
// swallowed: the article stays where it was.
void BuscaArticulo(TDM& dm, QWidget* ventana, db::DataSource* origen, bool rapida);

// "Cargar Imagen": the picture into IMAGEN, FICHERO_IMAGEN the code
// (without what a file name cannot hold) and the extension, the file
// copied into "Imagenes" unless one of that name is there.
void CargaImagenArticulo(TDM& dm, ui::DbImage* imagen, const QString& fichero);

// The supplier rows: the default supplier's "D" green, the others pale.
class ModeloProveedores : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// One button of an article window's toolbar: a tag of the card toolbar
// (< 0: its own action).
struct BotonArticulo {
    const char* nombre;
    const char* texto;
    const char* pista;
    int tag;
    std::function<void()> accion;
};
// The toolbar's moving, editing and search buttons, before the window's own.
QList<BotonArticulo> BotonesComunes();
// The bar with those buttons, acting through `barra` on its navigator.
QWidget* CreaBarraArticulo(QWidget* ventana, ui::CardToolbar* barra, const QList<BotonArticulo>& botones);

// The controls both windows build alike, over the article's data source.
// Captions get the name "Label_" + their text; edits "DBEdit" + column.
struct PartesArticulo {
    QWidget* ventana;
    db::DataSource* origen;
    // Hears the double clicks on "Coste", "Divisas", "Beneficio" and "Reciclaje".
    QObject* filtro;
    // "Cargar Imagen" with the file the user chose.
    std::function<void(const QString& fichero)> cargaImagen;
    ui::DbImage* imagen = nullptr;
    QList<QWidget*> costes;  // cost and margin edits, shown together
};
QLabel* RotuloArticulo(const QString& texto, QWidget* dueno, const QString& nombre = {});
ui::DbEdit* EditArticulo(QWidget* dueno, const QString& columna, db::DataSource* origen);
// The header: code, descriptions, substitute, barcode, the picture;
// `ficha` adds the short description and the equivalence.
QWidget* CreaCabeceraArticulo(PartesArticulo& p, bool ficha);
// The four prices without and with VAT and their margins, cost, foreign
// cost and recycling fee, from the top of `l`; the next free row.
int CreaPreciosArticulo(PartesArticulo& p, QWidget* dueno, QGridLayout* l);
// Family (drop-down and its window) and VAT type (with its name and
// percent, and its window) from row `fila` of `l`; the next free row.
int CreaFamiliaIvaArticulo(PartesArticulo& p, QWidget* dueno, QGridLayout* l, int fila);
// A detail grid of an article window: its columns and titles are set
// once its dataset is open.
struct RejillaArticulo {
    ui::DataGrid* grid;
    QStringList campos;
    QList<QPair<QString, QString>> titulos;
};
// A grid over the data module's dataset `dataset`, kept in `rejillas`.
ui::DataGrid* CreaRejillaArticulo(TDM& dm, const QString& nombre, const QString& dataset, const QStringList& campos,
                                  const QList<QPair<QString, QString>>& titulos,
                                  std::vector<RejillaArticulo>& rejillas);
// Each grid's columns and titles, then the user's layout (made from the
// factory one when the user has none yet).
void PreparaRejillas(const std::vector<RejillaArticulo>& rejillas);

// Opens those of `datasets` that are closed, noting them in `abiertos`.
void AbreDatasetsArticulo(const QList<db::Dataset*>& datasets, std::vector<db::Dataset*>& abiertos);
// Keeps (`guarda`: posts a changed record; otherwise cancels) what is
// being edited in `abiertos`, the details before `principal`; a refused
// save stops before anything is closed. Then `antesDeCerrar` and the
// datasets are closed.
void CierraDatasetsArticulo(std::vector<db::Dataset*>& abiertos, db::Dataset* principal, bool guarda,
                            const std::function<void()>& antesDeCerrar);

// What moving the focus inside an article window does: a grid entered
// while the article is new saves the article first (but `sinGuardar`, a
// grid that is not one of its details); leaving an edit of the article
// runs its rules (SaleDeCampoArticulo).
void FocoMovidoArticulo(TDM& dm, QWidget* ventana, db::DataSource* origen, QWidget* antes, QWidget* ahora,
                        const QString& sinGuardar = {});

// The double click on one of the cost captions: the cost and margins
// shown or hidden together. True when `watched` was such a caption.
bool AlternaCostesSiRotulo(PartesArticulo& p, QObject* watched);

}  // namespace articles
