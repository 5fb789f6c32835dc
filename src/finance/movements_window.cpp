/*
 * Shows the movements picked by a selection record, in one of three views, with their balance
 * below. Header fields write to TWMovimientos; leaving one, or choosing a view, has the data
 * module fill TMovimientos again, and CalculaSaldo then rewrites the label. Muestra and
 * MuestraSinAlta prepare the data before running the dialog, and the first showEvent dates the
 * selection and reads the view once more. Closing goes through done(), which settles a pending
 * edit and releases the movements before the dialog ends; the destructor releases them if done()
 * did not get that far.
 */
#include "finance/movements_window.h"

#include "core/utils/regional.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/cash.h"
#include "datamodule/dm.h"
#include "finance/numbers.h"
#include "platform/db/data_source.h"
#include "platform/db/transaction.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace finance {

namespace {

const char* const kAyudaMovimientos = "MovimientosEconomicos.html";

// What abierta() returns. The constructor sets it, and done() and the destructor clear it, each
// only while it still points to their own window, so an older window that goes away does not hide
// a newer one.
TFMantenimientoMovimientos* gAbierta = nullptr;

// A negative amount in red, unless its cell has the focus.
class ImporteNegativo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class fills the option first, since it may set the text colour itself and would
    // overwrite the red.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        const bool foco = o->state & QStyle::State_HasFocus;
        // The sign is read from the displayed text, so the column must show amounts in a form
        // LeeImporte accepts: with a decimal comma "-3,50" gives -3.5 and turns red. Text that is
        // no number counts as 0 and keeps the normal colour.
        if (!foco && LeeImporte(i.data(Qt::DisplayRole).toString()).value_or(0) < 0)
            o->palette.setColor(QPalette::Text, Qt::red);
    }
};

struct CampoSeleccion {
    const char* columna;
    const char* etiqueta;
};
// Left to right order of the header. The column is both the bound field and the end of the
// editor's object name ("DBEditCAJA"), which edit() searches for, so renaming one here changes
// what edit() finds.
const CampoSeleccion kSeleccion[] = {
    {"EMPRESA", "Cliente"}, {"DOCUMENTO", "Documento"}, {"CAJA", "Caja"}, {"FECHA", "Fecha"}, {"TIPO", "Tipo"}};

}  // namespace

TFMantenimientoMovimientos* TFMantenimientoMovimientos::abierta() { return gAbierta; }

TFMantenimientoMovimientos::TFMantenimientoMovimientos(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FMantenimientoMovimientos");
    setWindowTitle(QStringLiteral("Mantenimiento Movimientos Económicos"));
    db::DataSource* seleccion = dm.Origen("TWMovimientos");
    db::DataSource* movimientos = dm.Origen("TMovimientos");

    auto* cabecera = new QGridLayout;
    int columna = 0;
    for (const CampoSeleccion& c : kSeleccion) {
        auto* e = new ui::DbEdit(this);
        e->setObjectName(QString("DBEdit") + c.columna);
        e->bind(seleccion, c.columna);
        cabecera->addWidget(new QLabel(c.etiqueta, this), 0, columna);
        cabecera->addWidget(e, 1, columna++);
        // Leaving a field of the selection shows what it now selects.
        connect(e, &QLineEdit::editingFinished, this, [this] {
            ui::guard([this] {
                // A negative Vista() means that no view has been chosen yet; the document view, 1,
                // stands in for it.
                dm_.Caja().VistaMovimientos(dm_.Caja().Vista() < 0 ? 1 : dm_.Caja().Vista());
                CalculaSaldo();
            });
        });
    }
    auto* mostrar = new QGroupBox("Mostrar", this);
    auto* lm = new QHBoxLayout(mostrar);
    auto* grupo = new QButtonGroup(this);
    const char* nombres[] = {"Cliente", "Documento", "Caja"};
    for (int i = 0; i < 3; ++i) {
        vistas_[i] = new QRadioButton(nombres[i], mostrar);
        // The button ids are the view numbers that Mostrar takes. idClicked answers to the user's
        // clicks and not to setChecked, so Mostrar can check a button without calling itself
        // again.
        grupo->addButton(vistas_[i], i);
        lm->addWidget(vistas_[i]);
    }
    vistas_[1]->setChecked(true);
    connect(grupo, &QButtonGroup::idClicked, this, [this](int i) { Mostrar(i); });

    auto* cobro = new QPushButton("Cobro", this);
    cobro->setObjectName("btnCobro");
    auto* aCuenta = new QPushButton("A Cuenta", this);
    aCuenta->setObjectName("btnACuenta");
    auto* ayuda = new QPushButton("Ayuda", this);
    ayuda->setObjectName("btnAyuda");
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    // Buttons in a QDialog are auto-default, so without this Enter in a header field would press
    // one of them, perhaps booking a payment.
    for (QPushButton* b : {cobro, aCuenta, ayuda, salir}) b->setAutoDefault(false);
    connect(cobro, &QPushButton::clicked, this, [this] { Cobro(); });
    connect(aCuenta, &QPushButton::clicked, this, [this] { ACuenta(); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kAyudaMovimientos); }); });
    // accept() ends in done(), so this button also asks about unsaved changes.
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);

    navegador_ = new ui::DbNavigator(this);
    navegador_->setDataSource(movimientos);
    navegador_->setDeleteQuestion(QStringLiteral("¿Desea eliminar este movimiento?"));
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    auto* modelo = new ui::DatasetModel(movimientos, this);
    modelo->setColumns({"FECHA", "CAJA", "TIPO", "DOCUMENTO", "DESCRIPCION", "IMPORTE"});
    // Room for the amount beside a long description.
    modelo->column(modelo->columnOf("DESCRIPCION")).width = 300;
    grid_->setDatasetModel(modelo);
    grid_->applyColumnWidths();
    // The view does not take ownership of a delegate; having the grid as parent is what frees it.
    grid_->setItemDelegateForColumn(modelo->columnOf("IMPORTE"), new ImporteNegativo(grid_));
    connect(grid_, &ui::DataGrid::cellLeft, this, [this](int, int, const QString& campo) {
        if (campo == "IMPORTE") ui::guard([this] { CalculaSaldo(); });
    });
    saldo_ = new QLabel("Saldo: ", this);
    saldo_->setObjectName("lSaldo");

    auto* botones = new QHBoxLayout;
    botones->addWidget(mostrar);
    for (QPushButton* b : {cobro, aCuenta}) botones->addWidget(b);
    botones->addStretch(1);
    botones->addWidget(ayuda);
    botones->addWidget(salir);
    auto* pie = new QHBoxLayout;
    pie->addWidget(navegador_);
    pie->addStretch(1);
    pie->addWidget(saldo_);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(cabecera);
    capa->addLayout(botones);
    capa->addWidget(grid_, 1);
    capa->addLayout(pie);

    auto* teclas = new ui::DataWindowKeys(this, navegador_);
    teclas->setDeleteQuestion(QStringLiteral("¿Desea eliminar este movimiento?"));
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaMovimientos); });
    new ui::PositionSaver(this, "FMantenimientoMovimientos");
    resize(820, 520);
    // Set last, because whoever gets the window from abierta() may call CalculaSaldo, which needs
    // the label to exist.
    gAbierta = this;
}

// Covers a window destroyed without a completed done(). Nothing is asked here, and errors are
// swallowed because an exception must not leave a destructor.
TFMantenimientoMovimientos::~TFMantenimientoMovimientos() {
    if (gAbierta == this) gAbierta = nullptr;
    if (!cerrada_) {
        try {
            cierra();
        } catch (...) {
        }
    }
}

ui::DbEdit* TFMantenimientoMovimientos::edit(const QString& columna) const {
    return findChild<ui::DbEdit*>("DBEdit" + columna);
}

QRadioButton* TFMantenimientoMovimientos::vista(int orden) const {
    return orden >= 0 && orden < 3 ? vistas_[orden] : nullptr;
}

// Booking comes first so that the view read afterwards includes the movement. If booking fails,
// the result is Cancel and the window is not shown. Mostrar guards its own reading, so an error
// there still lets the window open.
int TFMantenimientoMovimientos::Muestra(const dm::ApunteDocumento& a, int Orden) {
    if (!ui::guard([&] {
            dm_.Caja().ApuntaMovimiento(a);
            Mostrar(Orden);
        }))
        return int(ui::Result::Cancel);
    return exec();
}

int TFMantenimientoMovimientos::MuestraSinAlta(const QString& Cliente) {
    if (!ui::guard([&] {
            dm_.Caja().SeleccionaCliente(Cliente);
            Mostrar(0);
        }))
        return int(ui::Result::Cancel);
    return exec();
}

// An order outside 0 to 2 falls back to the document view: 7 becomes 1, which also keeps the index
// into vistas_ valid.
void TFMantenimientoMovimientos::Mostrar(int Orden) {
    if (Orden < 0 || Orden > 2) Orden = 1;
    vistas_[Orden]->setChecked(true);
    ui::guard([&] {
        dm_.Caja().VistaMovimientos(Orden);
        CalculaSaldo();
    });
}

// The sum comes from the data module, not from the grid's rows. With a decimal comma, -12.5 shows
// as "Saldo: -12,50" in red; zero and above are black. Callers supply the guard, as this can
// throw.
void TFMantenimientoMovimientos::CalculaSaldo() {
    const double s = dm_.Caja().SaldoMovimientos();
    saldo_->setText("Saldo: " + FormateaSaldo(s));
    QPalette p = saldo_->palette();
    p.setColor(QPalette::WindowText, s < 0 ? Qt::red : Qt::black);
    saldo_->setPalette(p);
}

void TFMantenimientoMovimientos::Cobro() {
    ui::guard([this] {
        dm_.Caja().CobraMovimiento();
        CalculaSaldo();
    });
}

void TFMantenimientoMovimientos::ACuenta() {
    ui::guard([this] {
        db::Dataset& m = *dm_.TMovimientos;
        if (!m.isActive() || m.isEmpty()) return;
        // The box opens with the movement's full amount, to be cut down to what was paid.
        // Cancelling returns no text and books nothing.
        const std::optional<QString> texto =
            ui::Messages::input("Pagado a Cuenta", "Importe", FormateaImporte(m["IMPORTE"].asDouble()));
        if (!texto) return;
        // ExigeImporte throws on text that is no amount before PagoACuenta is reached, so a typing
        // error books nothing.
        dm_.Caja().PagoACuenta(ExigeImporte(*texto));
        CalculaSaldo();
    });
}

void TFMantenimientoMovimientos::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (preparada_) return;
    // A window can get several show events. The flag goes up before the work, so that a failed
    // preparation is not repeated at the next one.
    preparada_ = true;
    ui::guard([this] {
        db::Transaction& t = dm_.DatabaseMAESTROS.defaultTransaction();
        // Whatever is pending in an open transaction is committed, not rolled back, before the
        // selection and the movements are read.
        if (t.isActive()) t.commit();
        db::Dataset& w = *dm_.TWMovimientos;
        if (!w.isActive()) w.open();
        // The selection reuses the record it finds and adds one just when there is none. Its date
        // becomes today's whatever was stored.
        if (w.isEmpty()) w.append();
        else w.edit();
        w["FECHA"].setAsDate(QDate::currentDate());
        w.post();
        const int v = dm_.Caja().Vista();
        // Reads the movements again now that the date has changed. The view already chosen wins;
        // without one the checked button decides, and the constructor checked the document.
        Mostrar(v < 0 ? (vistas_[0]->isChecked() ? 0 : vistas_[2]->isChecked() ? 2 : 1) : v);
    });
}

void TFMantenimientoMovimientos::cierra() { dm_.Caja().LiberaMovimientos(); }

void TFMantenimientoMovimientos::done(int r) {
    // Losing the focus makes the active editor finish, so text still being typed counts in the
    // isEditing test below.
    if (QWidget* f = focusWidget()) f->clearFocus();
    db::Dataset& m = *dm_.TMovimientos;
    if (m.isActive() && m.isEditing()) {
        if (ui::Messages::askYes(QStringLiteral("¿ Guardar cambios ?"))) {
            // A refused post keeps the window open with the edit intact, so the user can correct
            // it.
            if (!ui::guard([&] { m.post(); })) return;
        } else {
            ui::guard([&] {
                // The user has just answered, so an empty BeforeCancel handler takes the place of
                // the usual one during this cancel.
                db::HandlerHook sinPregunta(m, db::DatasetEvent::BeforeCancel, {});
                m.cancel();
            });
        }
    }
    // The flag is set after a successful release; if the release fails the window stays open and
    // the destructor will try again.
    if (!ui::guard([this] { cierra(); })) return;
    cerrada_ = true;
    if (gAbierta == this) gAbierta = nullptr;
    QDialog::done(r);
}

}  // namespace finance
