// Rules many datasets share, as tables: the cancel question of master
// tables and document headers, the close-time auto-post of some datasets,
// and what opening a dataset prepares (date masks, the row identifier not
// required, documents on their newest record).

#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"

#include "core/utils/identifiers.h"
#include "platform/ui/messages.h"

namespace {

using E = db::DatasetEvent;

struct Apertura {
    db::Dataset* dataset;
    QStringList fechas;                     // date fields that get the date mask
    bool idOpcional = false;                // ID is filled by a generator when stored
    bool alUltimo = false;                  // a document opens on its newest record
    db::DataSource* direcciones = nullptr;  // LKClientesDirecciones follows this document
};

}  // namespace

void dm::AreaLineasStock::InstalaFamiliasDatasets() {
    const std::pair<db::Dataset*, const char*> preguntas[] = {
        {TFamilias, "¿Anular Cambios Efectuados?"},
        {TFormasDePago, "Anular los cambios efectuados?"},
        {TAlbProv, "Anular los cambios efectuados?"},
        {TLinAlbRecepcion, "Anular los cambios efectuados?"},
        {TSMS, "Anular los cambios efectuados?"},
        {TAlbSalida, "¿Anular los cambios efectuados?"},
        {TClientes, "¿Anular los cambios efectuados?"},
        {TProveedores, "¿Anular los cambios efectuados?"},
        {TFacProv, "¿Anular los cambios efectuados?"},
        {TEstados, "¿Anular los cambios efectuados?"},
        {TNombresAlmacenes, "¿Cancelar cambios efectuados?"},
        {TOperarios, "¿Cancelar cambios efectuados?"},
        {TFacturas, "¿Anular Cambios Efectuados?"},
        {TPresupuestos, "¿Anular Cambios Efectuados?"},
        {TAlbaranes, "¿Anular Cambios Efectuados?"},
        {TPedidos, "Anular los cambios efectuados?"},
        {TAlbVentas, "Anular los cambios efectuados?"},
    };
    for (const auto& [ds, pregunta] : preguntas) {
        const QString texto = QString::fromUtf8(pregunta);
        ds->addHandler(E::BeforeCancel, [texto](db::Dataset&) {
            if (!ui::Messages::askYes(texto)) throw db::Abort();
        });
    }

    // Their own close rule: the auto-post alone.
    for (db::Dataset* ds : {static_cast<db::Dataset*>(TAlbSalida), static_cast<db::Dataset*>(TAlbProv),
                            static_cast<db::Dataset*>(TMargenes)})
        ds->addHandler(E::BeforeClose, [](db::Dataset& x) { db::autoPostOnClose(x); });

    const Apertura aperturas[] = {
        {TMovimientos, {"FECHA"}},
        {TWMovimientos, {"FECHA"}},
        {TPedClientes, {"FECHA"}, false, true, dsPedClientes},
        {TAlbSalida, {"FECHA"}, false, true},
        {TLinAlbSalida, {}, true},
        {TTarifa, {"FECHA"}},
        {TTarifas, {}, true},
        {TAlbEnvio, {"FECHA"}, false, true},
        {TAlbRecepcion, {"FECHA"}, false, true},
        {TAlbProv, {"FECHA"}, false, true},
        {TProveedores, {"F_ALTA", "F_BAJA"}},
        {TReparacionesMovimientos, {"FECHA"}},
        {TLineasPresupuesto, {}, true},
        {TLinPedClientes, {}, true},
        {TLogins, {}, true},
        {TLineasReparacion, {}, true},
        {TAlmacenes, {"FECHA_RECUENTO"}},
        {TFacturas, {"FECHA"}, false, true, dsFacturas},
        {TPresupuestos, {"FECHA", "VALIDEZ"}, false, true, dsPresupuestos},
        {TPedidos, {"FECHA", "FECHA_ENTREGA"}, false, true},
        {TAlbVentas, {"FECHA"}, false, true, dsTAlbVentas},
        {TAlbaranes, {"FECHA"}, false, true},
    };
    for (const Apertura& a : aperturas) {
        a.dataset->addHandler(E::AfterOpen, [this, a](db::Dataset& ds) {
            for (const QString& campo : a.fechas) ds.fieldByName(campo).setEditMask(utils::GetMascaraFecha());
            if (a.idOpcional)
                if (db::Field* id = ds.findField("ID")) id->setRequired(false);
            if (a.alUltimo) ds.last();
            if (a.direcciones) {
                // The customer's shipping addresses of the document now open.
                if (LKClientesDirecciones->isActive()) LKClientesDirecciones->close();
                LKClientesDirecciones->setMaster(a.direcciones, "NOMBRE;CODIGO_ENVIO", "NOMBRE;CODIGO");
                LKClientesDirecciones->open();
            }
        });
    }
    TProveedores->addHandler(E::AfterOpen, [](db::Dataset& ds) {
        if (db::Field* r = ds.findField("RIESGO")) r->setRequired(false);
    });
    // The remittance accounts' window shows the remittances' dates masked.
    auto fechasRemesas = [this](db::Dataset&) {
        if (!TRemesas->isActive()) return;
        for (const char* campo : {"F_ENTRADA", "F_ABONO"})
            TRemesas->fieldByName(campo).setEditMask(utils::GetMascaraFecha());
    };
    TRemesas->addHandler(E::AfterOpen, fechasRemesas);
    TCuentasRemesas->addHandler(E::AfterOpen, fechasRemesas);
}
