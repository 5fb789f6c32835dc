#pragma once
// Lines and stock: the line families (rules/line_families.h) and their
// members, warehouse transfer notes, the stock file import, the labels of
// delivery-note lines and the stock moves and line amounts (stock_ops.h).

#include "datamodule/areas/area.h"
#include "datamodule/stock_ops.h"

#include <memory>
#include <vector>

namespace dm {

class AreaLineasStock : public Area {
public:
    explicit AreaLineasStock(TDM& modulo);
    void instala() override;

    // The datasets the area owns (area=LineasStock in datasets.def) and their data
    // sources: DM->LineasStock().TAlbaranes.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_LineasStock.inc"
#undef DM_DATASET

    // Stock moves, accumulators and line amounts over the module's connection.
    OperacionesStock Stock;

    // The line families (rules/line_families.h): one registration per line
    // dataset drives its shared handlers; the registration stays for the
    // module's life and its slots may be filled in later.
    dm::FamiliaLineas& RegistraFamiliaLineas(dm::FamiliaLineas familia);
    dm::FamiliaLineas* FamiliaLineas(const db::Dataset& lineas) const;

    // Prices of the article's lines in customer orders and quotes not yet
    // issued (stock.cpp); each quote's totals follow.
    void ActualizaPreciosPedidosPresupuestosNoEmitidos(const QString& ACodigo, double APrecio);

    // ---- stock file import (stock_import.cpp) ---------------------------------
    // Reads the stock file into MemTable1 (ALMACEN, CODIGO_BARRAS, STOCK),
    // replacing what it held; a bad record is an error naming its line and
    // leaves MemTable1 empty. Returns the records read.
    int CargaFicheroStock(const QString& fichero);
    void ActualizaAlmacenCSV(bool ABorrarStock, bool ARecalcularTotal, int ATipoCodigo);

    // The user's label rows for the lines of a purchase delivery note
    // ("LINEAS_ALBARANES_ENTRADA", "ALBARAN") or a warehouse note
    // ("LINEAS_ALBARANES_ALM", "NUMERO"); another table is a db::Error.
    void GeneraEtiquetasAlbaranes(const QString& ATabla, const QString& ACampo, int Anumero);

private:
    void InstalaReglasLineas();      // rules/line_members.cpp, rules/dataset_families.cpp
    void InstalaReglasAlmacen();     // rules/stock_moves.cpp
    void InstalaFamiliasDatasets();  // rules/dataset_families.cpp
    std::vector<std::shared_ptr<dm::FamiliaLineas>> familiasLineas_;
};

}  // namespace dm
