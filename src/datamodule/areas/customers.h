#pragma once
// Customers and masters: customers, their devices and conditions
// (rules/customers.cpp), the customer, supplier, user and warehouse masters
// (rules/masters.cpp), towns, provinces and the combo lists (rules/towns.cpp).
// In the shop's words: a device and its customer found by serial number or
// policy number (BuscaAparatoYCliente, BuscaClientePoliza), a customer's
// conditions (CargaCondicion), the colour of a customer's alert
// (ColorAlertaCliente).

#include "datamodule/areas/area.h"
#include "datamodule/rules/line_families.h"

#include <QColor>

namespace dm {

struct TFormatosCliente {
    QString Resguardo;
    QString Reparacion;
    QString FacturaReparacion;
    QString Albaran;
    QString FacturaVentas;
};

// What a PDF export starts with: the folder, the file, whether to ask.
struct TExportacionPDF {
    QString DefaultPath;
    QString FileName;
    bool ShowDialog = true;
};

class AreaClientes : public Area {
public:
    using Area::Area;
    void instala() override;

    // The datasets the area owns (area=Clientes in datasets.def) and their data
    // sources: DM->Clientes().TClientes.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Clientes.inc"
#undef DM_DATASET

    // ---- customers, devices and conditions (rules/customers.cpp) -------------
    void TClientesAfterOpen(db::Dataset& DataSet);
    void TClientesAfterPost(db::Dataset& DataSet);
    void BuscaAparatoYCliente(const QString& Serie);
    void BuscaAparatoCliente(const QString& Nombre);
    void BuscaClientePoliza(const QString& Poliza);
    // `avance` (position, maximum) stands for the window's progress bar.
    void RegeneraAparatosCliente(const std::function<void(int, int)>& avance = {});
    void CargaCondicion(const QString& Condicion);
    // CargaCondicion's read for a statement of the caller's that takes it
    // with more: its select (enBloque: its columns INTO the block's outputs
    // salidasCondicion, parameters P_CONDICION and P_TIPO), its parameters,
    // whether the order takes a condition now, and the row read put on the
    // order from column `desde` on.
    static const QString& sqlCondicion(bool enBloque);
    static const QString& salidasCondicion();
    db::Params parametrosCondicion(const QString& Condicion) const;
    bool tomaCondicion() const;
    void ponCondicion(const db::Row& fila, size_t desde);
    // The model catalogue (MODELOS) gets every brand, type and model the
    // orders name and it lacks, in one transaction; answers how many.
    int RegeneraModelos(const std::function<void(int, int)>& avance = {});

    // ---- towns, provinces and combo lists (rules/towns.cpp) -------------------
    void BuscaCiudadProvincia(const QString& Codigo, db::Dataset& Tabla);
    void BuscaCodigoProvincia(const QString& Pueblo, db::Dataset& Tabla);
    // Only the pairs of the program's own lists are served; others: db::Error.
    void CargaComboTabla(const QString& Tabla, const QString& Campo, QStringList& Lista);
    void TAccesosAfterOpen(db::Dataset& DataSet);

    // ---- customer, supplier and user masters (rules/masters.cpp) -------------
    void TClientesAfterInsert(db::Dataset& DataSet);
    void TClientesBeforePost(db::Dataset& DataSet);
    void TClientesBeforeDelete(db::Dataset& DataSet);
    void TProveedoresAfterInsert(db::Dataset& DataSet);
    void TProveedoresBeforeDelete(db::Dataset& DataSet);
    void TUsuariosBeforeDelete(db::Dataset& DataSet);
    void TComercialesBeforeDelete(db::Dataset& DataSet);
    void TCondicionesBeforeDelete(db::Dataset& DataSet);
    void TAlmacenesAfterOpen(db::Dataset& DataSet);
    QColor ColorAlertaCliente(const QString& Nombre);
    void frxPDFExport1BeforeExport(TExportacionPDF& Exportacion);
    TFormatosCliente getFormatosCliente(const QString& ANombre);
    bool TestNifDuplicadoCliente(const QString& Nif);
    bool TestNifDuplicadoProveedor(const QString& Nif);

private:
    // A deletion with its detail rows and log in one change: `detalles` runs
    // in BeforeDelete, the AfterDelete handler commits, DeleteError rolls back.
    void BorradoCompuesto(const std::function<void()>& detalles);
    dm::CambioPendiente borrado_{modulo};
    void InstalaReglasClientes();  // rules/customers.cpp
};

}  // namespace dm
