/*
 * Builds the simple table windows from one list of member descriptions. Miembro() finds a
 * description by class, definicion() translates it for the frame, and the constructor adds what a
 * few classes need beyond that. The columns are fitted when the window first shows, after derived
 * constructors have finished. In picker mode Selecciona() stores a callback and runs the window
 * modally; a double click reaches EligeActual(), which saves the row and passes its text on.
 * done() leaves picker mode once the frame has really closed.
 */
#include "listings/master_table.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/report/designer.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace listings {

namespace {

// Fills MiembroMaestro by position, so the values must stay in the order of the struct's fields; a
// field added there needs its place here as well. The literals are read as UTF-8, which keeps the
// accents and the opening question marks.
MiembroMaestro m(const char* clase, const char* titulo, const char* dataset, QStringList columnas,
                 QList<QPair<QString, QString>> titulos, const char* pista, const char* pregunta,
                 const char* preguntaTeclado, const char* ayuda, const char* posicion, bool selector = false) {
    return {QString::fromUtf8(clase),
            QString::fromUtf8(titulo),
            QString::fromUtf8(dataset),
            std::move(columnas),
            std::move(titulos),
            QString::fromUtf8(pista),
            QString::fromUtf8(pregunta),
            QString::fromUtf8(preguntaTeclado),
            QString::fromUtf8(ayuda),
            QString::fromUtf8(posicion),
            selector};
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to its
// entries stay valid. RegistraVentanas() also walks it to register the windows, so a class with a
// window of its own, such as TFIncidencias, still needs its entry.
const QList<MiembroMaestro>& Miembros() {
    static const QList<MiembroMaestro> miembros = {
        m("TFFormasDePago", "Formas de Pago", "TFormasDePago", {"FORMA_PAGO", "EMITIR_RECIBO", "REMESAR"},
          {{"FORMA_PAGO", "FORMA DE PAGO"}, {"EMITIR_RECIBO", "RECIBO"}}, "Eliminar Forma de Pago",
          "Desea eliminar esta Forma de Pago ?", "¿Desea eliminar esta Forma de Pago?", "FormasdePago.html",
          "FFormasDePago"),
        m("TFAgencias", "Agencias", "TAgencias", {}, {}, "Eliminar Agencia", "Desea eliminar esta Agencia ?",
          "¿Desea eliminar esta Agencia?", "Agencias.html", "FAgencias"),
        m("TFTIposDeAparato", "Tipos de Aparato", "TTiposAparato", {"TIPO_APARATO"}, {}, "Eliminar Tipo de Aparato",
          "Desea eliminar este tipo de aparato ?", "¿Desea eliminar este Tipo de Aparato?", "TiposdeAparatos.html",
          "FTIposDeAparato"),
        m("TFMarcas", "Marcas", "TMarcas", {"MARCA"}, {}, "Eliminar Marca", "Desea eliminar esta Marca ?",
          "¿Desea eliminar esta marca?", "Marcas.html", "FMarcas"),
        m("TFCondiciones", "Condiciones Comerciales", "TCondiciones", {"CONDICION"}, {{"CONDICION", "Condición"}},
          "Eliminar Condición", "Desea eliminar esta condición ?", "¿Desea eliminar esta condición?",
          "CondicionesComerciales.html", "FCondiciones"),
        m("TFFamilias", "Familias", "TFamilias", {}, {}, "Eliminar Familia", "Desea eliminar esta Familia ?",
          "¿Desea eliminar esta Familia?", "Familias.html", "FFamilias"),
        m("TFIVA", "Tipos de IVA", "TIVA", {"TIPO", "DESCRIPCION", "IVA", "SUBCTA_VENTAS", "SUBCTA_COMPRAS"},
          {{"SUBCTA_VENTAS", "SUBCTA VENTAS"}, {"SUBCTA_COMPRAS", "SUBCTA COMPRAS"}}, "Eliminar Tipo de IVA",
          "Desea eliminar este Tipo de IVA ?", "¿Desea eliminar este Tippo de IVA?", "TiposdeIVA.html", "FIVA"),
        m("TFRE", "Tipos de RE", "TRE", {"TIPO", "RE"}, {}, "Eliminar Tipo de RE", "Desea eliminar este RE ?",
          "¿Desea eliminar este RE?", "TiposdeRE.html", ""),
        m("TFCodigosPostales", "Códigos Postales", "TCodigosPostales", {"DISTRITO", "CIUDAD", "PROVINCIA"},
          {{"DISTRITO", "CP"}, {"CIUDAD", "Ciudad"}, {"PROVINCIA", "Provincia"}}, "Eliminar Distrito",
          "Desea eliminar este distrito ?", "¿Desea eliminar este distrito", "CodigosPostales.html",
          "FCodigosPostales"),
        m("TFTrabajosStandard", "Trabajos Standard", "TTrabajosStandard", {}, {}, "Eliminar Trabajo Standard",
          "Desea eliminar esta trabajo standard ?", "¿Desea eliminar este Trabajo Standard", "TrabajosStandard.html",
          "FTrabajosStandard", true),
        m("TFTiposAveria", "Tipos de Averías", "TTiposAveria", {}, {}, "Eliminar Tipo de Avería",
          "Desea eliminar este tipo de avería ?", "¿Desea eliminar este Tipo de Avería?", "AveriasStandard.html",
          "FTiposAveria", true),
        m("TFTiposSituacion", "Situaciones Averías", "TTiposSituacion", {}, {}, "Eliminar Situación",
          "Desea eliminar esta situación ?", "¿Desea eliminar esta Situación?", "PosicionesStandard.html",
          "FTiposSituacion", true),
        m("TFOrigenes", "Origenes", "TOrigenes", {}, {}, "Eliminar Origen", "Desea eliminar este Origen ?",
          "¿Desea eliminar este Origen?", "Origenes.html", ""),
        m("TFModelos", "Modelos", "TModelos", {"LKMARCA", "LKTIPO", "MODELO", "PMR"},
          {{"LKMARCA", "MARCA"}, {"LKTIPO", "TIPO"}}, "Eliminar Modelo", "Desea eliminar este Modelo ?",
          "¿Desea eliminar este Modelo?", "Modelos.html", "FModelos"),
        m("TFDocumentos", "Documentos", "TDocumentos", {}, {}, "Eliminar Documento", "Desea eliminar esta Documento ?",
          "¿Desea eliminar esta Documento?", "Documentos.html", ""),
        m("TFIncidencias", "Incidencias", "TIncidencias", {"FECHA", "USUARIO", "DOCUMENTO", "NUMERO", "INCIDENCIA"}, {},
          "", "", "", "Incidencias.html", "FIncidencias"),
        m("TFTiendas", "Ficha de Tienda", "TTiendas", {"NOMBRE"}, {{"NOMBRE", "Nombre/Valor Búsqueda"}},
          "Eliminar Tienda", "Desea eliminar esta Tienda ?", "¿Desea eliminar esta Tienda?", "Tiendas.html", ""),
        m("TFIRPF", "Tipos de IRPF", "TIRPF", {"TIPO", "DESCRIPCION", "IRPF"}, {}, "Eliminar Tipo de IRPF",
          "Desea eliminar este Tipo de IRPF ?", "Desea eliminar este Tipo de IRPF ?", "TiposIRPF.html", ""),
        m("TFTiposIncidencias", "Tipos de Incidencias", "TTiposIncidencias", {"CODIGO", "DESCRIPCION"}, {},
          "Eliminar Tipo de Incidencia", "Desea eliminar este Tipo de Incidencia ?",
          "Desea eliminar este Tipo de Incidencia ?", "TiposdeIncidencias.html", ""),
        m("TFTiposMovimientosReparaciones", "Tipos Movimientos Reparaciones", "TTiposMovimientosReparaciones",
          {"CODIGO_MOVIMIENTO", "DESCRIPCION_MOVIMIENTO", "PRECIO"}, {{"CODIGO_MOVIMIENTO", "CODIGO"}},
          "Eliminar Tipo de Movimiento", "Desea eliminar este Dato ?", "¿Desea eliminar este Dato?",
          "TiposMovimientosReparaciones.html", "FTiposMovimientosReparaciones"),
    };
    return miembros;
}

// The class must match exactly, upper and lower case included. The reference points into the
// static list and may be kept.
const MiembroMaestro& Miembro(const QString& clase) {
    for (const MiembroMaestro& mm : Miembros())
        if (mm.clase == clase) return mm;
    // A reference cannot stand for "none", so an unknown class ends in an exception that carries
    // its name.
    throw std::out_of_range(("tabla maestra sin definición: " + clase).toStdString());
}

namespace {

// What of a member the frame lays out: the grid saving each row it leaves,
// "Eliminar" when the member has a hint for it.
cards::DefinicionTabla definicion(const MiembroMaestro& m) {
    // The navigator is set up without its delete button, because deleting by mouse goes through
    // the separate button below. The values are given by position, in the order of the frame's
    // fields.
    cards::DefinicionTabla d{m.dataset, m.clase, m.titulo, m.columnas, m.titulos, ui::DbNavigator::withoutDelete(),
                             m.ayuda};
    // An empty hint leaves all three button fields at their defaults. The question for the
    // keyboard is passed on either way.
    if (!m.pistaBorrar.isEmpty()) {
        d.botonEliminar = QStringLiteral("btnBorrar");
        d.pistaEliminar = m.pistaBorrar;
        d.preguntaBoton = m.preguntaBorrar;
    }
    d.preguntaTeclas = m.preguntaTeclado;
    d.guardaAlSalirFila = true;
    // TFRE has an empty key, so this is false and its position is not kept; TFMarcas has
    // "FMarcas", so it is true.
    d.guardaPosicion = !m.posicion.isEmpty();
    d.clavePosicion = m.posicion;
    d.dejaAbierto = m.clase == QLatin1String("TFFamilias");
    d.ancho = 620;
    d.alto = 440;
    return d;
}

}  // namespace

void TFTablaMaestra::showEvent(QShowEvent* event) {
    // The members finish their columns after this frame: the fit is made as it first shows.
    if (!std::exchange(ajustada_, true)) anchoParaColumnas();
    QDialog::showEvent(event);
}

// The window opens wide enough to show every column whole, within the
// screen; when even that is too narrow, the widest columns give way to one
// common width.
void TFTablaMaestra::anchoParaColumnas() {
    // comoLista() ends in setFixedWidth(), which makes both limits equal, so windows that use it
    // skip the fit.
    if (grid_->minimumWidth() == grid_->maximumWidth()) return;  // a list of its own width
    const QHeaderView* h = grid_->horizontalHeader();
    QList<int> visibles;
    int columnas = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        visibles << c;
        columnas += h->sectionSize(c);
    }
    if (visibles.isEmpty()) return;
    // Carries out the pending layout now; otherwise the widths of window and grid read below could
    // still be those from before it.
    if (layout()) layout()->activate();
    // Beside the columns: the row header, the frame, a scroll bar, and the window around the grid.
    const int aparte = grid_->verticalHeader()->width() + 2 * grid_->frameWidth() +
                       grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int fuera = width() - grid_->width();
    // Leaves 40 pixels of the screen's width free; without a screen the limit is 1326.
    const int pantalla = screen() ? screen()->availableGeometry().width() - 40 : 1326;
    // The window grows to its columns but does not shrink to them. With aparte 40, fuera 20, a
    // width of 620 and a limit of 1880, columns of 900 give max(960, 620) = 960 and all fit.
    // Columns of 2500 would need 2560, so the limit wins: ancho is 1880, cabe is 1820, and the
    // columns have to give way.
    const int ancho = qMin(qMax(columnas + aparte + fuera, width()), pantalla);
    if (ancho != width()) resize(ancho, height());
    const int cabe = ancho - aparte - fuera;
    if (columnas <= cabe) return;
    // The width of all visible columns when each is cut at tope. It never falls as tope grows, and
    // the search below relies on that.
    auto total = [&](int tope) {
        int t = 0;
        for (int c : visibles) t += qMin(h->sectionSize(c), tope);
        return t;
    };
    // Finds the largest cap that fits, up to 2107, by trying steps of 1024, 512 and so on down to
    // 1 and keeping each one that still fits. Columns of 100, 300 and 800 in a space of 900 end at
    // 500, since 100 + 300 + 500 = 900. The cap starts at 60 and never goes lower, so with very
    // many columns the total can still exceed the space.
    int tope = 60;
    for (int paso = 1024; paso > 0; paso /= 2)
        if (total(tope + paso) <= cabe) tope += paso;
    // Kept as the columns' own widths: the grid sets its widths again as its rows come.
    ui::DatasetModel* m = grid_->datasetModel();
    // Columns at or below the cap keep their width; in the example only the one of 800 changes.
    // The header's logical index serves as the model's column index, and it stays the same when a
    // header is moved.
    for (int c : visibles)
        if (h->sectionSize(c) > tope) {
            m->column(c).width = tope;
            m->columnChanged(c);
        }
    grid_->applyColumnWidths();
}

// The frame's definition is made from the parameter, because miembro_ does not exist yet while the
// base class is being built. miembro_ is then a copy of its own, independent of the caller's
// object.
TFTablaMaestra::TFTablaMaestra(TDM& dm, const MiembroMaestro& miembro, QWidget* parent)
    : cards::VentanaTabla(dm, definicion(miembro), parent), miembro_(miembro) {
    cuerpo()->setContentsMargins(4, 4, 4, 4);
    // Connected in every member's window; outside picker mode EligeActual() returns at once.
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { EligeActual(); });
    // A click on the bar itself, outside its buttons.
    barra()->installEventFilter(this);
    completaMiembro();
    // The pick lists are tied to columns by name, so these names have to agree with the member's
    // columnas.
    if (miembro_.clase == QLatin1String("TFFormasDePago")) {
        modelo()->setPickList("EMITIR_RECIBO", {"N", "P", "D"});
        modelo()->setPickList("REMESAR", {"S", "N"});
    }
}

// The members whose only addition is a few bound edits beside the grid.
void TFTablaMaestra::comoLista(int anchoMinimo) {
    ui::DataGrid* g = grid();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setPostOnExit(false);  // leaving the list for the card keeps the edit going
    g->setSortOnTitleClick(false);
    g->setStyleSheet("QTableView { background-color: #FFFFE1; }");
    g->horizontalHeader()->setStretchLastSection(true);
    // The first title plus 60 pixels, but at least anchoMinimo. With a minimum of 200, a title 170
    // pixels wide gives 230 and one of 100 gives 200.
    const QString titulo = modelo()->headerData(0, Qt::Horizontal).toString();
    g->setFixedWidth(qMax(anchoMinimo, g->horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + 60));
}

void TFTablaMaestra::completaMiembro() {
    if (miembro_.clase != QLatin1String("TFTIposDeAparato")) return;
    auto* lado = new QVBoxLayout;
    auto* accesorios = new QGroupBox("Accesorios", this);
    auto* fa = new QVBoxLayout(accesorios);
    // The number links name and field: i = 3 gives DBEdit3 bound to ACCESORIO3. The edits use the
    // grid's data source, so they follow its current row.
    for (int i = 1; i <= 5; ++i) {
        auto* e = new ui::DbEdit(accesorios);
        e->setObjectName(QString("DBEdit%1").arg(i));
        e->bind(origen(), QString("ACCESORIO%1").arg(i));
        fa->addWidget(e);
    }
    auto* plazo = new QGroupBox("Plazo Reparación", this);
    auto* fp = new QVBoxLayout(plazo);
    auto* e = new ui::DbEdit(plazo);
    e->setObjectName("DBEditPlazo");
    e->bind(origen(), "PLAZO");
    fp->addWidget(e);
    lado->addWidget(accesorios);
    lado->addWidget(plazo);
    lado->addStretch(1);
    cuerpo()->addLayout(lado);
}

QToolButton* TFTablaMaestra::anadeBoton(const QString& nombre, const QString& texto, const QString& pista) {
    return barra()->add(nombre, texto, pista);
}

// Null when no button on the bar has that name.
QToolButton* TFTablaMaestra::boton(const QString& nombre) const { return barra()->findChild<QToolButton*>(nombre); }

bool TFTablaMaestra::eventFilter(QObject* watched, QEvent* event) {
    // Payment forms: a click on the bare bar opens the report designer on a new report.
    if (watched == barra() && event->type() == QEvent::MouseButtonPress &&
        miembro_.clase == QLatin1String("TFFormasDePago")) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The position is relative to the bar, as childAt() expects; null means that no child lies
        // under the pointer. Other clicks go on to the frame's filter, while this one ends here
        // once the designer is closed.
        if (e->button() == Qt::LeftButton && barra()->childAt(e->position().toPoint()) == nullptr) {
            report::DesignerWindow disenador(this);
            disenador.setConnection(&dm_.DatabaseMAESTROS);
            disenador.newTemplate();
            disenador.exec();
            return true;
        }
    }
    return cards::VentanaTabla::eventFilter(watched, event);
}

// Mode and callback must be in place before exec(), which returns only when the window closes; the
// double clicks arrive in the meantime.
int TFTablaMaestra::Selecciona(std::function<void(const QString&)> anade) {
    Seleccionando = true;
    anade_ = std::move(anade);
    // A double click chooses instead of opening the cell's editor.
    grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    return exec();
}

int TFTablaMaestra::SeleccionaPresupuesto(std::function<void(const QString&)> anade) {
    Presupuesto = true;
    return Selecciona(std::move(anade));
}

void TFTablaMaestra::EligeActual() {
    // Leaves when picker mode is off, or when there is no callback, no open dataset or no row to
    // take the text from.
    if (!Seleccionando || !anade_ || !ds_->isActive() || ds_->isEmpty()) return;
    ui::guard([this] {
        // A row being edited is saved before its text is handed over. If post() throws, the
        // callback is not reached, so no unsaved description goes out.
        if (ds_->isEditing()) ds_->post();
        anade_(ds_->fieldByName("DESCRIPCION").asString());
    });
}

void TFTablaMaestra::done(int r) {
    cards::VentanaTabla::done(r);
    // The frame may refuse to close, for instance over a row it could not save. Picker mode must
    // survive that, because the user is still in the window and can go on choosing.
    if (cerrada_) Seleccionando = false;
}

}  // namespace listings
