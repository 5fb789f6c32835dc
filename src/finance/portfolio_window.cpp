/*
 * Runs the bill portfolio: a grid of bills (TEfectos) beside the current remittance (TRemesas),
 * plus the small dialogs for colours, returns and dates. Nearly every control ends in
 * AplicaFiltro, which turns the widgets' state into a condition and reads the bills again. The
 * "Crear Remesa" button is the remittance mode itself: ModoRemesa follows its state, and
 * DobleClick uses it to choose between remitting a bill and swapping paid and pending. Questions
 * to the user go through the Pide... functions, whose false means cancelled. done() closes both
 * datasets and restores the bills' filter and index.
 */
#include "finance/portfolio_window.h"

#include "core/registry/openers.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "finance/bank_accounts_window.h"
#include "finance/bank_file.h"
#include "finance/numbers.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_range_calendar.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace finance {

namespace {

const char* const kAyudaCartera = "GestiondeEfectos.html";

// Without a stored colour the result is an invalid QColor, which ColoreaEstados takes as no
// background.
QColor colorEstado(db::Connection& c, const char* tipo) {
    const db::Value v = db::Query::scalar(c, "SELECT COLOR FROM TIPOS_ESTADOS_EFECTOS WHERE TIPO = :T", {{"T", tipo}});
    return v.isNull() ? QColor() : ColorWindows(v.asInt());
}

// Auto-default is turned off because in a QDialog Enter in a filter or remittance field would
// otherwise press one of these buttons, among them the ones that delete.
QPushButton* nuevoBoton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

// OK, "Cancelar" and "A&yuda" of the small dialogs.
QDialogButtonBox* botonesDialogo(QDialog* d, const char* ayuda) {
    auto* botones = new QDialogButtonBox(d);
    botones->addButton("OK", QDialogButtonBox::AcceptRole);
    botones->addButton("Cancelar", QDialogButtonBox::RejectRole);
    QPushButton* b = botones->addButton("A&yuda", QDialogButtonBox::HelpRole);
    QObject::connect(botones, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(b, &QPushButton::clicked, d, [ayuda] { TFHelp::MuestraTema(ayuda); });
    return botones;
}

// The customer box: its list is read again each time it drops down.
class CajaClientes : public QComboBox {
public:
    CajaClientes(db::Connection& c, QWidget* padre) : QComboBox(padre), conexion_(c) {}
    // If the query fails, guard ends the reading and the list drops down with the names it had.
    void showPopup() override {
        ui::guard([this] {
            // The names of the bills that hold the text typed, none chosen.
            const QString texto = currentText();
            db::Query q(conexion_,
                        "SELECT DISTINCT NOMBRE FROM EFECTOS WHERE NOMBRE IS NOT NULL AND UPPER(NOMBRE) CONTAINING "
                        "UPPER(:T) ORDER BY NOMBRE");
            q.setParam("T", texto.trimmed());
            q.execute();
            QStringList nombres;
            while (q.next()) nombres << q.value(0).asString();
            // Refilling a combo box changes its index and text. Signals are blocked meanwhile so
            // that nobody takes this for a choice by the user, and the typed text is put back
            // because clear() and the index reset wipe it.
            const QSignalBlocker b(this);
            clear();
            addItems(nombres);
            setCurrentIndex(-1);
            setEditText(texto);
        });
        QComboBox::showPopup();
    }

private:
    db::Connection& conexion_;
};

// The order buttons' indexes, as field lists of EFECTOS.
const char* const kOrdenes[] = {"SERIE_FACTURA;FACTURA;NEFECTO;ID", "VENCIMIENTO;ID", "NOMBRE;ID", "REMESA;ID"};

}  // namespace

// The lowest byte is red, then green, then blue, the reverse of the usual RRGGBB: 0xFF8040 gives
// red 64, green 128, blue 255. Higher bits are dropped.
QColor ColorWindows(qint64 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// The inverse of ColorWindows: pure red is 255 and pure blue 16711680. The alpha of the colour is
// not stored.
qint64 ValorWindows(const QColor& c) { return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16); }

// ---- TFTiposEstadoEfectos ---------------------------------------------------------

namespace {
// The navigator gets just the four moving buttons, so it offers no way to add or remove a state.
cards::DefinicionTabla definicionEstados() {
    using B = ui::DbNavigator;
    return {"TTiposEstadosEfectos",
            "FTiposEstadoEfectos",
            "Colores Estados",
            {"TIPO", "ESTADO"},
            {},
            {B::First, B::Prior, B::Next, B::Last},
            kAyudaCartera};
}
}  // namespace

TFTiposEstadoEfectos::TFTiposEstadoEfectos(TDM& dm, QWidget* parent)
    : cards::VentanaTabla(dm, definicionEstados(), parent) {
    // Cells are not typed into; the colour changes through CambiaColor.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->datasetModel()->setRowColors([this](int fila) {
        ui::RowColors c;
        const int i = ds_->fieldByName("COLOR").index();
        // The view may ask about a row the dataset no longer has, so the index is checked first. A
        // null colour leaves the row with its default background.
        const db::Value v = fila < ds_->rowCount() ? ds_->valueAt(fila, i) : db::Value();
        if (!v.isNull()) c.background = ColorWindows(v.asInt());
        return c;
    });
    // Kept as a replaceable function, so that CambiaColor does not depend on the system dialog. On
    // false the colour passed in is unchanged.
    PideColor = [this](QColor& color) {
        const QColor elegido = QColorDialog::getColor(color, this);
        if (!elegido.isValid()) return false;
        color = elegido;
        return true;
    };
    auto* b = new QPushButton("Color", this);
    b->setObjectName("btnColor");
    b->setDefault(true);
    connect(b, &QPushButton::clicked, this, [this] { CambiaColor(); });
    if (auto* capa = qobject_cast<QVBoxLayout*>(layout())) capa->addWidget(b, 0, Qt::AlignRight);
}

// The edit starts after the colour has been chosen, so cancelling leaves no record in edit. A
// state without a colour opens the dialog on white.
void TFTiposEstadoEfectos::CambiaColor() {
    ui::guard([this] {
        if (!ds_->isActive() || ds_->isEmpty()) return;
        QColor c =
            ds_->fieldByName("COLOR").isNull() ? QColor(Qt::white) : ColorWindows(ds_->fieldByName("COLOR").asInt());
        if (!PideColor(c)) return;
        ds_->edit();
        ds_->fieldByName("COLOR").setAsInt(ValorWindows(c));
        ds_->post();
    });
}

// ---- TFDevolucion -------------------------------------------------------------

TFDevolucion::TFDevolucion(QWidget* parent) : QDialog(parent) {
    setObjectName("FDevolucion");
    setWindowTitle(QStringLiteral("Devolución Efecto"));
    fecha = new QCalendarWidget(this);
    fecha->setSelectedDate(QDate::currentDate());
    gastos = new QLineEdit(this);
    gastos->setObjectName("eGastos");
    QDialogButtonBox* botones = botonesDialogo(this, "VentanaDevolucionEfecto.html");
    auto* capa = new QFormLayout(this);
    capa->addRow(QStringLiteral("Fecha Devolución"), fecha);
    capa->addRow(QStringLiteral("Gastos Devolución"), gastos);
    capa->addRow(botones);
}

// F1 is taken here; other keys go on to QDialog, which needs them for Enter and Escape.
void TFDevolucion::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        TFHelp::MuestraTema("VentanaDevolucionEfecto.html");
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- TFFecha ----------------------------------------------------------------------

TFFecha::TFFecha(QWidget* parent) : QDialog(parent) {
    setObjectName("FFecha");
    setWindowTitle("Introduzca Fecha");
    calendario = new ui::DateRangeCalendar(this);
    calendario->setRange(QDate::currentDate(), QDate::currentDate());
    QDialogButtonBox* botones = botonesDialogo(this, "gestion_efectos.html");
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(calendario);
    capa->addWidget(botones);
}

QDate TFFecha::desde() const { return calendario->startDate(); }
QDate TFFecha::hasta() const { return calendario->endDate(); }

// ---- TFCartera ----------------------------------------------------------------------

TFCartera::TFCartera(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCartera");
    setWindowTitle("Cartera de Efectos");
    db::DataSource* dsEfectos = dm.Origen("TEfectos");
    db::DataSource* dsRemesas = dm.Origen("TRemesas");

    // The dialogs as the user meets them.
    PideDevolucion = [this](QDate& fecha, QString& gastos) {
        TFDevolucion d(this);
        if (d.exec() != QDialog::Accepted) return false;
        fecha = d.fecha->selectedDate();
        gastos = d.gastos->text();
        return true;
    };
    PideFechas = [this](QDate& desde, QDate& hasta) {
        TFFecha d(this);
        if (d.exec() != QDialog::Accepted) return false;
        desde = d.desde();
        hasta = d.hasta();
        return true;
    };
    PideCuenta = [this](QString& cuenta) {
        TVLoc v(this);
        // Any result but 1 counts as no choice, and cuenta then keeps the value it came with.
        if (v.Localiza2("MAESTROS", "CUENTAS_REMESAS", {}, cuenta) != 1) return false;
        cuenta = v.Clave->text();
        return true;
    };
    PideFichero = [this](QString& fichero) {
        // The file dialog returns an empty name when it is cancelled.
        fichero = QFileDialog::getSaveFileName(this);
        return !fichero.isEmpty();
    };

    // Filter.
    auto* filtro = new QGroupBox("Filtar Efectos", this);
    auto* lf = new QGridLayout(filtro);
    cliente_ = new CajaClientes(dm_.DatabaseMAESTROS, filtro);
    cliente_->setObjectName("cbCliente");
    cliente_->setEditable(true);
    // Without NoInsert, pressing Enter would add the typed fragment to the list as if it were a
    // customer.
    cliente_->setInsertPolicy(QComboBox::NoInsert);
    lf->addWidget(new QLabel("Cliente", filtro), 0, 0);
    lf->addWidget(cliente_, 0, 1, 1, 4);
    const char* nombresEstado[] = {"Pagadas", "Pendientes", "Devueltas", "Regeneradas"};
    // The position is the meaning: filtro() reads boxes 0 to 3 as paid, pending, returned and
    // re-presented, and ColoreaEstados paints box i with the colour of state i + 1.
    for (int i = 0; i < 4; ++i) {
        estados_[i] = new QCheckBox(nombresEstado[i], filtro);
        estados_[i]->setChecked(true);
        lf->addWidget(estados_[i], 1, i + 1);
        connect(estados_[i], &QCheckBox::toggled, this, [this] { AplicaFiltro(); });
    }
    auto* remesadas = new QGroupBox(" Remesadas ", filtro);
    auto* lr = new QHBoxLayout(remesadas);
    auto* grupoRemesadas = new QButtonGroup(this);
    const char* nombresRemesadas[] = {"Si", "No", "Todas", "Selección"};
    for (int i = 0; i < 4; ++i) {
        // The buttons follow the order of the enum Remesadas, because filtro() casts the index to
        // it. Reordering one means reordering the other.
        remesadas_[i] = new QRadioButton(QString::fromUtf8(nombresRemesadas[i]), remesadas);
        grupoRemesadas->addButton(remesadas_[i], i);
        lr->addWidget(remesadas_[i]);
    }
    remesadas_[int(Remesadas::Todas)]->setChecked(true);
    // A change of choice toggles two buttons, one off and one on; reacting to the one going on
    // filters once. Unlike idClicked, this signal also fires when Exporta checks a button from
    // code.
    connect(grupoRemesadas, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) AplicaFiltro();
    });
    lf->addWidget(remesadas, 2, 0, 1, 5);
    // The names offered are those of the bills that contain the typed text.
    connect(cliente_, &QComboBox::textActivated, this, [this] { AplicaFiltro(); });
    connect(cliente_->lineEdit(), &QLineEdit::editingFinished, this, [this] { AplicaFiltro(); });

    // Order.
    auto* orden = new QGroupBox(QStringLiteral("Ordenación Efectos"), this);
    auto* lo = new QVBoxLayout(orden);
    auto* grupoOrden = new QButtonGroup(this);
    const char* nombresOrden[] = {"Número de Factura", "Vencimiento", "Nombre Cliente", "Número de Remesa"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(nombresOrden[i]), orden);
        b->setObjectName(QString("rbOrden%1").arg(i));
        // The id is the index into kOrdenes, which ordena() uses unchecked, so the two lists must
        // keep the same length and order.
        grupoOrden->addButton(b, i);
        lo->addWidget(b);
        if (i == 0) b->setChecked(true);
    }
    connect(grupoOrden, &QButtonGroup::idClicked, this, [this](int i) { ordena(i); });

    // Bills.
    efectos_ = new ui::DataGrid(this);
    efectos_->setObjectName("DBGrid1");
    auto* modelo = new ui::DatasetModel(dsEfectos, this);
    modelo->setColumns({"SERIE_FACTURA", "FACTURA", "NEFECTO", "F_FACTURA", "NOMBRE", "LIQUIDO", "VENCIMIENTO",
                        "REMESA", "ESTADO", "FECHA_DEVOLUCION", "GASTOS_DEVOLUCION", "OBSERVACIONES"});
    const std::pair<const char*, const char*> titulos[] = {{"SERIE_FACTURA", "NS"},
                                                           {"NEFECTO", "#"},
                                                           {"F_FACTURA", "F.FACTURA"},
                                                           {"ESTADO", "E"},
                                                           {"FECHA_DEVOLUCION", "F.DEVOLUCION"},
                                                           {"GASTOS_DEVOLUCION", "GASTOS DEVOLUCION"}};
    for (const auto& [campo, titulo] : titulos) modelo->setColumnTitle(campo, titulo);
    modelo->setRowColors([this](int fila) {
        ui::RowColors c;
        db::Dataset& e = *dm_.TEfectos;
        // LKColor holds the colour of the bill's state. As in the state window, the row is checked
        // against rowCount before its value is read.
        const int i = e.fieldByName("LKColor").index();
        const db::Value v = fila < e.rowCount() ? e.valueAt(fila, i) : db::Value();
        if (!v.isNull()) c.background = ColorWindows(v.asInt());
        return c;
    });
    efectos_->setDatasetModel(modelo);
    // The order is chosen with the radio buttons, which a click on a title would contradict.
    efectos_->setSortOnTitleClick(false);
    // Typing edits a cell; a double click works on the bill.
    efectos_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(efectos_, &QAbstractItemView::doubleClicked, this, [this] { DobleClick(); });

    navegador_ = new ui::DbNavigator(this);
    navegador_->setDataSource(dsRemesas);
    navegador_->followFocus(this, dsRemesas);

    // Bill options.
    auto* opciones = new QGroupBox("Opciones de Efectos", this);
    auto* lop = new QVBoxLayout(opciones);
    auto* crear = nuevoBoton(opciones, "btnCrearEfecto", "Crear Efecto");
    auto* eliminar = nuevoBoton(opciones, "btnEliminarEfecto", "Eliminar Efecto");
    auto* devolucion = nuevoBoton(opciones, "btnDevolucion", QStringLiteral("Devolución Efecto"));
    auto* presentar = nuevoBoton(opciones, "btnPresentar", "Presentar Nuevo Efecto");
    aplicar_ = nuevoBoton(opciones, "btnAplicarFiltro", "Aplicar Filtro");
    aplicar_->setCheckable(true);
    auto* imprimirEfecto = nuevoBoton(opciones, "btnImprimirEfecto", "Imprimir Efecto");
    // Printing belongs to another window that registers itself; without it the button stays
    // disabled.
    imprimirEfecto->setEnabled(bool(registry::entradas().TFSelEfectos.ImprimeEfecto));
    for (QPushButton* b : {crear, eliminar, devolucion, presentar, aplicar_, imprimirEfecto}) lop->addWidget(b);
    // The new bill stays in edit for the user to fill in; AplicaFiltro and ImprimeEfecto post it
    // if it is still open when they run.
    connect(crear, &QPushButton::clicked, this, [this] { ui::guard([this] { dm_.TEfectos->append(); }); });
    connect(eliminar, &QPushButton::clicked, this, [this] { EliminaEfecto(); });
    connect(devolucion, &QPushButton::clicked, this, [this] { Devolucion(); });
    connect(presentar, &QPushButton::clicked, this, [this] { PresentaNuevo(); });
    connect(imprimirEfecto, &QPushButton::clicked, this, [this] { ImprimeEfecto(); });
    // This button and "Crear Remesa" exclude each other, though both may be off. Unchecking the
    // other one runs ModoRemesa(false), which settles the remittance being typed before the filter
    // is applied here.
    connect(aplicar_, &QPushButton::toggled, this, [this](bool on) {
        if (on && crearRemesa_->isChecked()) crearRemesa_->setChecked(false);
        AplicaFiltro();
    });

    // Remittance options.
    auto* opcionesRemesa = new QGroupBox("Opciones de Remesa", this);
    auto* lor = new QVBoxLayout(opcionesRemesa);
    crearRemesa_ = nuevoBoton(opcionesRemesa, "btnCrearRemesa", "Crear Remesa");
    crearRemesa_->setCheckable(true);
    auto* porFechas = nuevoBoton(opcionesRemesa, "btnRemesarFechas", "Remesar Efectos por Fechas");
    auto* exportar = nuevoBoton(opcionesRemesa, "btnExportar", QStringLiteral("Exportar a Soporte Magnético"));
    auto* imprimirRemesa = nuevoBoton(opcionesRemesa, "btnImprimirRemesa", "Imprimir Remesa");
    auto* eliminarRemesa = nuevoBoton(opcionesRemesa, "btnEliminarRemesa", "Eliminar Remesa");
    for (QPushButton* b : {crearRemesa_, porFechas, exportar, imprimirRemesa, eliminarRemesa}) lor->addWidget(b);
    // The buttons that ModoRemesa enables and disables together. Printing joins them if a printer
    // is registered; otherwise it is left out and remains disabled in either mode.
    botonesRemesa_ = {porFechas, exportar, eliminarRemesa};
    imprimirRemesa->setEnabled(false);
    if (registry::entradas().TFSelEfectos.ImprimeRemesa) botonesRemesa_ << imprimirRemesa;
    for (QAbstractButton* b : botonesRemesa_) b->setEnabled(false);
    connect(crearRemesa_, &QPushButton::toggled, this, [this](bool on) {
        if (on && aplicar_->isChecked()) aplicar_->setChecked(false);
        ModoRemesa(on);
    });
    connect(porFechas, &QPushButton::clicked, this, [this] { RemesaPorFechas(); });
    connect(exportar, &QPushButton::clicked, this, [this] { Exporta(); });
    connect(eliminarRemesa, &QPushButton::clicked, this, [this] { EliminaRemesa(); });
    connect(imprimirRemesa, &QPushButton::clicked, this, [this] { ImprimeRemesa(); });

    // General options.
    auto* generales = new QGroupBox("Opciones Generales", this);
    auto* lg = new QVBoxLayout(generales);
    auto* purga = nuevoBoton(generales, "btnEliminarEfectos", "Eliminar Efectos");
    auto* cuentas = nuevoBoton(generales, "btnCuentas", "Mantener Cuentas Descuento");
    auto* ayuda = nuevoBoton(generales, "btnAyuda", "Ayuda");
    auto* salir = nuevoBoton(generales, "btnSalir", "Salir");
    auto* colores = nuevoBoton(generales, "btnColores", "Colores");
    for (QPushButton* b : {colores, purga, cuentas, ayuda, salir}) lg->addWidget(b);
    connect(colores, &QPushButton::clicked, this, [this] {
        {
            // The inner block destroys the colour window before the colours are read again below.
            TFTiposEstadoEfectos v(dm_, this);
            v.exec();
        }
        ColoreaEstados();
        AplicaFiltro();
    });
    connect(purga, &QPushButton::clicked, this, [this] { EliminaPagados(); });
    connect(cuentas, &QPushButton::clicked, this, [this] {
        TFCuentasRemesas v(dm_, this);
        v.exec();
    });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kAyudaCartera); }); });
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);

    // The current remittance.
    auto* remesa = new QGroupBox(QStringLiteral("Creación Nueva Remesa "), this);
    auto* lre = new QGridLayout(remesa);
    const std::pair<const char*, const char*> camposRemesa[] = {{"REMESA", "Remesa"},
                                                                {"F_ENTRADA", "Fecha"},
                                                                {"F_ABONO", "Fecha Abono"},
                                                                {"CUENTA_BANCO", "Cta."},
                                                                {"T_REMESA", "Importe Remesa"},
                                                                {"GASTOS_REMESA", "Gastos Remesa"},
                                                                {"GASTOS_DEVOLUCION", "Gastos Devolución"},
                                                                {"T_GASTOS", "Total gastos"}};
    int n = 0;
    for (const auto& [columna, etiqueta] : camposRemesa) {
        auto* e = new ui::DbEdit(remesa);
        e->setObjectName(QString("DBEditRemesa") + columna);
        e->bind(dsRemesas, columna);
        camposRemesa_ << e;
        // Four fields to a row pair, each label above its editor: field 5 has its label in row 2,
        // column 1, and its editor in row 3.
        lre->addWidget(new QLabel(QString::fromUtf8(etiqueta), remesa), n / 4 * 2, n % 4);
        lre->addWidget(e, n / 4 * 2 + 1, n % 4);
        ++n;
    }
    auto* botonCuenta = nuevoBoton(remesa, "btnCuenta", "...");
    botonCuenta->setEnabled(false);
    botonesRemesa_ << botonCuenta;
    lre->addWidget(botonCuenta, 1, 4);
    connect(botonCuenta, &QPushButton::clicked, this, [this] { EligeCuenta(); });
    // Another remittance shown re-filters its selection.
    connect(campoRemesa("REMESA"), &QLineEdit::textChanged, this, [this] {
        // Moving to another remittance changes this text too, not just typing. With the other
        // choices the current remittance plays no part in the filter, so nothing is read.
        if (remesadas_[int(Remesadas::Seleccion)]->isChecked()) AplicaFiltro();
    });

    auto* lateral = new QVBoxLayout;
    lateral->addWidget(orden);
    lateral->addWidget(opciones);
    lateral->addWidget(opcionesRemesa);
    lateral->addWidget(generales);
    lateral->addStretch(1);
    auto* centro = new QVBoxLayout;
    centro->addWidget(filtro);
    auto* nav = new QGroupBox(QStringLiteral("Navegación"), this);
    auto* ln = new QHBoxLayout(nav);
    ln->addWidget(navegador_);
    centro->addWidget(nav);
    centro->addWidget(efectos_, 1);
    centro->addWidget(remesa);
    auto* capa = new QHBoxLayout(this);
    capa->addLayout(centro, 1);
    capa->addLayout(lateral);

    auto* teclas = new ui::DataWindowKeys(this, navegador_);
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaCartera); });
    new ui::PositionSaver(this, "FCartera");
    resize(1200, 720);

    ui::guard([this] {
        // The order matters: the state table is open before the bills that take their colours from
        // it, and TRemesas before AplicaFiltro, because filtro() reads the current remittance from
        // it. Column widths are applied once the bills are open.
        ColoreaEstados();
        if (!dm_.lkTiposEstadosEfectos->isActive()) dm_.lkTiposEstadosEfectos->open();
        if (!dm_.TRemesas->isActive()) dm_.TRemesas->open();
        AplicaFiltro();
        efectos_->applyColumnWidths();
    });
}

// For a window destroyed before done() completed. Pending edits are dropped, not posted, as nobody
// is there to answer for them, and no exception may leave the destructor.
TFCartera::~TFCartera() {
    if (cerrada_) return;
    try {
        for (db::Dataset* d : {dm_.TEfectos, dm_.TRemesas})
            if (d->isActive()) {
                if (d->isEditing()) d->cancel();
                d->close();
            }
    } catch (...) {
    }
}

QPushButton* TFCartera::boton(const QString& nombre) const { return findChild<QPushButton*>(nombre); }

ui::DbEdit* TFCartera::campoRemesa(const QString& columna) const {
    return findChild<ui::DbEdit*>("DBEditRemesa" + columna);
}

void TFCartera::ColoreaEstados() {
    ui::guard([this] {
        const char* tipos[] = {"1", "2", "3", "4"};
        for (int i = 0; i < 4; ++i) {
            const QColor c = colorEstado(dm_.DatabaseMAESTROS, tipos[i]);
            // A state without a colour gets an empty style sheet, which also removes a colour set
            // earlier.
            estados_[i]->setStyleSheet(c.isValid() ? QString("background-color: %1").arg(c.name()) : QString());
        }
        // The bills' colours come from the state table as it is now.
        if (dm_.lkTiposEstadosEfectos->isActive()) dm_.lkTiposEstadosEfectos->refresh();
    });
}

bool TFCartera::enModoRemesa() const { return crearRemesa_->isChecked(); }

FiltroCartera TFCartera::filtro() const {
    FiltroCartera f;
    f.cliente = cliente_->currentText();
    f.pagadas = estados_[0]->isChecked();
    f.pendientes = estados_[1]->isChecked();
    f.devueltas = estados_[2]->isChecked();
    f.regeneradas = estados_[3]->isChecked();
    for (int i = 0; i < 4; ++i)
        if (remesadas_[i]->isChecked()) f.remesadas = Remesadas(i);
    const db::Dataset& r = *dm_.TRemesas;
    // A remittance being typed into an empty table counts as current too, hence the isEditing
    // test. With none, f.remesa stays empty.
    if (r.isActive() && (!r.isEmpty() || r.isEditing())) f.remesa = r.fieldByName("REMESA").asString();
    return f;
}

// Posting or refreshing can change the remittance fields or buttons whose signals lead back here;
// filtrando_ makes such a nested call return at once. guard absorbs a failure, so the flag is
// lowered in that case as well.
void TFCartera::AplicaFiltro() {
    if (filtrando_) return;
    filtrando_ = true;
    ui::guard([this] {
        // The filter and the index exist in TableDataset and not in Dataset, so TEfectos has to be
        // one; the cast does not check it.
        auto& e = static_cast<db::TableDataset&>(*dm_.TEfectos);
        // A bill still in edit is saved before the rows are replaced. If the post is refused, the
        // old filter stays in force and the edit remains open.
        if (e.isEditing()) e.post();
        const db::Condition c = CondicionEfectos(filtro());
        e.setFilter(c.sql, c.params);
        if (e.isActive()) e.refresh();
        else e.open();
    });
    filtrando_ = false;
}

void TFCartera::ordena(int i) {
    ui::guard([&] { static_cast<db::TableDataset&>(*dm_.TEfectos).setIndexName(kOrdenes[i]); });
}

// Opens the window on one customer's bills and, given a series, on the first bill of that invoice.
// A blank series filters without moving to a bill. The window is shown even when the preparation
// fails.
int TFCartera::MuestraEfectosCliente(const QString& cliente, const QString& serie, int numero) {
    ui::guard([&] {
        {
            const QSignalBlocker b(cliente_);
            cliente_->setEditText(cliente);
        }
        aplicar_->setChecked(true);
        ordena(0);
        // Checking the button filters through its signal, but an already checked button sends
        // none, so the filter is applied explicitly too.
        AplicaFiltro();
        if (!serie.trimmed().isEmpty())
            dm_.TEfectos->locate("SERIE_FACTURA;FACTURA;NEFECTO",
                                 {db::Value(serie.trimmed()), db::Value(numero), db::Value(1)});
    });
    return exec();
}

// Called by the button's toggled signal, so change the button, not this, to switch modes;
// otherwise enModoRemesa() and the enabled buttons would disagree.
void TFCartera::ModoRemesa(bool on) {
    ui::guard([&] {
        db::Dataset& r = *dm_.TRemesas;
        const QString fondo = on ? "background-color: yellow" : "";
        for (QWidget* w : camposRemesa_) w->setStyleSheet(fondo);
        for (QAbstractButton* b : botonesRemesa_) b->setEnabled(on);
        if (on) {
            dm_.Ventas().SumaRemesa();
        } else if (r.isEditing()) {
            // On leaving the mode, a remittance that never got a code is dropped and one with a
            // code is saved.
            if (r.fieldByName("REMESA").asString().trimmed().isEmpty()) r.cancel();
            else r.post();
        }
        AplicaFiltro();
        // AplicaFiltro may have posted a bill that was still in edit, so the totals are taken
        // again.
        if (on) dm_.Ventas().SumaRemesa();
    });
}

void TFCartera::DobleClick() {
    ui::guard([this] {
        const db::Dataset& r = *dm_.TRemesas;
        const QString remesa =
            r.isActive() && (!r.isEmpty() || r.isEditing()) ? r.fieldByName("REMESA").asString() : QString();
        // Checked before CambiaEfecto, which would otherwise write a blank remittance into the
        // bill and might mark it paid. Outside the mode the remittance is not used and may be
        // missing.
        if (enModoRemesa() && remesa.trimmed().isEmpty()) {
            ui::Messages::warning("No hay ninguna remesa seleccionada.");
            return;
        }
        CambiaEfecto(dm_, enModoRemesa(), remesa);
        // The bill may no longer fit the filter and then leaves the grid. If CambiaEfecto throws,
        // because another user changed the bill, this reading is skipped.
        AplicaFiltro();
    });
}

void TFCartera::Devolucion() {
    ui::guard([this] {
        if (!dm_.TEfectos->isActive() || dm_.TEfectos->isEmpty()) return;
        QDate fecha;
        QString gastos;
        if (!PideDevolucion(fecha, gastos)) return;
        // Blank charges count as 0. Other text must be an amount, such as "12,5" with a decimal
        // comma; ExigeImporte throws before the bill is touched if it is not.
        DevuelveEfecto(dm_, fecha, gastos.trimmed().isEmpty() ? 0 : ExigeImporte(gastos));
    });
}

void TFCartera::PresentaNuevo() {
    ui::guard([this] {
        if (!dm_.TEfectos->isActive() || dm_.TEfectos->isEmpty()) return;
        QDate desde, hasta;
        if (!PideFechas(desde, hasta)) return;
        // The start of the chosen range becomes the due date of the new bill; the end is ignored.
        RepresentaEfecto(dm_, desde);
        AplicaFiltro();
    });
}

void TFCartera::EligeCuenta() {
    if (!enModoRemesa()) return;
    ui::guard([this] {
        db::Dataset& r = *dm_.TRemesas;
        // The remittance goes into edit before the question, so it stays in edit if the user
        // cancels. Leaving the mode later posts or cancels it.
        if (!r.isEditing()) r.edit();
        QString cuenta = r["CUENTA_BANCO"].asString();
        if (!PideCuenta(cuenta)) return;
        r["CUENTA_BANCO"].setAsString(cuenta);
        // A remittance that already has a code keeps it, even when the account changes; just the
        // account is replaced.
        if (!r["REMESA"].asString().trimmed().isEmpty()) return;
        // The counter advances in its own transaction, so the number is used up even if this
        // remittance is cancelled afterwards.
        const QString codigo = NuevoCodigoRemesa(dm_.DatabaseMAESTROS, cuenta);
        // No such account: the remittance keeps the account typed but gets neither code nor entry
        // date.
        if (codigo.isEmpty()) return;
        r["REMESA"].setAsString(codigo);
        r["F_ENTRADA"].setAsDate(QDate::currentDate());
    });
}

void TFCartera::RemesaPorFechas() {
    ui::guard([this] {
        db::Dataset& r = *dm_.TRemesas;
        // The remittance is stored before bills are assigned to its code. Posting also comes
        // before the empty test, so that a first remittance still being typed is counted.
        if (r.isEditing()) r.post();
        if (!r.isActive() || r.isEmpty()) {
            ui::Messages::warning("No hay ninguna remesa seleccionada.");
            return;
        }
        QDate desde, hasta;
        if (!PideFechas(desde, hasta)) return;
        dm_.Ventas().RemesaPorFechas(r["REMESA"].asString(), desde, hasta);
        AplicaFiltro();
    });
}

// Saves the remittance, brings its totals up to date and filters the grid to its bills, so the
// screen shows what is exported. The data are read and the lines built before a file name is asked
// for: an error in them stops the export without touching a file.
void TFCartera::Exporta() {
    ui::guard([this] {
        db::Dataset& r = *dm_.TRemesas;
        if (r.isEditing()) r.post();
        if (!r.isActive() || r.isEmpty()) return;
        dm_.Ventas().SumaRemesa();
        remesadas_[int(Remesadas::Seleccion)]->setChecked(true);
        // Needed when "Selección" was already checked, because the button then sends no signal.
        AplicaFiltro();
        const DatosRemesa d = LeeRemesa(dm_, r["REMESA"].asString());
        const QStringList lineas = LineasCuaderno19(d);
        QString fichero;
        if (!PideFichero(fichero)) return;
        EscribeFichero(fichero, lineas);
    });
}

void TFCartera::ImprimeEfecto() {
    ui::guard([this] {
        db::Dataset& e = *dm_.TEfectos;
        // Saves the bill first, so that what is printed can include the values just typed.
        if (e.isEditing()) e.post();
        if (!e.isActive() || e.isEmpty() || !registry::entradas().TFSelEfectos.ImprimeEfecto) return;
        const QString serie = e["SERIE_FACTURA"].asString();
        const int factura = int(e["FACTURA"].asInt()), efecto = int(e["NEFECTO"].asInt());
        registry::entradas().TFSelEfectos.ImprimeEfecto(this, serie, factura, efecto, serie, factura, efecto);
    });
}

void TFCartera::ImprimeRemesa() {
    ui::guard([this] {
        db::Dataset& r = *dm_.TRemesas;
        if (r.isEditing()) r.post();
        if (!r.isActive() || r.isEmpty()) {
            ui::Messages::warning("No hay ninguna remesa seleccionada.");
            return;
        }
        if (!registry::entradas().TFSelEfectos.ImprimeRemesa) return;
        // The printed totals are the remittance's own columns: bring them up to date first.
        dm_.Ventas().SumaRemesa();
        const QString remesa = r["REMESA"].asString();
        registry::entradas().TFSelEfectos.ImprimeRemesa(this, remesa, remesa);
    });
}

void TFCartera::EliminaRemesa() {
    ui::guard([this] {
        db::Dataset& r = *dm_.TRemesas;
        if (!r.isActive() || r.isEmpty()) return;
        if (!ui::Messages::askYes("¿ Desea eliminar esta remesa ?")) return;
        r.deleteRecord();
        // Another remittance, or none, is current now, and filtro() depends on it.
        AplicaFiltro();
    });
}

void TFCartera::EliminaEfecto() {
    ui::guard([this] {
        db::Dataset& e = *dm_.TEfectos;
        if (!e.isActive() || e.isEmpty()) return;
        if (!ui::Messages::askYes("¿ Desea eliminar esta efecto ?")) return;
        e.deleteRecord();
    });
}

// Removes paid bills due before the start of the chosen range; the end is ignored. They are
// counted first, so the question can give the number and a count of 0 ends with a message instead.
void TFCartera::EliminaPagados() {
    ui::guard([this] {
        QDate desde, hasta;
        if (!PideFechas(desde, hasta)) return;
        const int n = dm_.Ventas().EfectosPagadosAntes(desde);
        if (n == 0) {
            ui::Messages::information("No hay efectos pagados con vencimiento anterior a esa fecha.");
            return;
        }
        if (!ui::Messages::askYes(QStringLiteral("¿Desea eliminar los %1 efectos pagados con vencimiento anterior "
                                                 "al %2?")
                                      .arg(n)
                                      .arg(desde.toString("dd/MM/yyyy"))))
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors stack up and stay until restored, so the wait cursor is taken back on
        // the failing path too before the error goes on to guard.
        try {
            dm_.Ventas().BorraEfectosPagados(desde);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        AplicaFiltro();
    });
}

// The order matters. Clearing the focus finishes the field being typed, then leaving the
// remittance mode posts or cancels the remittance and filters, which posts a bill in edit; closing
// the datasets comes after both. If closing fails, the window stays open.
void TFCartera::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (enModoRemesa()) crearRemesa_->setChecked(false);
    if (!ui::guard([this] {
            for (db::Dataset* d : {dm_.TEfectos, dm_.TRemesas})
                if (d->isActive()) d->close();
            // The bills as the module declares them, for whoever opens them next.
            auto& e = static_cast<db::TableDataset&>(*dm_.TEfectos);
            // TEfectos is shared through the data module, so this window's filter and order must
            // not outlive it.
            e.setFilter({});
            e.setIndexName("IDX_EFECTOS_SER_FAC_EFE");
        }))
        return;
    // Set once the datasets are closed, so the destructor does not cancel or close what another
    // window may have opened since.
    cerrada_ = true;
    QDialog::done(r);
}

}  // namespace finance
