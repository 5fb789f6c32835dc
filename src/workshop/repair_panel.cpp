/*
 * Shows the repair list in a grid and reopens its query from the filter controls. A normal rebuild
 * reads the controls, builds the statement and hands it to abre; a search brings its own condition
 * to the same place. Since abre replaces the grid's columns, it also puts back pictures, hidden
 * columns and saved widths. The select part, user and restriction must be set before the first
 * rebuild, and the widths loaded before they can apply. The list query's current record is shared
 * state: refreshes try to return to it, and a drag takes its number.
 */
#include "workshop/repair_panel.h"

#include "common/parameters.h"
#include "core/utils/sql_text.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/toggle_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

namespace workshop {

namespace {
// Empty or unreadable bytes give a null pixmap, so the cell has no picture.
QPixmap imagen(const QByteArray& bytes) {
    QPixmap p;
    if (!bytes.isEmpty()) p.loadFromData(bytes);
    return p;
}

// A missing control, a blank text and one such as "12a" all give `siNo`; each caller picks the
// value that means no limit.
int entero(const QLineEdit* e, int siNo) {
    bool ok = false;
    const int n = e ? e->text().trimmed().toInt(&ok) : 0;
    return ok ? n : siNo;
}

Seleccion seleccion(const QComboBox* c) {
    // Index -1, a combo with nothing selected, counts as "all" just like index 0.
    if (!c || c->currentIndex() <= 0) return Seleccion::Todos;
    return c->currentIndex() == 1 ? Seleccion::Ninguno : Seleccion::Valor;
}

QString texto(const QComboBox* c) { return c ? c->currentText() : QString(); }
}  // namespace

PanelReparaciones::PanelReparaciones(TDM& dm, ControlesLista controles, QWidget* parent)
    : QObject(parent), hoy([] { return QDate::currentDate(); }), dm_(dm), c_(controles) {
    grid_ = new ui::DataGrid(parent);
    grid_->setObjectName("DBGrid1");
    // Sorting belongs to the statement's ORDER BY; the title click below stores the column and
    // asks for a rebuild instead.
    grid_->setSortOnTitleClick(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont f("Arial");
    f.setPixelSize(12);
    grid_->setFont(f);
    modelo_ = new ui::DatasetModel(dm_.dsQRep, grid_);
    grid_->setDatasetModel(modelo_);
    grid_->setStyleSheet(
        "QTableView { background: #FFFFE1; } QHeaderView::section { font-weight: bold; color: navy; }");
    modelo_->setRowColors([this](int row) {
        ui::RowColors r;
        db::Dataset& q = *dm_.QRep;
        const db::Field* prevista = q.findField("F_PREVISTA");
        const db::Field* proceso = q.findField("PROCESO");
        // The fields are looked up again on each call because a rebuild can change the query's
        // columns; without them, or for a row out of range, the default colours stay.
        if (!prevista || !proceso || row < 0 || row >= q.rowCount()) return r;
        const db::Value p = q.valueAt(row, prevista->index());
        // A null date is passed as an invalid one, which FilaVencida counts as overdue.
        if (FilaVencida(p.isNull() ? QDate() : p.asDate(), int(q.valueAt(row, proceso->index()).asInt()), hoy())) {
            r.background = QColor(QRgb(kColorVencida));
            r.selected = QColor(QRgb(kColorVencidaSeleccionada));
        }
        return r;
    });
    connect(grid_, &ui::DataGrid::titleClicked, this, [this](int columna, const QString&) {
        columnaOrden_ = columna;
        emit reconstruir();
    });
    // Qt delivers an item view's mouse events to its viewport, so a filter on the grid itself
    // would miss the drag.
    grid_->viewport()->installEventFilter(this);
}

PanelReparaciones::~PanelReparaciones() = default;

const QStringList& PanelReparaciones::columnas() {
    // Read from the database once and kept, so a column added to the table later is not known to
    // this panel. An empty result is asked for again next time.
    if (columnas_.isEmpty()) columnas_ = utils::ColumnasTabla(dm_.DatabaseMAESTROS, "REPARACIONES");
    return columnas_;
}

void PanelReparaciones::AsignaImagenes(const TablasTaller& t) {
    // Emptied first, so that a picture gone from the tables does not linger. The grid's picture
    // callbacks look into these maps at each call.
    imagenEstado_.clear();
    imagenProceso_.clear();
    for (auto it = t.imagenEstado.begin(); it != t.imagenEstado.end(); ++it)
        imagenEstado_.insert(it.key(), imagen(it.value()));
    for (auto it = t.imagenProceso.begin(); it != t.imagenProceso.end(); ++it)
        imagenProceso_.insert(it.key(), imagen(it.value()));
}

QString PanelReparaciones::BotonesPulsados() const { return ListaTags(LeeFiltros().procesos); }

QString PanelReparaciones::BotonesEstadosPulsados() const { return ListaTags(LeeFiltros().estados); }

FiltrosLista PanelReparaciones::LeeFiltros() const {
    FiltrosLista f;
    f.selectListado = sqlListado;
    // Without this panel, or with no toggle pressed, the process list stays empty and becomes
    // "(0)", unlike the other filters, where a missing control means no restriction.
    if (c_.PanelFiltro) {
        QLayout* l = c_.PanelFiltro->layout();
        for (int i = 0; l && i < l->count(); ++i)
            if (auto* b = qobject_cast<QToolButton*>(l->itemAt(i)->widget()))
                if (b->isChecked()) f.procesos << b->property("tag").toInt();
    }
    if (c_.sbFiltroEstados) f.estados = c_.sbFiltroEstados->checkedTags();
    f.operario = seleccion(c_.cbOperarios);
    f.nombreOperario = texto(c_.cbOperarios);
    f.origen = seleccion(c_.cbFiltroOrigen);
    f.nombreOrigen = texto(c_.cbFiltroOrigen);
    f.filtroExtra = filtroExtra_;
    f.dias = entero(c_.eDiasReparaciones, 0);
    f.hoy = hoy();
    f.avanzado = c_.cbAplicarFiltroAvanzado && c_.cbAplicarFiltroAvanzado->isChecked();
    f.cliente = texto(c_.cbFiltroCliente);
    f.empresaGarantia = texto(c_.cbFiltroEmpresaGarantia);
    f.marca = texto(c_.cbFiltroMarca);
    f.tipoAparato = texto(c_.cbFiltroTipo);
    f.modelo = texto(c_.cbFiltroModelo);
    f.agencia = texto(c_.cbFiltroAgencia);
    const std::pair<QCheckBox*, int> tipos[] = {
        {c_.cbFiltroNoGarantia, 1}, {c_.cbFiltroGarantia, 2}, {c_.cbFiltroReclamacion, 3}};
    for (const auto& [caja, tag] : tipos)
        if (caja && caja->isChecked()) f.tiposReparacion << tag;
    f.filtroUsuario = filtroUsuario;
    const QList<ui::GridColumn>& cols = modelo_->columns();
    // The stored sort column is a position in the grid's current columns. Out of range, for
    // instance while the model has no columns, it gives an empty name and the list sorts by
    // NUMERO.
    f.columnaOrden = columnaOrden_ >= 0 && columnaOrden_ < cols.size() ? cols[columnaOrden_].field : QString();
    f.descendente = descendente;
    return f;
}

bool PanelReparaciones::RefresoReparaciones() {
    db::QueryDataset& q = *dm_.QRep;
    // The current order's number is taken before the query closes; 0 means there is no place to
    // return to.
    return reconstruye(q.isActive() && !q.isEmpty() ? int(q["NUMERO"].asInt()) : 0);
}

bool PanelReparaciones::RefresoReparacionesEn(int numero) {
    db::QueryDataset& q = *dm_.QRep;
    // The number is compared after the rebuild because locating may fail silently: the filters or
    // the row cap can leave the order out.
    return reconstruye(numero) && q.isActive() && !q.isEmpty() && q["NUMERO"].asInt() == numero;
}

bool PanelReparaciones::reconstruye(int numero) {
    db::QueryDataset& q = *dm_.QRep;
    // While a search by number holds the list, its statement is refreshed as it stands and the
    // filter controls are not read. This path returns true even if `numero` is not found.
    if (c_.ImgBloqueado && c_.ImgBloqueado->isVisible()) {
        if (q.isActive()) q.refresh();
        if (numero != 0 && q.isActive()) q.locate("NUMERO", {db::Value(numero)});
        return true;
    }
    const int cap = entero(c_.eNumeroReparaciones, -1);
    ConsultaLista consulta;
    try {
        consulta = ConstruyeConsultaLista(LeeFiltros(), columnas());
    } catch (const db::ConditionError& e) {
        // Closed so that rows of the previous filter are not taken for the result of the refused
        // one.
        q.close();
        ui::Messages::error(e.message());
        return false;
    }
    return abre(consulta, cap, numero);
}

bool PanelReparaciones::AbreBusqueda(const db::Condition& condicion) {
    ConsultaLista c;
    try {
        const FiltrosLista f = LeeFiltros();
        // From the controls a search takes just the sort column here and the row cap below;
        // pressed processes, states and days do not narrow it.
        c = ConsultaBusqueda(sqlListado, condicion, filtroUsuario, columnas(), f.columnaOrden, descendente);
    } catch (const db::ConditionError& e) {
        dm_.QRep->close();
        ui::Messages::error(e.message());
        return false;
    }
    return abre(c, entero(c_.eNumeroReparaciones, -1), 0);
}

bool PanelReparaciones::abre(const ConsultaLista& c, int cap, int numero) {
    db::QueryDataset& q = *dm_.QRep;
    try {
        // A rebuild also ends the repair datasets' pending work.
        if (dm_.FDTransaction1.isActive()) dm_.FDTransaction1.commit();
        q.close();
        // The query and the model mark "no limit" differently: 45000 goes to both as it is, while
        // a blank box, read as -1, becomes 0 here and -1 in the model.
        q.setMaxRows(cap > 0 ? cap : 0);
        modelo_->setRecordCap(cap > 0 ? cap : -1);
        q.setSql(c.sql);
        q.setParams(c.params);
        q.open();
        if (numero != 0) q.locate("NUMERO", {db::Value(numero)});
    } catch (const db::Error& e) {
        // A failure leaves before the grid is set up, with the list closed.
        q.close();
        ui::Messages::error(e.message());
        return false;
    }
    TDM::ConfiguraGrid(*grid_);
    // The columns are new: their pictures go on again.
    modelo_->setPicture("ESTADO", [this](const db::Value& v) {
        return v.isNull() || v.asInt() <= 0 ? QPixmap() : imagenEstado_.value(int(v.asInt()));
    });
    // Process 0 may have a picture, whereas states need a number above 0. A number without a
    // picture gives a null pixmap.
    modelo_->setPicture("PROCESO", [this](const db::Value& v) {
        return v.isNull() || v.asInt() < 0 ? QPixmap() : imagenProceso_.value(int(v.asInt()));
    });
    // The promised date only colours the rows; the company name shows when
    // the settings ask for it ("Mostrar la razón social en el panel de control").
    const QList<ui::GridColumn>& cols = modelo_->columns();
    // Stays -1 when the select part does not bring the company name, which skips the width check
    // further down.
    int razon = -1;
    for (int i = 0; i < cols.size(); ++i) {
        const bool esRazon = cols[i].field.compare("RAZON_SOCIAL", Qt::CaseInsensitive) == 0;
        if (esRazon) razon = i;
        grid_->setColumnHidden(i, cols[i].field.compare("F_PREVISTA", Qt::CaseInsensitive) == 0 ||
                                      (esRazon && !Parametros.VerRazonSocial));
    }
    // Saved widths go on before the company name's width is tested, since the test must see the
    // width the user ends up with.
    AplicaConfiguracionPanel();
    // Shown without a width of the user's own (or one saved while hidden).
    if (razon >= 0 && Parametros.VerRazonSocial && grid_->columnWidth(razon) < 20) grid_->setColumnWidth(razon, 200);
    grid_->setEnabled(true);
    return true;
}

// Fills `anchos_` with lines such as "MARCA=120"; the grid does not change until
// AplicaConfiguracionPanel runs, directly or in the next rebuild.
void PanelReparaciones::CargaConfiguracionPanel() {
    anchos_.clear();
    db::Query q(dm_.DatabaseMAESTROS, "SELECT CAMPO, ANCHO FROM PARAMETROS_PANEL WHERE USUARIO = :USUARIO");
    q.setParam("USUARIO", usuario);
    q.execute();
    while (q.next()) anchos_ << q.value(0).asString() + "=" + q.value(1).asString();
}

void PanelReparaciones::AplicaConfiguracionPanel() {
    QHash<QString, int> w;
    for (const QString& l : anchos_) {
        // "MARCA=120" splits at 5 into MARCA and 120. A line with no name before the sign is
        // skipped, and columns without a saved width keep theirs.
        const int i = l.indexOf('=');
        if (i > 0) w.insert(l.left(i).toUpper(), l.mid(i + 1).toInt());
    }
    const QList<ui::GridColumn>& cols = modelo_->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (w.contains(cols[i].field.toUpper())) grid_->setColumnWidth(i, w.value(cols[i].field.toUpper()));
}

// Deletes the stored rows only: `anchos_` and the grid keep their widths until they are loaded and
// applied again.
void PanelReparaciones::Resetear() {
    db::Query::exec(dm_.DatabaseMAESTROS, "DELETE FROM PARAMETROS_PANEL WHERE USUARIO = :USUARIO",
                    {{"USUARIO", usuario}});
}

void PanelReparaciones::Guardar() {
    // The old widths go only together with the new ones.
    db::Transaction t(dm_.DatabaseMAESTROS);
    // Each statement below receives `t`, which ties the delete and the inserts to one commit.
    db::TransactionGuard g(t);
    db::Query::exec(dm_.DatabaseMAESTROS, "DELETE FROM PARAMETROS_PANEL WHERE USUARIO = :USUARIO",
                    {{"USUARIO", usuario}}, &t);
    const QList<ui::GridColumn>& cols = modelo_->columns();
    // Hidden columns are saved too, and Qt reports their width as 0; that is why abre widens a
    // company name column narrower than 20.
    for (int i = 0; i < cols.size(); ++i)
        db::Query::exec(dm_.DatabaseMAESTROS,
                        "INSERT INTO PARAMETROS_PANEL (USUARIO, CAMPO, ANCHO) VALUES (:usuario, :campo, :ancho)",
                        {{"usuario", usuario}, {"campo", cols[i].field}, {"ancho", grid_->columnWidth(i)}}, &t);
    g.commit();
    // Reread after the commit, so the next rebuild applies the widths just saved.
    CargaConfiguracionPanel();
}

// With a drag distance of 10, a press at (100,50) and a move to (106,54) add up to 6 + 4 and start
// the drag. The press itself is passed on, so the grid still handles the click; the move that
// starts a drag is consumed.
bool PanelReparaciones::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) inicioArrastre_ = m->position().toPoint();
        } else if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            if ((m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - inicioArrastre_).manhattanLength() >= QApplication::startDragDistance()) {
                arrastra();
                return true;
            }
        }
    }
    return QObject::eventFilter(o, e);
}

void PanelReparaciones::arrastra() {
    db::Dataset& q = *dm_.QRep;
    if (!q.isActive() || q.isEmpty()) return;
    // Ownership passes on in either case: to `iniciaArrastre` when it is set, otherwise to the
    // QDrag.
    auto* datos = new QMimeData;
    datos->setText(QString::number(q["NUMERO"].asInt()));
    if (iniciaArrastre) {
        iniciaArrastre(datos);
        return;
    }
    auto* drag = new QDrag(grid_);
    drag->setMimeData(datos);
    drag->exec(Qt::CopyAction);
}

}  // namespace workshop
