/*
 * Builds the dialogs of the stock tools and connects their buttons to the work behind them. Four
 * of them hand EjecutaTrabajo a lambda that passes its Avance on to a job of stock_tools, and the
 * job runs on the data module's DatabaseMAESTROS connection. The FinTrabajo that comes back
 * decides, where a window looks at it, whether to close, show counts or tick the last stage. The
 * CSV import window instead calls the data module's stock line rules inside ui::guard, first to
 * load a file and then to apply it. All of them take their bottom row of buttons from one helper,
 * so help, F1 and closing work alike.
 */
#include "stock/stock_windows.h"

#include "common/parameters.h"
#include "core/utils/regional.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "stock/job_runner.h"
#include "stock/stock_tools.h"
#include "stock/window_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

namespace {

QPushButton* botonVentana(const QString& texto, const QString& nombre, QWidget* dueno) {
    auto* b = new QPushButton(texto, dueno);
    b->setObjectName(nombre);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a line
    // edit would then press one of them. Turning it off means a job starts only when its button is
    // really pressed.
    b->setAutoDefault(false);
    return b;
}

// F1 and the help button show `tema`; `cerrar` closes.
QHBoxLayout* botonesComunes(QDialog* v, const QString& tema, const QString& textoCerrar,
                            std::initializer_list<QPushButton*> propios) {
    auto* ayuda = botonVentana("Ayuda", "btnAyuda", v);
    auto* cerrar = botonVentana(textoCerrar, "btnCerrar", v);
    // The lambdas copy `tema`: they run long after this function has returned, when a captured
    // reference would dangle.
    QObject::connect(ayuda, &QPushButton::clicked, v, [tema] { MuestraAyuda(tema); });
    QObject::connect(cerrar, &QPushButton::clicked, v, &QDialog::reject);
    auto* teclas = new ui::KeyFilter(v, v);
    teclas->onKey(QKeyCombination(Qt::Key_F1), [tema] { MuestraAyuda(tema); });
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    for (QPushButton* b : propios) fila->addWidget(b);
    fila->addWidget(cerrar);
    fila->addWidget(ayuda);
    return fila;
}

}  // namespace

TFRecalculaStocks::TFRecalculaStocks(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FRecalculaStocks");
    setWindowTitle(QStringLiteral("Recálculo del Stock Total"));
    proceso_ = new QLabel(this);
    proceso_->setObjectName("lbProceso");
    ok_ = botonVentana("OK", "btnOK", this);
    connect(ok_, &QPushButton::clicked, this, [this] { Ejecuta(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("El stock total de cada artículo será la suma de sus almacenes."), this));
    v->addWidget(proceso_);
    v->addLayout(botonesComunes(this, "RecalcularStockTotal.html", "Cancelar", {ok_}));
}

// Closes the window with accept() only when the job reports Hecho. After any other end the window
// stays open, so the user can start the job again.
void TFRecalculaStocks::Ejecuta() {
    const FinTrabajo fin = EjecutaTrabajo(this, windowTitle(), proceso_,
                                          [this](const Avance& a) { RecalculaStockTotal(dm_.DatabaseMAESTROS, a); });
    if (fin == FinTrabajo::Hecho) accept();
}

TFInicializarStocks::TFInicializarStocks(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FInicializarStocks");
    setWindowTitle(QStringLiteral("Inicialización de Stocks"));
    principal_ = new QLabel("0", this);
    principal_->setObjectName("lbPrincipal");
    almacenes_ = new QLabel("0", this);
    almacenes_->setObjectName("lbAlmacenes");
    inicializar_ = botonVentana("Inicializar", "btnInicializar", this);
    connect(inicializar_, &QPushButton::clicked, this, [this] { Inicializa(); });
    auto* cifras = new QGridLayout;
    cifras->addWidget(new QLabel(QStringLiteral("Nº de Artículos en Principal actualizados:"), this), 0, 0);
    cifras->addWidget(principal_, 0, 1);
    cifras->addWidget(new QLabel(QStringLiteral("Nº de Artículos en Almacenes actualizados:"), this), 1, 0);
    cifras->addWidget(almacenes_, 1, 1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(
        new QLabel(QStringLiteral("¿ Realmente desea poner a cero todos los stocks del archivo de artículos ?"), this));
    v->addLayout(cifras);
    v->addLayout(botonesComunes(this, "InicializarStocks.html", "Salir", {inicializar_}));
}

// Needs a Yes before anything runs. The job's return value reaches `r` only if InicializaStocks
// returns normally, and the labels are written only after Hecho, so an interrupted run leaves the
// figures already on show. The job's updates have no WHERE, so rows already at 0 are counted too:
// 500 articles with 3 warehouse rows each give 500 and 1500.
void TFInicializarStocks::Inicializa() {
    if (!ui::Messages::askYes(QStringLiteral("Todos los stocks se pondrán a CERO. ¿Desea proceder con el proceso?")))
        return;
    StocksInicializados r;
    const FinTrabajo fin = EjecutaTrabajo(this, windowTitle(), nullptr,
                                          [&](const Avance& a) { r = InicializaStocks(dm_.DatabaseMAESTROS, a); });
    if (fin != FinTrabajo::Hecho) return;
    principal_->setText(QString::number(r.principal));
    almacenes_->setText(QString::number(r.almacenes));
}

TFRecalculoPendientes::TFRecalculoPendientes(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FRecalculoPendientes");
    setWindowTitle(QStringLiteral("Recálculo de Pendientes y Reservadas"));
    auto* v = new QVBoxLayout(this);
    for (const QString& e : EtapasPendientes()) {
        // The box text doubles as the key by which Recalcula() finds the stage, so it must stay
        // identical to the string the job announces.
        auto* c = new QCheckBox(e, this);
        // The size is read before the box is appended, so the names run from cbEtapa1 to cbEtapa8.
        c->setObjectName(QString("cbEtapa%1").arg(etapas_.size() + 1));
        // Disabled because the boxes only display progress; the user cannot pick stages with them.
        c->setEnabled(false);
        etapas_ << c;
        v->addWidget(c);
    }
    recalcular_ = botonVentana("Recalcular", "btnRecalcular", this);
    connect(recalcular_, &QPushButton::clicked, this, [this] { Recalcula(); });
    v->addLayout(botonesComunes(this, "RecalcularPendientes.html", "&Cerrar", {recalcular_}));
}

// Shows the job's progress on the boxes: blue while a stage is current, black and ticked once it
// is over. The job does its counting in one statement under the first stage and then announces the
// other seven in a row, so the first box stays blue for most of the run. A tick means the stage
// has passed, not that it is saved, since the commit comes after the last announcement.
void TFRecalculoPendientes::Recalcula() {
    for (QCheckBox* c : etapas_) {
        // Clears the ticks and colours of an earlier run in the same window.
        c->setChecked(false);
        c->setStyleSheet({});
    }
    QCheckBox* enCurso = nullptr;
    auto termina = [&] {
        if (!enCurso) return;
        enCurso->setStyleSheet("color: black");
        enCurso->setChecked(true);
        enCurso = nullptr;
    };
    const FinTrabajo fin = EjecutaTrabajo(
        this, windowTitle(), nullptr, [this](const Avance& a) { RecalculaPendientes(dm_.DatabaseMAESTROS, a); },
        [&](const QString& etapa) {
            // A new stage starting is the only sign that the one before has ended, so that one is
            // ticked first. This also resets enCurso, so a text that matches no box leaves nothing
            // marked as current.
            termina();
            for (QCheckBox* c : etapas_)
                if (c->text() == etapa) enCurso = c;
            if (enCurso) enCurso->setStyleSheet("color: blue");
        });
    // No further stage follows the last one to tick it, so it is done here. After a stop or an
    // error the current box stays blue and unticked, showing where the job ended.
    if (fin == FinTrabajo::Hecho) termina();
}

TFRecalculoInventario::TFRecalculoInventario(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FRecalculoInventario");
    setWindowTitle(QStringLiteral("Recálculo Inventario"));
    ultima_ = new QLabel(
        QStringLiteral("Ultima actualización: ") +
            (Parametros.UltimoInventario.isValid() ? Parametros.UltimoInventario.toString("dd/MM/yyyy") : QString()),
        this);
    ultima_->setObjectName("lbUltima");
    proceso_ = new QLabel(this);
    proceso_->setObjectName("lbProceso");
    recalcular_ = botonVentana("Recalcular", "btnRecalcular", this);
    connect(recalcular_, &QPushButton::clicked, this, [this] { Recalcula(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(ultima_);
    v->addWidget(proceso_);
    v->addLayout(botonesComunes(this, "RecalcularInventario.html", "Salir", {recalcular_}));
}

// The decimals are those of the regional currency format at the moment of the click, and they
// round the average cost: 100 spent on 3 units with 2 decimals gives 33.33. The job takes its year
// and month from `hoy`; a day in March fills positions 1 to 4 of the inventory row.
void TFRecalculoInventario::Recalcula() {
    const int decimales = utils::formatoRegional().decimalesMoneda;
    EjecutaTrabajo(this, windowTitle(), proceso_,
                   [&](const Avance& a) { RecalculaInventario(dm_.DatabaseMAESTROS, hoy, decimales, a); });
}

TFLecturaStocks::TFLecturaStocks(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FLecturaStocks");
    setWindowTitle("Lectura Stocks");
    fichero_ = new QLineEdit(this);
    fichero_->setObjectName("edFichero");
    auto* elegir = new QToolButton(this);
    elegir->setText("...");
    elegir->setObjectName("btnElegir");
    connect(elegir, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), fichero_->text(), "Archivos CSV (*.CSV *.csv)");
        // A cancelled file dialog returns an empty string, and the path already typed is kept.
        if (!f.isEmpty()) fichero_->setText(f);
    });
    auto* abrir = botonVentana("Abrir CSV", "btnAbrir", this);
    connect(abrir, &QPushButton::clicked, this, [this] { AbreCSV(); });
    auto* filaFichero = new QHBoxLayout;
    filaFichero->addWidget(fichero_, 1);
    filaFichero->addWidget(elegir);
    filaFichero->addWidget(abrir);
    auto* cajaFichero = new QGroupBox(QStringLiteral("Archivo CSV a Importar ( 'alm,codigo,stock' )"), this);
    cajaFichero->setLayout(filaFichero);

    borrarFamilia_ = new QCheckBox(QStringLiteral("Poner Stock de la familia a 0 en el almacén"), this);
    borrarFamilia_->setObjectName("cbBorrarFamilia");
    recalcularTotal_ = new QCheckBox("Recalcular Stock Total", this);
    recalcularTotal_->setObjectName("cbRecalcularTotal");
    auto* tipo = new QGroupBox(QStringLiteral(" Tipo de  Código "), this);
    barras_ = new QRadioButton("Barras", tipo);
    barras_->setObjectName("rbBarras");
    articulo_ = new QRadioButton("Articulo", tipo);
    articulo_->setObjectName("rbArticulo");
    // Both radio buttons share the parent `tipo`, which makes them exclusive. With one checked
    // from the start there is always a code type for Actualiza() to pass on.
    barras_->setChecked(true);
    auto* ft = new QHBoxLayout(tipo);
    ft->addWidget(barras_);
    ft->addWidget(articulo_);
    auto* opciones = new QHBoxLayout;
    opciones->addWidget(borrarFamilia_);
    opciones->addWidget(recalcularTotal_);
    opciones->addWidget(tipo);

    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(new ui::DatasetModel(dm.Origen("MemTable1"), grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* actualizar = botonVentana("Actualizar", "btnActualizar", this);
    connect(actualizar, &QPushButton::clicked, this, [this] { Actualiza(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(cajaFichero);
    v->addLayout(opciones);
    v->addWidget(grid_, 1);
    v->addLayout(botonesComunes(this, "LecturaStocks.html", "Salir", {actualizar}));
    resize(640, 480);
    // What a previous import read is not shown again.
    if (dm_.MemTable1->isActive()) dm_.MemTable1->close();
}

void TFLecturaStocks::AbreCSV() {
    ui::guard([this] { dm_.LineasStock().CargaFicheroStock(fichero_->text()); });
}

// Reads the options at the moment of the click, so they can still be changed after the file is
// loaded. The code type goes as 0 for Barras and 1 for Articulo.
void TFLecturaStocks::Actualiza() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui::guard([this] {
        dm_.LineasStock().ActualizaAlmacenCSV(borrarFamilia_->isChecked(), recalcularTotal_->isChecked(),
                                              barras_->isChecked() ? 0 : 1);
    });
    // Qt stacks override cursors, so each set needs exactly one restore. It stands after the
    // guarded call, not inside it, so that an error in the update does not skip it along with the
    // rest of the lambda.
    QApplication::restoreOverrideCursor();
}

}  // namespace stock
