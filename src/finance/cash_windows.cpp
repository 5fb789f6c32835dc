/*
 * Three windows over the data module's cash datasets: the entry of one movement, the view of
 * balances and movements, and the log of TAperturasCajon. The first two share TCaja, so the view
 * closes its datasets before it runs the entry dialog and opens them again afterwards. The entry
 * dialog has its row prepared by EntradaCaja and must end with LiberaCaja, which liberada_ keeps
 * from running twice. Windows normally finish in done; the destructors of the first two cover the
 * case where it did not complete.
 */
#include "finance/cash_windows.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/cash.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/transaction.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace finance {

namespace {

const char* const kAyudaCaja = "VentanadeEntradaCaja.html";
const char* const kAyudaConsulta = "MovimientosCajas.html";
const char* const kAyudaAperturas = "VentanadeLocalizaciondeArticulos.html";

struct CampoCaja {
    const char* columna;
    const char* etiqueta;
};

// The order here is the order of the rows in the dialog. The column also forms the object name of
// its edit, which edit("ENTREGADO") depends on.
const CampoCaja kCamposCaja[] = {
    {"CAJA", "Caja"},           {"IMPORTE", "Importe"},   {"ENTREGADO", "Entregado"}, {"calCambio", "Cambio"},
    {"SERIE_FACTURA", "Serie"}, {"CONCEPTO", "Concepto"}, {"DOCUMENTO", "Documento"}, {"FORMA_PAGO", "Forma de Pago"},
};

// A transaction the connection left open is ended before the window reads.
void confirmaAbierta(TDM& dm) {
    // Commits and does not roll back, so work pending on the connection is kept.
    db::Transaction& t = dm.DatabaseMAESTROS.defaultTransaction();
    if (t.isActive()) t.commit();
}

}  // namespace

// ---- TFCaja -------------------------------------------------------------------

TFCaja::TFCaja(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCaja");
    setWindowTitle("Caja");
    db::DataSource* origen = dm.Origen("TCaja");
    auto* rejilla = new QGridLayout(this);
    int fila = 0;
    for (const CampoCaja& c : kCamposCaja) {
        auto* e = new ui::DbEdit(this);
        e->setObjectName(QString("DBEdit") + c.columna);
        e->bind(origen, c.columna);
        if (QString(c.columna) == "calCambio") e->setFixedReadOnly(true);
        rejilla->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), this), fila, 0);
        rejilla->addWidget(e, fila++, 1);
    }
    new ui::PositionSaver(this, "FCaja");
    resize(420, 300);
}

TFCaja::~TFCaja() {
    if (!liberada_) {
        // An exception leaving a destructor would end the program, so a failed release is
        // swallowed here.
        try {
            dm_.Caja().LiberaCaja();
        } catch (...) {
        }
    }
}

ui::DbEdit* TFCaja::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }

// Prepares the row and then runs the dialog modally. The result is a ui::Result as an int: Ok once
// confirma has posted the row, Cancel from abandona or when the preparation fails.
int TFCaja::Entrada(const QString& ASerie, int ADocumento, double AImporte, const QString& AConcepto,
                    const QString& AFormaPago) {
    if (!ui::guard([&] { dm_.Caja().EntradaCaja(ASerie, ADocumento, AImporte, AConcepto, AFormaPago); })) {
        // The dialog is never shown in this case, but done still runs so that LiberaCaja is
        // called.
        done(int(ui::Result::Cancel));
        return int(ui::Result::Cancel);
    }
    if (ui::DbEdit* e = edit("ENTREGADO")) e->setFocus();
    return exec();
}

void TFCaja::keyPressEvent(QKeyEvent* e) {
    // Combinations with Ctrl go to the base class first, so Ctrl+Enter does not post the movement.
    if (e->modifiers() & Qt::ControlModifier) return QDialog::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: confirma(); return;
    // Handled here and not by QDialog, so that the row being edited is cancelled before the dialog
    // closes.
    case Qt::Key_Escape: abandona(); return;
    case Qt::Key_F1: TFHelp::MuestraTema(kAyudaCaja); return;
    default: QDialog::keyPressEvent(e);
    }
}

void TFCaja::confirma() {
    // What is typed into an edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    db::Dataset& caja = *dm_.TCaja;
    if (!ui::guard([&] {
            if (caja.isEditing()) caja.post();
        })) {
        // A movement that cannot be posted keeps the dialog open, with the focus back on the
        // amount handed over.
        if (ui::DbEdit* e = edit("ENTREGADO")) e->setFocus();
        return;
    }
    done(int(ui::Result::Ok));
}

void TFCaja::abandona() {
    db::Dataset& caja = *dm_.TCaja;
    ui::guard([&] {
        if (caja.isEditing()) {
            // The empty handler stands in for the one on BeforeCancel until the end of this block,
            // so the row is cancelled without a question.
            db::HandlerHook sinPregunta(caja, db::DatasetEvent::BeforeCancel, {});
            caja.cancel();
        }
    });
    done(int(ui::Result::Cancel));
}

// Accepting, rejecting and the window's close button all end here, so the release does not depend
// on which way the user leaves.
void TFCaja::done(int r) {
    if (!liberada_) {
        ui::guard([this] {
            db::Dataset& caja = *dm_.TCaja;
            // The box last used becomes the user's.
            if (caja.isActive() && !caja.isEmpty() && !caja.isEditing()) {
                const QString box = caja["CAJA"].asString();
                // The parameters are saved only when the box has really changed, and a blank box
                // never replaces the user's.
                if (!box.isEmpty() && box != ParametrosUsuario.Caja) {
                    ParametrosUsuario.Caja = box;
                    ParametrosUsuario.Guarda(dm_.DatabaseMAESTROS);
                }
            }
        });
        // Has a guard of its own, so an error while saving the user's box does not prevent the
        // release.
        ui::guard([this] { dm_.Caja().LiberaCaja(); });
        // Set even if the release failed, so the destructor does not try it again.
        liberada_ = true;
    }
    QDialog::done(r);
}

// ---- TFConsultaCajas --------------------------------------------------------

TFConsultaCajas::TFConsultaCajas(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FConsultaCajas");
    setWindowTitle("Consulta Movimientos Cajas");
    saldos_ = new ui::DataGrid(this);
    saldos_->setObjectName("DBGrid1");
    auto* ms = new ui::DatasetModel(dm.Origen("QCaja"), this);
    ms->setColumns({"CAJA", "SALDO"});
    saldos_->setDatasetModel(ms);
    // The balances can only be looked at, not edited in the grid.
    saldos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    movimientos_ = new ui::DataGrid(this);
    movimientos_->setObjectName("DBGrid2");
    auto* mm = new ui::DatasetModel(dm.Origen("TCaja"), this);
    mm->setColumns({"CAJA", "FECHA", "SERIE_FACTURA", "DOCUMENTO", "CONCEPTO", "IMPORTE"});
    mm->setColumnTitle("SERIE_FACTURA", "SERIE");
    movimientos_->setDatasetModel(mm);

    auto* borrar = new QPushButton("Borrar Movimientos Cajas", this);
    borrar->setObjectName("btnBorrar");
    auto* ayuda = new QPushButton("Indice de la Ayuda", this);
    ayuda->setObjectName("btnAyuda");
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    // Otherwise QDialog could take Enter in a grid as a click on one of these buttons.
    for (QPushButton* b : {borrar, ayuda, salir}) b->setAutoDefault(false);
    connect(borrar, &QPushButton::clicked, this, [this] { BorraMovimientos(); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kAyudaConsulta); }); });
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);

    auto* botones = new QHBoxLayout;
    botones->addWidget(new QLabel("Introduzca los saldos iniciales con F8", this));
    botones->addStretch(1);
    for (QPushButton* b : {borrar, ayuda, salir}) botones->addWidget(b);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(saldos_, 1);
    capa->addWidget(movimientos_, 2);
    capa->addLayout(botones);

    // The window's keys act on the movements, not on the balances.
    auto* teclas = new ui::DataWindowKeys(this, [this] { return dm_.TCaja; });
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaConsulta); });
    teclas->addKey(QKeyCombination(Qt::Key_F8), [this] { SaldoInicial(); });
    new ui::PositionSaver(this, "FConsultaCajas");
    resize(720, 520);
    // Both steps share one guard: if the commit fails the datasets are not opened, but the window
    // is still built.
    ui::guard([this] {
        confirmaAbierta(dm_);
        abre();
    });
}

TFConsultaCajas::~TFConsultaCajas() {
    if (!cerrada_) {
        try {
            cierra();
        } catch (...) {
        }
    }
}

// Each dataset is tested on its own, so this can be called whether both, one or neither is open.
// The column widths are applied after opening.
void TFConsultaCajas::abre() {
    if (!dm_.QCaja->isActive()) dm_.QCaja->open();
    if (!dm_.TCaja->isActive()) dm_.TCaja->open();
    saldos_->applyColumnWidths();
    movimientos_->applyColumnWidths();
}

void TFConsultaCajas::cierra() {
    if (dm_.TCaja->isActive()) dm_.TCaja->close();
    if (dm_.QCaja->isActive()) dm_.QCaja->close();
}

void TFConsultaCajas::SaldoInicial() {
    ui::guard([this] {
        // The entry dialog works on the same TCaja, so the view lets go of it first.
        cierra();
        const auto& entrada = registry::entradas().TFCaja.Entrada;
        // An opener registered for the entry window takes precedence; without one the dialog is
        // created here. Both get the same data: no series, document 0, amount 0 and "Saldo
        // inicial" as the concept.
        if (entrada) {
            entrada(this, QString(), 0, 0, "Saldo inicial", QString());
        } else {
            TFCaja v(dm_, this);
            v.Entrada(QString(), 0, 0, "Saldo inicial", QString());
        }
        abre();
        dm_.QCaja->refresh();
    });
}

void TFConsultaCajas::BorraMovimientos() {
    ui::guard([this] {
        // The count serves twice: zero ends here without a question, and any other number is shown
        // in the question.
        const int n = dm_.Caja().NumeroMovimientosCajas();
        if (n == 0) {
            ui::Messages::information("No hay movimientos de cajas.");
            return;
        }
        if (!ui::Messages::askYes(QStringLiteral("¿Desea eliminar todos los movimientos de cajas?\n"
                                                 "Se eliminarán %1 movimientos.")
                                      .arg(n)))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            dm_.QCaja->close();
            dm_.Caja().BorraMovimientosCajas();
        } catch (...) {
            // The cursor is restored and the datasets reopened before the error goes on to the
            // guard, so the window is usable again after the failure. Qt stacks override cursors,
            // so each path restores exactly once.
            QApplication::restoreOverrideCursor();
            abre();
            throw;
        }
        QApplication::restoreOverrideCursor();
        abre();
    });
}

void TFConsultaCajas::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    // A failed close keeps the window open and cerrada_ false, so the destructor would still try
    // to close the datasets.
    if (!ui::guard([this] { cierra(); })) return;
    cerrada_ = true;
    QDialog::done(r);
}

// ---- TFAperturasCajon ---------------------------------------------------------

namespace {
cards::DefinicionTabla definicionAperturas() {
    using B = ui::DbNavigator;
    // The list of buttons has none for deleting, in keeping with the handler set in the
    // constructor below; inserting and editing remain.
    return {"TAperturasCajon",
            "FAperturasCajon",
            "Aperturas Cajon",
            {"FECHA_HORA", "USUARIO", "MOTIVO"},
            {},
            {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Edit, B::Post, B::Cancel, B::Refresh},
            kAyudaAperturas};
}
}  // namespace

TFAperturasCajon::TFAperturasCajon(TDM& dm, QWidget* parent) : cards::VentanaTabla(dm, definicionAperturas(), parent) {
    // The log is kept whole: nothing deletes its rows while it is shown.
    sinBorrar_ = db::ScopedHandler(*ds_, db::DatasetEvent::BeforeDelete, [](db::Dataset&) {
        QApplication::beep();
        ui::Messages::warning("Borrado de registro no permitido");
        // The exception is what stops the deletion; the beep and the warning alone would let it go
        // on.
        throw db::Abort();
    });
    // An empty question, so the user is not asked to confirm a deletion that the handler then
    // refuses.
    teclas_->setDeleteQuestion({});
}

void TFAperturasCajon::done(int r) {
    cards::VentanaTabla::done(r);
    // The handler comes off only once the base has really closed. If the base keeps the window
    // open, deletions stay blocked.
    if (cerrada_) sinBorrar_ = {};
}

}  // namespace finance
