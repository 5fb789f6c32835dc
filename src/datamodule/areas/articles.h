#pragma once
// Articles: their rules (rules/articles_rules.cpp), cost and price
// (articles.cpp), family discounts, the spare-part search and the loading
// of an article into a document line (rules/spare_parts.cpp).

#include "datamodule/areas/area.h"

namespace dm {

class AreaArticulos : public Area {
public:
    using Area::Area;
    void instala() override;

    // The datasets the area owns (area=Articulos in datasets.def) and their data
    // sources: DM->Articulos().TArticulos.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Articulos.inc"
#undef DM_DATASET

    void ActualizaCosteyPrecio(const QString& Codigo, double Coste, double Precio, double Precio_Garantia,
                               double Precio_Distribuidor);
    void CambiaCosteArticulo(const QString& Codigo, const QString& Proveedor, double Coste);
    void RecalculaPresupuestoVentas();
    QString GetFamilia(const QString& AProducto);
    double GetDescuentoFamilia(const QString& ANombre, const QString& AFamilia);
    double GetDescuentoFamiliaArticulo(const QString& Anombre, const QString& ACodigoArticulo);
    void TArticulosBeforeEdit();
    double PrecioArticuloEditado = 0;  // PRECIO when TArticulos entered edit
    QString TipoIVAInsertado;          // TIPO_IVA of the new article being posted, empty otherwise

    // ---- spare-part search and article loading (rules/spare_parts.cpp) --------
    // Find the article of the line's CODIGO_RECAMBIO (as a barcode with
    // CBarras), else through the article lookup window, and load it into the
    // current line of TLin with the price of kind Tipo (1 sale, 2 warranty,
    // 3 distributor, other: none) when the warehouse Almacen has the line's
    // units, or PermiteSinStock. Answers whether the stock found is above 0
    // (999999 when nothing was found or the stock is not limited).
    bool BuscaRecambios(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock, bool CBarras);
    // The same through the lookup window by the line's DESCRIPCION.
    bool BuscaRecambiosporDescripcion(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock);
    // The line's REFERENCIA of supplier AProveedor as the article code, then BuscaRecambios.
    bool BuscaRecambiosporReferencia(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                                     const QString& AProveedor);
    // Copies article Codigo into the current line: code, description, price
    // of kind Tipo, cost, warranty price, serial flag; a serialised article
    // gets 1 unit and its first serial at or after SerieEnVL ("<sin stock>"
    // when it has none).
    void CargaArticulo(const QString& Codigo, db::Dataset& TLin, int Tipo, const QString& SerieEnVL = {});

private:
    void InstalaReglasArticulos();  // rules/articles_rules.cpp
    bool cargaEncontrado(const QString& Almacen, db::Dataset& TLin, int Tipo, bool PermiteSinStock,
                         const QString& Codigo, const QString& Serie);
};

}  // namespace dm
