/*
 * Shows the dialog that picks delivery notes and launches the invoicing run over them. construye()
 * gives the input widgets object names, and filtro() reads them back by those names into the
 * filter that Selecciona() turns into two statements, the list and its total. The list stays open
 * in its own read transaction while the user marks rows. Genera() copies the chosen rows out,
 * closes the list and hands the copies to FacturaAlbaranes(), whose outcome InformaResultado()
 * reports. cierraLista() is the one place that ends a selection, and it runs before a new one,
 * before invoicing and on leaving.
 */
#include "invoicing/batch_window.h"

#include "platform/base/dates.h"
#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/utils/identifiers.h"
#include "core/utils/regional.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "invoicing/invoice_rules.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/edit_mask.h"
#include "platform/ui/marked_rows.h"
#include "platform/ui/masked_line_edit.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/window_positions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace invoicing {

namespace {

const char* const kAyudaLote = "FacturaciondeAlbaranes.html";
// This is both the text shown in the customer box and the filter value for "any customer", so it
// must stay equal to the default of FiltroAlbaranes::cliente.
const QString kTodas = QStringLiteral("Todas");

// The customer box: its list read again, from what it holds, each time it drops down.
class ComboClientesLote : public QComboBox {
public:
    ComboClientesLote(TDM& dm, QWidget* parent) : QComboBox(parent), dm_(dm) {}
    // Whatever is typed acts as a search: typing "gar" lists "Todas" and the names containing GAR.
    // The text is read first because refilling the list and selecting index 0 leaves "Todas" in
    // the box.
    void showPopup() override {
        const QString texto = currentText().trimmed();
        QStringList l{kTodas};
        ui::guard([&] {
            db::Query q(dm_.DatabaseMAESTROS, texto.isEmpty() || texto == kTodas
                                                  ? "SELECT NOMBRE FROM CLIENTES"
                                                  : "SELECT NOMBRE FROM CLIENTES WHERE UPPER(NOMBRE) CONTAINING :T");
            // The condition must stay the same as the one that picks the statement, because :T
            // exists only in the filtered one.
            if (!texto.isEmpty() && texto != kTodas) q.setParam("T", texto.toUpper());
            q.execute();
            while (q.next()) l << q.value(0).asString();
            q.close();
        });
        clear();
        addItems(l);
        setCurrentIndex(0);
        QComboBox::showPopup();
    }

private:
    TDM& dm_;
};

// Parses with the same regional short format that construye() uses to write the dates. Text that
// is not a date gives an invalid QDate, so callers test isValid() before relying on it.
QDate fechaDe(const QLineEdit* e) {
    return base::dateFromString(e->text().trimmed(), utils::formatoRegional().formatoFechaCorta);
}

}  // namespace

// One hook shared by every window of this class, empty until someone assigns through the returned
// reference. Genera() calls it once the progress window has started and before the first note is
// processed.
std::function<void(ui::ProgressWindow&)>& TFFacturacion::alEmpezar() {
    static std::function<void(ui::ProgressWindow&)> f;
    return f;
}

// The dataset and its data source have to exist before construye(), which builds the grid's model
// on origen_. The position saver comes after the default size has been set, and belongs to the
// dialog as its child.
TFFacturacion::TFFacturacion(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FFacturacionAlbaranes");
    setWindowTitle("Facturacion Albaranes");
    lista_ = std::make_unique<db::QueryDataset>(&dm_.DatabaseMAESTROS);
    lista_->setName("QAlbaranes");
    lista_->setReadOnly(true);
    origen_ = new db::DataSource(lista_.get(), this);
    construye();
    new ui::PositionSaver(this, "FFacturacionAlbaranes");
}

TFFacturacion::~TFFacturacion() { cierraLista(); }

// Accepting and rejecting both pass through here, so the read transaction ends when the dialog
// closes, even if the object itself lives on.
void TFFacturacion::done(int r) {
    cierraLista();
    QDialog::done(r);
}

// Can be called in any state, since each step checks whether there is something to undo. The
// dataset is closed before the rollback because it reads through that transaction; the transaction
// is read-only, so rolling back discards no work.
void TFFacturacion::cierraLista() {
    if (marcas_) marcas_->clear();
    if (lista_ && lista_->isActive()) lista_->close();
    if (seleccion_ && seleccion_->isActive()) seleccion_->rollback();
    if (QPushButton* g = boton("btnGenerar")) g->setEnabled(false);
}

void TFFacturacion::construye() {
    auto* capa = new QVBoxLayout(this);
    auto* campos = new QGridLayout;
    // The object name is the key by which campo() finds the field later, so renaming one here
    // means renaming it in filtro() or Genera() too. A width of 0 leaves the field unlimited.
    auto linea = [this](const QString& nombre, const QString& texto, int ancho) {
        auto* e = new ui::MaskedLineEdit(this);
        e->setObjectName(nombre);
        e->setText(texto);
        if (ancho) e->setMaximumWidth(ancho);
        return e;
    };
    auto fecha = [&](const QString& nombre, const QDate& d) {
        QLineEdit* e = linea(nombre, {}, 110);
        e->setInputMask(ui::EditMask::parse(utils::GetMascaraFecha()).inputMask);
        e->setText(d.toString(utils::formatoRegional().formatoFechaCorta));
        return e;
    };
    auto marca = [this](const QString& nombre, const QString& texto, bool on) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(nombre);
        c->setChecked(on);
        return c;
    };
    // Initial field values come from a default filter, so the window and the struct cannot drift
    // apart: notes 0 to 999999, series "" to "zz".
    const FiltroAlbaranes defecto;
    // Current grid row; the last widget placed in each row advances it.
    int f = 0;
    campos->addWidget(new QLabel("Cliente", this), f, 0);
    cbCliente_ = new ComboClientesLote(dm_, this);
    cbCliente_->setObjectName("cbCliente");
    cbCliente_->setEditable(true);
    cbCliente_->addItem(kTodas);
    auto* h = new QHBoxLayout;
    h->addWidget(cbCliente_, 1);
    auto* buscar = new QToolButton(this);
    buscar->setObjectName("sbBuscarCliente");
    buscar->setText("...");
    buscar->setToolTip("Buscar Cliente");
    connect(buscar, &QToolButton::clicked, this, [this] {
        ui::guard([this] {
            TVLoc v(this);
            // "Todas" is not a customer name, so the lookup starts with an empty search instead.
            const QString t = cbCliente_->currentText() == kTodas ? QString() : cbCliente_->currentText();
            if (v.Localiza("MAESTROS", "CLIENTES", t) == 1) cbCliente_->setEditText(v.Clave->text());
        });
    });
    h->addWidget(buscar);
    campos->addLayout(h, f++, 1, 1, 3);

    campos->addWidget(new QLabel("Albaranes", this), f, 0);
    campos->addWidget(linea("ePrimerAlbaran", QString::number(defecto.primerAlbaran), 90), f, 1);
    campos->addWidget(new QLabel(QStringLiteral("Ultimo Albarán"), this), f, 2);
    campos->addWidget(linea("eUltimoAlbaran", QString::number(defecto.ultimoAlbaran), 90), f++, 3);
    campos->addWidget(new QLabel("Serie Facturas", this), f, 0);
    campos->addWidget(linea("ePrimeraSerie", defecto.primeraSerie, 50), f, 1);
    campos->addWidget(linea("eUltimaSerie", defecto.ultimaSerie, 50), f++, 3);

    QCheckBox* todasFechas = marca("cbTodasFechas", kTodas, true);
    QLineEdit* f1 = fecha("ePrimeraFecha", defecto.primeraFecha);
    QLineEdit* f2 = fecha("eUltimaFecha", defecto.ultimaFecha);
    campos->addWidget(todasFechas, f, 0);
    campos->addWidget(new QLabel("Primera Fecha", this), f, 1);
    campos->addWidget(f1, f, 2);
    campos->addWidget(new QLabel("Ultima Fecha", this), f, 3);
    campos->addWidget(f2, f++, 4);
    QCheckBox* todasCuentas = marca("cbTodasCuentas", kTodas, true);
    QLineEdit* c1 = linea("ePrimeraCuenta", defecto.primeraCuenta, 110);
    QLineEdit* c2 = linea("eUltimaCuenta", defecto.ultimaCuenta, 110);
    campos->addWidget(todasCuentas, f, 0);
    campos->addWidget(new QLabel(QStringLiteral("1ª Subcuenta"), this), f, 1);
    campos->addWidget(c1, f, 2);
    campos->addWidget(new QLabel("Ultima Scta.", this), f, 3);
    campos->addWidget(c2, f++, 4);
    // Disabled by hand to match the ticked boxes: toggled is connected after the boxes got their
    // state, so it does not fire for the initial one.
    for (QWidget* w : {f1, f2}) w->setEnabled(false);
    for (QWidget* w : {c1, c2}) w->setEnabled(false);
    connect(todasFechas, &QCheckBox::toggled, this, [f1, f2](bool on) {
        f1->setEnabled(!on);
        f2->setEnabled(!on);
    });
    connect(todasCuentas, &QCheckBox::toggled, this, [c1, c2](bool on) {
        c1->setEnabled(!on);
        c2->setEnabled(!on);
    });
    campos->addWidget(new QLabel("Fecha Facturas", this), f, 0);
    campos->addWidget(fecha("eFechaFacturas", QDate::currentDate()), f++, 1);

    auto* opciones = new QVBoxLayout;
    opciones->addWidget(marca("cbDatosReparacion", QStringLiteral("Mostrar Datos Reparación"), false));
    opciones->addWidget(marca("cbPagadas", "Generar Facturas Como Pagadas", Parametros.PagadaFactura));
    opciones->addWidget(marca("cbExcluirCero", "Excuir Albaranes de Importe 0", false));
    opciones->addWidget(marca("cbUnaPorAlbaran", QStringLiteral("Generar una Factura por Albarán"), false));
    auto* tipo = new QGroupBox(" Tipo Cliente ", this);
    auto* lt = new QVBoxLayout(tipo);
    cbTipoCliente_ = new QComboBox(tipo);
    cbTipoCliente_->setObjectName("cbTipoCliente");
    // The positions are the codes of FiltroAlbaranes::tipoCliente (0, 1, 2), because filtro()
    // stores the current index. Reordering the entries would change what is selected.
    cbTipoCliente_->addItems({"Todos", "Particular", "Distribuidor"});
    lt->addWidget(cbTipoCliente_);
    opciones->addWidget(tipo);
    auto* arriba = new QHBoxLayout;
    arriba->addLayout(campos, 1);
    arriba->addLayout(opciones);
    capa->addLayout(arriba);

    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGridAlbaranes");
    grid_->setDatasetModel(new ui::DatasetModel(origen_, grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Genera() passes the rows on in list order, and the statement already sorts them as the run
    // needs, so clicking a title must not rearrange them.
    grid_->setSortOnTitleClick(false);
    grid_->setPostOnExit(false);
    // Marks are kept as ALBARAN values, which is what SumaMarcados() looks up and Genera()
    // compares against.
    marcas_ = new ui::MarkedRows(grid_, "ALBARAN");
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
        ui::guard([this] {
            auto& m = registry::entradas().TFAlbaranesVentas.Muestra;
            if (m && lista_->isActive() && !lista_->isEmpty()) m(this, int((*lista_)["ALBARAN"].asInt()));
        });
    });
    capa->addWidget(grid_, 1);

    auto* totales = new QHBoxLayout;
    totales->addWidget(new QLabel("Importe Albaranes", this));
    lbImporte_ = new QLabel(this);
    lbImporte_->setObjectName("lbImporteAlbaranes");
    totales->addWidget(lbImporte_);
    totales->addWidget(new QLabel("Importe Seleccionados", this));
    lbMarcados_ = new QLabel(this);
    lbMarcados_->setObjectName("lbImporteSeleccionados");
    totales->addWidget(lbMarcados_);
    totales->addStretch(1);
    capa->addLayout(totales);

    auto* botones = new QHBoxLayout;
    // Inside construye() this local name hides the member boton(), which finds a button instead of
    // making one.
    auto boton = [&](const char* nombre, const char* texto, const char* pista, std::function<void()> accion) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nombre);
        b->setToolTip(QString::fromUtf8(pista));
        // Keeps Enter in a field from pressing one of these buttons, as a dialog would do with
        // auto-default ones.
        b->setAutoDefault(false);
        // The action is captured by value because it is called long after this function has
        // returned.
        connect(b, &QPushButton::clicked, this, [accion] { ui::guard(accion); });
        botones->addWidget(b);
        return b;
    };
    boton("btnSeleccionar", "&Seleccionar", "Seleccionar albaranes", [this] { Selecciona(); });
    // Stays disabled until Selecciona() finds at least one note; cierraLista() disables it again.
    boton("btnGenerar", "&Generar", "Generar facturas", [this] { InformaResultado(Genera()); })->setEnabled(false);
    boton("btnSumar", "S&uma Marcados", "Sumar seleccionados", [this] { SumaMarcados(); });
    boton("btnFacturas", "&Facturas", "Mostrar Facturas",
          [this] { registry::FabricaVentanas::Abre("TFFacturas", this); });
    boton("btnAyuda", "A&yuda", "Mostrar Ayuda", [] { TFHelp::MuestraTema(kAyudaLote); });
    boton("btnSalir", "&Salir", "Salir", [this] { accept(); });
    botones->addStretch(1);
    capa->addLayout(botones);

    auto* teclas = new ui::DataWindowKeys(this, std::function<db::Dataset*()>([] { return nullptr; }));
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaLote); });
    resize(1000, 640);
}

// Blank customer text counts as "Todas". Note numbers that do not parse become 0, so an emptied
// upper limit gives the range 0 to 0. Dates may come back invalid; Selecciona() checks them when
// the date range applies.
FiltroAlbaranes TFFacturacion::filtro() const {
    FiltroAlbaranes f;
    f.cliente = cbCliente_->currentText().trimmed().isEmpty() ? kTodas : cbCliente_->currentText().trimmed();
    f.primerAlbaran = campo("ePrimerAlbaran")->text().toInt();
    f.ultimoAlbaran = campo("eUltimoAlbaran")->text().toInt();
    f.primeraSerie = campo("ePrimeraSerie")->text();
    f.ultimaSerie = campo("eUltimaSerie")->text();
    f.todasFechas = opcion("cbTodasFechas")->isChecked();
    f.primeraFecha = fechaDe(campo("ePrimeraFecha"));
    f.ultimaFecha = fechaDe(campo("eUltimaFecha"));
    f.todasCuentas = opcion("cbTodasCuentas")->isChecked();
    f.primeraCuenta = campo("ePrimeraCuenta")->text();
    f.ultimaCuenta = campo("eUltimaCuenta")->text();
    f.excluirImporteCero = opcion("cbExcluirCero")->isChecked();
    f.datosReparacion = opcion("cbDatosReparacion")->isChecked();
    f.tipoCliente = cbTipoCliente_->currentIndex();
    return f;
}

void TFFacturacion::Selecciona() {
    // Done before the checks, so the previous list and its marks are gone even when the new filter
    // is refused. It also frees the old transaction from use before seleccion_ is replaced.
    cierraLista();
    const FiltroAlbaranes f = filtro();
    if (!f.todasFechas && (!f.primeraFecha.isValid() || !f.ultimaFecha.isValid())) {
        ui::Messages::error(QStringLiteral("La fecha no es válida."));
        return;
    }
    // A snapshot of its own: the list does not change while the user marks rows.
    db::TransactionOptions o;
    o.isolation = db::Isolation::Snapshot;
    o.readOnly = true;
    // Started explicitly below, so one snapshot is in place before either statement runs.
    o.autoStart = false;
    seleccion_ = std::make_unique<db::Transaction>(dm_.DatabaseMAESTROS, o);
    seleccion_->start();
    const Seleccion s = SeleccionAlbaranes(f);
    lista_->setTransaction(seleccion_.get());
    lista_->setSql(s.sql);
    lista_->setParams(s.params);
    lista_->setFetchAll(true);
    lista_->open();
    // Runs in the list's transaction, so the total and the rows describe the same moment: a note
    // saved between the two statements appears in neither.
    const Seleccion suma = SumaSeleccion(f);
    lbImporte_->setText(
        TextoImporte(db::Query::scalar(dm_.DatabaseMAESTROS, suma.sql, suma.params, seleccion_.get()).asDouble()) +
        QStringLiteral("€"));
    grid_->datasetModel()->setColumns(lista_->fieldNames());
    grid_->applyColumnWidths();
    lbMarcados_->clear();
    if (lista_->isEmpty()) {
        ui::Messages::information(QStringLiteral("No hay albaranes de estas características."));
        // Ends the transaction at once rather than holding a snapshot for an empty grid, and
        // leaves the generate button disabled.
        cierraLista();
        return;
    }
    boton("btnGenerar")->setEnabled(true);
}

// Adds up LIQUIDO from the open list without a new query: marked notes of 100.50 and 20.00 give
// 120.50. With no list open or no marks the sum is 0.
void TFFacturacion::SumaMarcados() {
    double suma = 0;
    if (lista_->isActive())
        for (const db::Value& k : marcas_->marks()) {
            const db::Value v = lista_->lookup("ALBARAN", {k}, "LIQUIDO");
            suma += v.asDouble();
        }
    lbMarcados_->setText(TextoImporte(suma) + QStringLiteral("€"));
}

// Each early return hands back a result with ejecutada false, which InformaResultado() takes as
// nothing to report.
ResultadoFacturacion TFFacturacion::Genera() {
    ResultadoFacturacion r;
    if (!lista_->isActive() || lista_->isEmpty()) return r;
    // The marked rows in list order, or every row.
    std::vector<AlbaranAFacturar> filas;
    const QList<db::Value>& marcadas = marcas_->marks();
    for (lista_->first(); !lista_->eof(); lista_->next()) {
        const db::Value albaran = (*lista_)["ALBARAN"].value();
        // No marks means every row is taken. Otherwise the walk follows the list, not the order of
        // marking: with notes 10, 11 and 12 listed and 12 then 10 marked, the run gets 10, 12.
        if (!marcadas.isEmpty() && !marcadas.contains(albaran)) continue;
        filas.push_back({int(albaran.asInt()), (*lista_)["SERIE_FACTURA"].asString(), (*lista_)["NOMBRE"].asString(),
                         (*lista_)["TIPO_RE"].asString(), (*lista_)["CODIGO_ENVIO"].asString()});
    }
    OpcionesFacturacion o;
    o.fecha = fechaDe(campo("eFechaFacturas"));
    // Checked before the list is closed, so the user can correct the date without selecting and
    // marking again.
    if (!o.fecha.isValid()) {
        ui::Messages::error(QStringLiteral("La fecha de las facturas no es válida."));
        return r;
    }
    o.pagadas = opcion("cbPagadas")->isChecked();
    o.unaPorAlbaran = opcion("cbUnaPorAlbaran")->isChecked();
    // The rows are already copied, and the snapshot should not stay open during the writes. This
    // also clears the marks, so marcadas must not be read from here on.
    cierraLista();

    ui::ProgressWindow progreso(QStringLiteral("Facturación de Albaranes"), this);
    progreso.setObjectName("TFEstadoProceso");
    progreso.setCancellable(true);
    progreso.setText(QStringLiteral("Generando facturas..."));
    progreso.start(int(filas.size()));
    if (alEmpezar()) alEmpezar()(progreso);
    // The callback's count is in notes, matching the total given to start(). Cancelling makes it
    // return false, which stops the run between invoices; those already committed remain.
    r = FacturaAlbaranes(dm_, filas, o, [&progreso](int hechas) {
        progreso.setValue(hechas);
        progreso.refresh();
        return !progreso.cancelled();
    });
    progreso.finish();
    return r;
}

// A stopped run still lists the invoices it made. If it was stopped before making one, nothing is
// shown, and the "none generated" message is kept for runs that reached the end.
void TFFacturacion::InformaResultado(const ResultadoFacturacion& r) {
    if (!r.ejecutada) return;  // what stopped it was said
    if (!r.facturas.isEmpty()) {
        QStringList hechas;
        // The series is trimmed for display, so series "A " with number 12 reads "A/12".
        for (const auto& [serie, numero] : r.facturas) hechas << serie.trimmed() + "/" + QString::number(numero);
        ui::Messages::information(
            QStringLiteral("Facturas generadas: %1 (%2 albaranes).").arg(hechas.join(", ")).arg(r.albaranes));
    } else if (!r.parada) {
        ui::Messages::information(QStringLiteral("No se ha generado ninguna factura."));
    }
}

// These three find widgets by the object names set in construye(); a name that matches no child of
// that type gives null.
QLineEdit* TFFacturacion::campo(const QString& nombre) const { return findChild<QLineEdit*>(nombre); }
QCheckBox* TFFacturacion::opcion(const QString& nombre) const { return findChild<QCheckBox*>(nombre); }
QPushButton* TFFacturacion::boton(const QString& nombre) const { return findChild<QPushButton*>(nombre); }

}  // namespace invoicing
