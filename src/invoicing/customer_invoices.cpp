/*
 * Shows the invoices of the customer on the current repair order, coloured by paid state, together
 * with the customer's notes. Nothing is loaded in the constructor: each activation of the window
 * calls Lista, which takes the name from TReparaciones and reruns the query. The list is
 * read-only, so CambiaPago writes through the shared TFacturas table and then calls Lista again to
 * show the result.
 */
#include "invoicing/customer_invoices.h"

#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QVBoxLayout>

namespace invoicing {

namespace {

const char* const kAyudaFacCliente = "MostrarFacturasCliente.html";

// The paid column: a solid green cell for a paid invoice, red for an unpaid one.
class CeldaPagada : public QStyledItemDelegate {
public:
    // Keeps the dataset because the colour is read from it and not from the model's cell data.
    CeldaPagada(db::Dataset* facturas, QObject* parent) : QStyledItemDelegate(parent), facturas_(facturas) {}
    // Reads the value by row number, which leaves the dataset's current record alone while
    // painting. It relies on model rows and dataset rows having the same order. The cell is only
    // filled, so neither text nor selection is drawn.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const int campo = facturas_->fieldByName("PAGADA").index();
        const bool pagada = facturas_->valueAt(i.row(), campo).asBool();
        p->fillRect(o.rect, pagada ? QColor(Qt::green) : QColor(Qt::red));
    }

private:
    db::Dataset* facturas_;
};

}  // namespace

TDlgFacCliente::TDlgFacCliente(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), q_(std::make_unique<db::QueryDataset>(&dm.DatabaseMAESTROS)) {
    setObjectName("DlgFacCliente");
    setWindowTitle("Facturas del Cliente");
    q_->setName("QFac");
    q_->setReadOnly(true);
    q_->setSql(
        "SELECT SERIE_FACTURA, FACTURA, FECHA, LIQUIDO, PAGADA FROM CABECERAS_FACTURAS "
        "WHERE NOMBRE = :NOMBRE ORDER BY SERIE_FACTURA, FACTURA");
    origen_ = new db::DataSource(q_.get(), this);
    auto* capa = new QVBoxLayout(this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGridFacturas");
    auto* modelo = new ui::DatasetModel(origen_, grid_);
    grid_->setDatasetModel(modelo);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setPostOnExit(false);
    // The clicked index is not passed on: CambiaPago works on the query's current record.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { ui::guard([this] { CambiaPago(); }); });
    capa->addWidget(grid_, 2);
    auto* aviso = new QLabel(
        QStringLiteral("Efectúe un doble clic de ratón sobre una factura para cambiar su estado de pago."), this);
    aviso->setObjectName("lbAviso");
    capa->addWidget(aviso);
    notas_ = new QPlainTextEdit(this);
    notas_->setObjectName("mNotas");
    notas_->setReadOnly(true);
    capa->addWidget(notas_, 1);
    auto* botones = new QHBoxLayout;
    auto* cerrar = new QPushButton("&Cerrar", this);
    cerrar->setObjectName("btnCerrar");
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* ayuda = new QPushButton("A&yuda", this);
    ayuda->setObjectName("btnAyuda");
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kAyudaFacCliente); }); });
    botones->addStretch(1);
    botones->addWidget(cerrar);
    botones->addWidget(ayuda);
    capa->addLayout(botones);
    auto* teclas = new ui::DataWindowKeys(this, std::function<db::Dataset*()>([] { return nullptr; }));
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaFacCliente); });
    resize(520, 460);
}

TDlgFacCliente::~TDlgFacCliente() {
    if (q_->isActive()) q_->close();
}

// Reloading on activation lets a window left open follow a change of repair order or customer. The
// event still goes on to QDialog afterwards.
bool TDlgFacCliente::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ui::guard([this] { Lista(); });
    return QDialog::event(e);
}

void TDlgFacCliente::Lista() {
    db::Dataset* rep = dm_.TReparaciones;
    // An order being typed into an empty table counts too, which is why isEditing is accepted
    // beside a non-empty dataset. With no usable order the name stays empty.
    const QString nombre =
        rep && rep->isActive() && (!rep->isEmpty() || rep->isEditing()) ? (*rep)["NOMBRE"].asString() : QString();
    // The query is closed first so that the new name takes effect on opening; this also loses the
    // current row, which CambiaPago has to find again.
    if (q_->isActive()) q_->close();
    q_->setParam("NOMBRE", nombre);
    q_->open();
    ui::DatasetModel* m = grid_->datasetModel();
    m->setColumns({"SERIE_FACTURA", "FACTURA", "FECHA", "LIQUIDO", "PAGADA"});
    m->setColumnTitle("SERIE_FACTURA", "SERIE");
    const int columna = m->columnOf("PAGADA");
    if (columna >= 0) grid_->setItemDelegateForColumn(columna, new CeldaPagada(q_.get(), grid_));
    grid_->applyColumnWidths();
    // The notes are a help: failing to read them is not an error.
    QString texto;
    try {
        texto = db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT NOTAS FROM CLIENTES WHERE NOMBRE = :N", {{"N", nombre}})
                    .asString();
    } catch (const std::exception&) {
    }
    notas_->setPlainText(texto);
}

// Flips the paid state of the current invoice, and does nothing when the parameter forbids it or
// the list is empty. The new state is the opposite of the one listed: an invoice shown red is
// stored as paid.
void TDlgFacCliente::CambiaPago() {
    if (!Parametros.CambiarPagoFactura || !q_->isActive() || q_->isEmpty()) return;
    // The key and state are copied out before the write, because Lista closes the query and the
    // key is needed afterwards to return to the same invoice.
    const db::Value serie = (*q_)["SERIE_FACTURA"].value(), factura = (*q_)["FACTURA"].value();
    const bool pagada = (*q_)["PAGADA"].asBool();
    db::Dataset& F = *dm_.TFacturas;
    // Remembers whether TFacturas was already in use, so that it is closed at the end only if it
    // was opened here.
    const bool abierta = F.isActive();
    if (!abierta) F.open();
    // An invoice no longer found in the table is left alone, and the reload below then brings the
    // list up to date.
    if (F.findKey({serie, factura})) {
        F.edit();
        F["PAGADA"].setAsBool(!pagada);
        F.post();
    }
    if (!abierta) F.close();
    Lista();
    q_->locate("SERIE_FACTURA;FACTURA", {serie, factura});
}

// Closes the query however the dialog is left; the destructor repeats the test for a window
// destroyed without finishing.
void TDlgFacCliente::done(int r) {
    if (q_->isActive()) q_->close();
    QDialog::done(r);
}

}  // namespace invoicing
