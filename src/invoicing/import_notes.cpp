/*
 * Lets the user bring a customer's uninvoiced delivery notes into an existing invoice.
 * ImportaAlbaranes builds the dialog for one run, and ImportarAlbaranVentasAFactura fills the list
 * and shows it modally. Marked notes are imported one by one into the invoice number kept in
 * factura_, and the invoice's totals and due dates are recalculated once, when the dialog closes.
 */
#include "invoicing/import_notes.h"

#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "invoicing/batch_invoicing.h"
#include "platform/db/data_source.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/marked_rows.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace invoicing {

TFImportarALbaranesAFactura::TFImportarALbaranesAFactura(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), q_(std::make_unique<db::QueryDataset>(&dm.DatabaseMAESTROS)) {
    setObjectName("FImportarALbaranesAFactura");
    setWindowTitle(QStringLiteral("Importación de  Albaranes de Clientes a Factura"));
    q_->setName("Q");
    q_->setReadOnly(true);
    // COALESCE makes a note whose FACTURADA is null count as not yet invoiced; a plain comparison
    // with FALSE would leave it out.
    q_->setSql(
        "SELECT ALBARAN, FECHA, SERIE_FACTURA, NOMBRE, BASE_IMPONIBLE, LIQUIDO FROM CABECERAS_ALBARANES "
        "WHERE COALESCE(FACTURADA, FALSE) = FALSE AND NOMBRE = :NOMBRE ORDER BY ALBARAN");
    origen_ = new db::DataSource(q_.get(), this);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(new QLabel("Albaranes pendientes de facturar del cliente:", this));
    lbCliente_ = new QLabel(this);
    lbCliente_->setObjectName("lbCliente");
    capa->addWidget(lbCliente_);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGridAlbaranes");
    grid_->setDatasetModel(new ui::DatasetModel(origen_, grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setPostOnExit(false);
    // Marks are kept by note number, the value ImportaMarcados hands to ImportaAlbaran.
    marcas_ = new ui::MarkedRows(grid_, "ALBARAN");
    capa->addWidget(grid_, 1);
    auto* botones = new QHBoxLayout;
    auto* importar = new QPushButton("Importar Seleccionados", this);
    importar->setObjectName("btnImportar");
    connect(importar, &QPushButton::clicked, this, [this] { ui::guard([this] { ImportaMarcados(); }); });
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar importación"), this);
    cancelar->setObjectName("btnCancelar");
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botones->addWidget(importar);
    botones->addWidget(cancelar);
    botones->addStretch(1);
    capa->addLayout(botones);
    resize(640, 420);
}

TFImportarALbaranesAFactura::~TFImportarALbaranesAFactura() {
    if (q_->isActive()) q_->close();
}

// The invoice number must be set before exec, since the import button uses it while the dialog
// runs. The columns are taken from the query once it is open, and the dialog's result is returned.
int TFImportarALbaranesAFactura::ImportarAlbaranVentasAFactura(int Factura, const QString& Serie,
                                                               const QString& Nombre) {
    factura_ = Factura;
    serie_ = Serie;
    lbCliente_->setText(Nombre);
    q_->setParam("NOMBRE", Nombre);
    q_->open();
    grid_->datasetModel()->setColumns(q_->fieldNames());
    grid_->applyColumnWidths();
    return exec();
}

void TFImportarALbaranesAFactura::ImportaMarcados() {
    if (marcas_->isEmpty()) return;
    // Works from a list taken before the loop, so the marks themselves are cleared only after all
    // the notes have gone through.
    const QList<db::Value> marcadas = marcas_->marks();
    for (const db::Value& a : marcadas) ImportaAlbaran(dm_, int(a.asInt()), factura_);
    marcas_->clear();
    // Reruns the query so that notes now flagged as invoiced drop out of the list.
    q_->refresh();
}

// Runs for the cancel button too, because notes may already have been imported by then. It
// recalculates the current record of TFacturas, not a record looked up by factura_, so the caller
// must have that table on the target invoice. The returns inside the guard leave only the lambda:
// the query and dialog are closed in any case.
void TFImportarALbaranesAFactura::done(int r) {
    // The invoice's totals and due dates with what came in.
    ui::guard([this] {
        db::Dataset& F = *dm_.TFacturas;
        if (!F.isActive() || F.isEmpty()) return;
        dm_.Ventas().CalculosFacturayVencimientos(F, *dm_.TFacCliVen);
        // Posts only if the record is in edit state after the calculation.
        if (F.isEditing()) F.post();
    });
    if (q_->isActive()) q_->close();
    QDialog::done(r);
}

// The dialog lives on the stack, which works because the call blocks until the dialog is closed.
int ImportaAlbaranes(TDM& dm, QWidget* propietario, int factura, const QString& serie, const QString& nombre) {
    TFImportarALbaranesAFactura v(dm, propietario);
    return v.ImportarAlbaranVentasAFactura(factura, serie, nombre);
}

}  // namespace invoicing
