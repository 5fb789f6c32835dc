#pragma once
// The quick article entry TFRMArticulosRapido ("Entrada Rápida de
// Artículo"): the article of a document line on one page (identity,
// prices, cost and margins, family and VAT type, picture, stock per
// warehouse, suppliers, notes), offered for creation from the line when
// its code does not exist.

#include "articles/card_parts.h"
#include "cards/card_frame.h"
#include "platform/db/dataset.h"

#include <QString>

#include <vector>

class QLabel;
class QToolButton;

namespace ui {
class CardToolbar;
class DbComboBox;
class DbEdit;
}  // namespace ui

namespace articles {

class TFRMArticulosRapido : public cards::MarcoFicha {
    Q_OBJECT
public:
    explicit TFRMArticulosRapido(TDM& dm, QWidget* parent = nullptr);
    ~TFRMArticulosRapido() override;

    // The article of the current line of `T2` (none for the repair orders
    // themselves): positioned on it, or, when it does not exist and the
    // user agrees, a new article with the line's code, description and
    // price, not saved yet. The modal result.
    int Muestra(db::Dataset& T2);

    void BuscaArticulo();     // F7, "Buscar Recambio"
    void InformesArticulo();  // "Informes Cliente": the article listing on this article
    void ProveedorPorDefecto();
    void CargaImagen(const QString& fichero);

    ui::DbEdit* edit(const QString& columna) const;
    ui::DbComboBox* combo(const QString& columna) const;
    ui::DataGrid* grid(const QString& nombre) const;
    QLabel* etiqueta(const QString& nombre) const;
    QToolButton* boton(const QString& nombre) const;

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construye();
    void abre();
    void cierra(bool guarda);
    void focoMovido(QWidget* antes, QWidget* ahora);

    PartesArticulo partes_;
    ui::CardToolbar* barra_ = nullptr;
    std::vector<RejillaArticulo> rejillas_;
    std::vector<db::Dataset*> abiertos_;
    bool cerrada_ = false;
};

inline constexpr const char* kPreguntaAltaArticulo = "Este artículo no existe. ¿Desea darlo de alta?";

}  // namespace articles
