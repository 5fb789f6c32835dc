/*
 * Gives document windows their common frame: a header, its lines and optional due dates, edited
 * through bound controls and one navigator bar that follows the focus. The constructor hangs rules
 * on the datasets' events, the create methods build the controls, and the open methods note in
 * abiertos_ which datasets this window opened. Leaving goes through done, which saves and then
 * closes just those, the header last. Lines are stored through guardaLinea from the grid, the
 * Enter key and the new line button. The party name kept in cargado_ tells whether the customer's
 * or supplier's card still has to be loaded before a header is saved.
 */
#include "documents/frame.h"

#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/utils/identifiers.h"
#include "core/utils/parameters.h"
#include "core/windows/date_picker.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// A closed dataset or one without a NOMBRE column gives an empty name, so callers can compare the
// result without checking first.
QString nombreDe(const db::Dataset& d) {
    const db::Field* f = d.isActive() ? d.findField("NOMBRE") : nullptr;
    return f ? f->asString().trimmed() : QString();
}

const QString kSinArticulo =
    QStringLiteral("La línea no tiene artículo: escriba su código o su descripción, o pulse Esc para descartarla.");

QString textoDe(const db::Dataset& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    return f ? f->asString().trimmed() : QString();
}

// The keypad's Enter carries KeypadModifier, which is masked out; Enter with Shift, Ctrl or Alt
// does not count.
bool esEnter(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A combo whose list is read again each time it drops down.
class ComboQueRecarga : public ui::DbComboBox {
public:
    using ui::DbComboBox::DbComboBox;
    // Without a function here the combo drops down with the items it already has.
    std::function<QStringList()> lista;
    // Whether the list drops down with its first row marked; otherwise it opens with no row
    // selected.
    bool primeroMarcado = false;
    void showPopup() override {
        if (lista) {
            // The list is replaced below, so the text typed so far is kept and put back
            // afterwards. If reading the list fails, l stays empty and the popup opens without
            // items.
            const QString texto = currentText();
            QStringList l;
            ui::guard([&] { l = lista(); });
            setItems(l);
            if (isEditable()) setEditText(texto);
        }
        ui::DbComboBox::showPopup();
        // Has to follow the base call, because a QComboBox marks its current item while it pops
        // up.
        if (view()) {
            if (primeroMarcado && count() > 0) view()->setCurrentIndex(model()->index(0, 0));
            else view()->clearSelection();
        }
    }
};

// The lookup window that keeps, as it closes, the key columns of the row
// taken: its own key text is the table's first column, which need not be
// the key (the orders' is the date).
class LocalizaClave : public TVLoc {
public:
    LocalizaClave(QWidget* parent, QStringList clave) : TVLoc(parent), clave_(std::move(clave)) {}
    // One text per column of clave_, in the same order; a column the grid lacks, or no current
    // row, leaves an empty text in its place.
    QStringList valores;
    // Reads the row before the base class closes the window. It also runs when the user cancels,
    // so the caller must look at the result before using valores.
    void done(int r) override {
        valores.clear();
        const QAbstractItemModel* m = Grid()->model();
        const int fila = Grid()->currentIndex().row();
        for (const QString& k : clave_) {
            QString texto;
            for (int c = 0; m && fila >= 0 && c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal, ui::FieldNameRole).toString().compare(k, Qt::CaseInsensitive) == 0)
                    texto = m->data(m->index(fila, c)).toString();
            valores << texto;
        }
        TVLoc::done(r);
    }

private:
    QStringList clave_;
};

}  // namespace

// Turns text into capitals as it is typed. textEdited comes only from the user's own editing, so
// the setText inside does not call the handler again.
void EnMayusculas(ui::DbEdit* e) {
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t == t.toUpper()) return;
        const int c = e->cursorPosition();
        e->setText(t.toUpper());
        // setText clears the modified mark and moves the cursor to the end. Without these two
        // lines the edit would look untouched and typing in the middle of a word would jump.
        e->setModified(true);
        e->setCursorPosition(c);
    });
}

MarcoDocumento::MarcoDocumento(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, Parte parte, QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      cabecera_(cabecera),
      lineas_(lineas),
      origenCabecera_(dm.Origen(cabecera.name())),
      origenLineas_(dm.Origen(lineas.name())),
      parte_(parte) {
    // A stored header holds its party as it was saved; a new one holds none yet.
    trasMover_ =
        db::ScopedHandler(cabecera_, db::DatasetEvent::AfterScroll, [this](db::Dataset& d) { cargado_ = nombreDe(d); });
    trasInsertar_ =
        db::ScopedHandler(cabecera_, db::DatasetEvent::AfterInsert, [this](db::Dataset&) { cargado_.clear(); });
    // Hung on the dataset and not on a button, so the check runs whichever way the header gets
    // posted.
    antesGuardar_ =
        db::ScopedHandler(cabecera_, db::DatasetEvent::BeforePost, [this](db::Dataset&) { cargaOlvidada(); });
    // A line says what it sells: its article's code, or a text of its own.
    lineaConArticulo_ = db::ScopedHandler(lineas_, db::DatasetEvent::BeforePost, [this](db::Dataset&) {
        // Throwing from BeforePost stops the post, so the line stays in edit for the user to
        // complete or discard.
        if (lineaSinArticulo()) throw db::Error(kSinArticulo);
    });
}

MarcoDocumento::~MarcoDocumento() {
    // Signals of the application object outlive this window. They are cut before the members go,
    // so none reaches a window that is half destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    // Freed without leaving (its owner went first): nothing pending survives.
    if (!cerrada_) db::closeUnsaved(std::vector<db::Dataset*>(abiertos_.rbegin(), abiertos_.rend()));
}

// The way out of the window. If saving or closing fails, the guard returns false and the dialog
// stays open with its data; if the datasets were already closed, that step is skipped.
void MarcoDocumento::done(int r) {
    // Taking the focus away makes the control being edited go through its leaving steps before
    // anything is saved.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!cerrada_ && !ui::guard([this] {
            guardaAlSalir();
            cierraDatasets();
        }))
        return;
    QDialog::done(r);
    trasSalir();
}

// Closes in reverse order of opening and leaves the header for the end, so lines and due dates are
// stored while their header is still open. Datasets that were already open when the window came
// are not in abiertos_ and stay open.
void MarcoDocumento::cierraDatasets() {
    alCerrar();
    bool cabecera = false;
    for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) {
        db::Dataset* d = *it;
        if (d == &cabecera_) cabecera = true;
        if (d == &cabecera_ || !d->isActive()) continue;
        // guardaAlCerrar says for each dataset whether a pending change is posted here; otherwise
        // the change goes as close leaves it.
        if (d->isEditing() && guardaAlCerrar(*d)) d->post();
        d->close();
    }
    if (cabecera && cabecera_.isActive()) cierraCabecera();
    // Reached only when nothing above threw. After a failure the list is still whole and cerrada_
    // false, so leaving can be tried again; datasets closed the first time are skipped as
    // inactive.
    abiertos_.clear();
    cerrada_ = true;
}

// Deletes from whatever the navigator serves at that moment, header, lines or due dates, after
// asking. teclado only reaches the question, which can differ between key and button.
void MarcoDocumento::Elimina(bool teclado) {
    db::Dataset* d = navegador_ ? navegador_->dataset() : nullptr;
    if (!d || !d->isActive() || d->isEmpty()) return;
    if (!ui::Messages::askYes(preguntaElimina(*d, teclado))) return;
    elimina(*d);
}

void MarcoDocumento::EntradaRapida() {
    db::Dataset* d = navegador_ ? navegador_->dataset() : nullptr;
    // The quick entry window is an opener registered elsewhere; while none is registered the
    // request does nothing.
    if (registry::entradas().TFRMArticulosRapido.Muestra && d && d->isActive()) entradaRapida(*d);
}

void MarcoDocumento::entradaRapida(db::Dataset& d) { registry::entradas().TFRMArticulosRapido.Muestra(this, d); }

// Sets navegador_, which creaTeclas passes on, so the bar has to be made before the keys.
ui::TopBar* MarcoDocumento::creaBarra(const QList<ui::DbNavigator::Button>& botones) {
    barra_ = new ui::TopBar(origenCabecera_, this, botones);
    navegador_ = barra_->navigator();
    // The navigator serves the header, the lines or the due dates as the
    // focus moves: the bar says which, beside its buttons.
    sirve_ = new QLabel(barra_);
    sirve_->setObjectName("lbSirveA");
    sirve_->setAlignment(Qt::AlignVCenter);
    // As tall as the buttons beside it, its text on their line.
    sirve_->setMinimumHeight(navegador_->sizeHint().height());
    sirve_->setToolTip(QStringLiteral("Lo que insertan, guardan y recorren los botones de la barra"));
    barra_->addWidget(sirve_);
    connect(navegador_, &ui::DbNavigator::sourceChanged, this, [this] { muestraSirve(); });
    // The signal only tells of later changes, so the label is filled once by hand.
    muestraSirve();
    return barra_;
}

QWidget* MarcoDocumento::creaLineas(const QString& nombre) {
    gridLineas_ = new ui::DataGrid(this);
    gridLineas_->setObjectName(nombre);
    gridLineas_->setDatasetModel(new ui::DatasetModel(origenLineas_, gridLineas_));
    gridLineas_->setSortOnTitleClick(false);
    // Leaving the grid stores the line as leaving it does anywhere else.
    gridLineas_->setPostOnExit(false);
    // guardaLinea throws when the line cannot be stored. The guard keeps that exception from
    // travelling through Qt's signal delivery.
    connect(gridLineas_, &ui::DataGrid::focusLeft, this, [this] { ui::guard([this] { guardaLinea(); }); });
    QWidget* caja = ui::withAddLineButton(this, gridLineas_, "btnNuevaLinea", [this] { NuevaLinea(); });
    caja->setObjectName("PanelLineas");
    return caja;
}

// Makes the editor for one header column, binds it and records it in campos_ under the column's
// name. lista and primeroMarcado count only for a combo. The object names are relied on elsewhere:
// editNombre looks for "DBEditNOMBRE".
QWidget* MarcoDocumento::creaCampo(QWidget* p, const Campo& c, std::function<QStringList()> lista,
                                   bool primeroMarcado) {
    const QString columna = QString::fromUtf8(c.columna);
    QWidget* w = nullptr;
    switch (c.tipo) {
    case TipoCampo::Memo: {
        auto* m = new ui::DbMemo(p);
        m->bind(origenCabecera_, columna);
        m->setMaximumHeight(40);
        m->setObjectName("DBMemo" + columna);
        w = m;
        break;
    }
    case TipoCampo::Fecha: {
        auto* d = new ui::DbDateEdit(p);
        d->bind(origenCabecera_, columna);
        d->setObjectName("DBDate" + columna);
        w = d;
        break;
    }
    case TipoCampo::Marca: {
        auto* m = new ui::DbCheckBox(QString::fromUtf8(c.etiqueta), p);
        m->bind(origenCabecera_, columna);
        m->setObjectName("DBCheck" + columna);
        w = m;
        break;
    }
    case TipoCampo::Combo: {
        auto* m = new ComboQueRecarga(p);
        m->setEditable(true);
        m->lista = std::move(lista);
        m->primeroMarcado = primeroMarcado;
        m->bind(origenCabecera_, columna);
        m->setObjectName("DBCombo" + columna);
        w = m;
        break;
    }
    case TipoCampo::Texto:
    case TipoCampo::Lectura: {
        auto* e = new ui::DbEdit(p);
        e->bind(origenCabecera_, columna);
        e->setObjectName("DBEdit" + columna);
        if (c.tipo == TipoCampo::Lectura) e->setFixedReadOnly(true);
        // ancho is a number of characters, measured as the widest letter: 10 allows ten W's of the
        // edit's own font. Zero leaves the width free.
        if (c.ancho > 0) e->setMaximumWidth(QFontMetrics(e->font()).horizontalAdvance('W') * c.ancho);
        e->installEventFilter(this);
        w = e;
        break;
    }
    }
    campos_.insert(columna, w);
    return w;
}

// Runs what leaving an address field brings with it. True means the column is one of those handled
// here, even if nothing was looked up; false leaves it to the caller.
bool MarcoDocumento::salidaDireccion(const QString& columna, const QString& texto, bool codigoEntero) {
    if (columna == QLatin1String("DISTRITO")) {
        // With codigoEntero only a text of five characters is looked up, so "280" is left alone
        // and "28001" is searched; without it any text is.
        if (!codigoEntero || texto.size() == 5) dm_.Clientes().BuscaCiudadProvincia(texto, cabecera_);
    } else if (columna == QLatin1String("CIUDAD")) {
        if (texto.size() != 5) dm_.Clientes().BuscaCodigoProvincia(texto, cabecera_);
    } else if (columna == QLatin1String("NIF")) {
        // A dash in the text means no letter is added. The header must already be in edit because
        // the field is written directly.
        if (utils::GetCalcularNIF() && cabecera_.isEditing() && !texto.contains('-'))
            cabecera_["NIF"].setAsString(texto + utils::CalculaLetraNIF(texto));
    } else {
        return false;
    }
    return true;
}

// Proposes the name as RAZON_SOCIAL only while that is blank, so one already written is not
// replaced.
void MarcoDocumento::entradaRazonSocial() {
    if (cabecera_.isActive() && cabecera_.isEditing() && cabecera_["RAZON_SOCIAL"].asString().isEmpty())
        cabecera_["RAZON_SOCIAL"].setAsString(cabecera_["NOMBRE"].asString());
}

QWidget* MarcoDocumento::creaTotales(const Totales& t) {
    QWidget* caja = t.titulo ? new QGroupBox(QString::fromUtf8(t.titulo), this) : new QWidget(this);
    caja->setObjectName(t.nombre);
    auto* l = new QGridLayout(caja);
    if (t.sinMargenes) l->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const Total& c : t.columnas) {
        const QString columna = QString::fromUtf8(c.columna);
        const QString texto = QString::fromUtf8(c.etiqueta);
        auto* e = new ui::DbEdit(caja);
        e->setObjectName("DBEdit" + columna);
        e->bind(origenCabecera_, columna);
        if (t.alineaDerecha) e->setAlignment(Qt::AlignRight);
        // Totals the user may change get the window's event filter, like the header's edits; the
        // others are read-only and take focus as focoLectura says.
        if (t.editables.contains(columna)) {
            e->installEventFilter(this);
        } else {
            e->setFixedReadOnly(true);
            e->setFocusPolicy(t.focoLectura);
        }
        auto* r = new QLabel(texto, caja);
        // The name is built from the caption and not from the column, so changing the caption
        // changes the name the label is found by.
        r->setObjectName("Label_" + texto);
        // In a column each total is a row, label then editor; otherwise labels are on row 0 with
        // editors below. The third total (i = 2) takes cells (2,0) and (2,1) in the first case,
        // (0,2) and (1,2) in the second.
        l->addWidget(r, t.enColumna ? i : 0, t.enColumna ? 0 : i);
        l->addWidget(e, t.enColumna ? i : 1, t.enColumna ? 1 : i);
        ++i;
    }
    return caja;
}

ui::DataGrid* MarcoDocumento::creaVencimientos(const Vencimientos& v) {
    // Kept because FechaPago, sirveA and columnasVencimientos work from it later. The dataset must
    // not be null here, as its name is read just below.
    configVencimientos_ = v;
    gridVencimientos_ = new ui::DataGrid(this);
    gridVencimientos_->setObjectName(v.nombre);
    gridVencimientos_->setDatasetModel(new ui::DatasetModel(dm_.Origen(v.dataset->name()), gridVencimientos_));
    gridVencimientos_->setSortOnTitleClick(false);
    if (v.fechaPago)
        connect(gridVencimientos_, &QAbstractItemView::doubleClicked, this,
                [this] { ui::guard([this] { FechaPago(); }); });
    return gridVencimientos_;
}

// Separate from creaVencimientos, which sets no columns; without a grid it does nothing. The
// payment date shows only where the configuration asks for it.
void MarcoDocumento::columnasVencimientos() {
    if (!gridVencimientos_) return;
    ui::DatasetModel* m = gridVencimientos_->datasetModel();
    QStringList columnas{"VENCIMIENTO", "IMPORTE"};
    if (configVencimientos_.fechaPago) columnas << "FECHA_PAGO";
    m->setColumns(columnas);
    m->setColumnTitle("VENCIMIENTO", "Vencimiento");
    m->setColumnTitle("IMPORTE", "Importe");
    if (configVencimientos_.fechaPago) m->setColumnTitle("FECHA_PAGO", "Fecha Pago");
    gridVencimientos_->applyColumnWidths();
}

void MarcoDocumento::vencimientosCabecera(QGridLayout* l, int fila, Qt::FocusPolicy foco) {
    // Ten bare boxes say nothing: each row says what it holds.
    l->addWidget(new QLabel("Vencimientos", l->parentWidget()), fila, 0);
    l->addWidget(new QLabel("Importes", l->parentWidget()), fila + 1, 0);
    for (int i = 1; i <= 5; ++i)
        for (const QString& c : {QString("VENCIMIENTO%1").arg(i), QString("IMPORTE%1").arg(i)}) {
            auto* e = new ui::DbEdit(l->parentWidget());
            e->bind(origenCabecera_, c);
            e->setObjectName("DBEdit" + c);
            e->setFixedReadOnly(true);
            e->setFocusPolicy(foco);
            // The first letter picks the row: VENCIMIENTO3 goes to column 3 of fila, and IMPORTE3
            // right below it on fila + 1.
            l->addWidget(e, c.startsWith('V') ? fila : fila + 1, i);
        }
}

// Stores the chosen date at once in the current due date. Cancelling the picker leaves the row
// untouched.
void MarcoDocumento::FechaPago() {
    db::Dataset* v = configVencimientos_.dataset;
    if (!v || !v->isActive() || v->isEmpty()) return;
    TFSelFecha selector(this);
    if (selector.exec() != QDialog::Accepted) return;
    // A row already in edit stays so, and its other pending changes are posted along with the
    // date.
    if (!v->isEditing()) v->edit();
    (*v)["FECHA_PAGO"].setAsDate(selector.Fecha());
    v->post();
}

// Looks up a document and moves the header to it. The field with the focus decides what is
// searched, so the focus is read before the lookup window takes it.
void MarcoDocumento::Busca() {
    if (busqueda_.clave.isEmpty()) return;
    ui::guard([this] {
        QString campo;
        QString valor;
        QWidget* foco = QApplication::focusWidget();
        if (auto* e = qobject_cast<ui::DbEdit*>(foco); e && e->link().source() == origenCabecera_) {
            campo = e->link().fieldName();
            valor = e->text();
        } else if (auto* c = qobject_cast<ui::DbComboBox*>(foco); c && c->link().source() == origenCabecera_) {
            campo = c->link().fieldName();
            valor = c->currentText();
        }
        const QStringList& clave = busqueda_.clave;
        LocalizaClave v(this, clave);
        // Outside a header field, or on the first key column, the search goes by key; on another
        // field it goes by that field.
        const bool porClave = campo.isEmpty() || campo.compare(clave.first(), Qt::CaseInsensitive) == 0;
        // The key search starts at the document shown; only without one does it start from the
        // text typed.
        const QString actual =
            cabecera_.isActive() && !cabecera_.isEmpty() ? cabecera_[clave.first()].asString() : valor;
        const int r = porClave ? v.Localiza3("MAESTROS", busqueda_.tabla, clave.join(';'), actual)
                               : v.Busca("MAESTROS", busqueda_.tabla, campo);
        // Leaves the header where it is unless a row was taken and each key column has its value.
        if (r != 1 || v.valores.size() != clave.size()) return;
        std::vector<db::Value> k;
        for (int i = 0; i < clave.size(); ++i) {
            const bool entero = cabecera_[clave.at(i)].type() == db::FieldType::Integer;
            // A number as the grid shows it may carry thousands separators.
            QString texto = v.valores.at(i);
            // An integer shown as "1.234" becomes 1234; the minus sign is kept.
            if (entero) texto.remove(QRegularExpression("[^0-9-]"));
            k.emplace_back(entero ? db::Value(texto.toLongLong()) : db::Value(texto));
        }
        // The values go in the order of busqueda_.clave, the same order LocalizaClave filled them
        // in.
        cabecera_.findKey(k);
    });
}

// Made on first use and then kept, so the format picked last is still there the next time the
// document is printed.
TFSelInformeFormato& MarcoDocumento::selectorFormatos() const {
    if (!selectorFormatos_) selectorFormatos_ = new TFSelInformeFormato(const_cast<MarcoDocumento*>(this));
    return *selectorFormatos_;
}

bool MarcoDocumento::imprime(const Impresion& i) {
    TFSelInformeFormato& s = selectorFormatos();
    // The caller's format goes first, then the one left from the last time, and "Standard" when
    // there is neither.
    if (!i.formato.isEmpty()) s.FormatoSeleccionado = i.formato;
    else if (s.FormatoSeleccionado.isEmpty()) s.FormatoSeleccionado = QStringLiteral("Standard");
    // Deferred until events are processed again, so the button is looked for after the call below
    // has begun. The QPointer covers a selector freed before the timer fires.
    if (i.marcaFormato)
        QTimer::singleShot(0, &s, [p = QPointer<TFSelInformeFormato>(&s), formato = s.FormatoSeleccionado] {
            if (!p) return;
            for (QToolButton* b : p->botonesFormato())
                if (b->text().compare(formato, Qt::CaseInsensitive) == 0) b->setFocus();
        });
    if (s.SeleccionaNombreFormato(output::formatosDocumentos() + output::normalizaCarpeta(i.carpeta)) != 1)
        return false;
    const QString formato = s.FormatoSeleccionado;
    const TSalidasImpresion salidas = s.SalidasImpresion;
    // Even an accepted choice prints nothing without a format or an output, or when cancel is
    // among the outputs.
    if (formato.isEmpty() || salidas.vacio() || salidas.contiene(tsiCancelar)) return false;
    // Runs only once the user has confirmed, so cancelling leaves no trace of it.
    if (i.antes) i.antes();
    // The output reads the document through this window's connection when the program installed none.
    output::Servicios& servicios = output::SalidaDocumentos::instancia().servicios;
    const bool propia = !servicios.conexion;
    if (propia) servicios.conexion = &dm_.DatabaseMAESTROS;
    // Takes the connection back however the function ends, also when printing throws. The services
    // are shared and would otherwise keep pointing at this window's connection; one the program
    // installed is left in place.
    struct Restaura {
        output::Servicios& s;
        bool propia;
        ~Restaura() {
            if (propia) s.conexion = nullptr;
        }
    } restaura{servicios, propia};
    ImprimeDocumento(i.carpeta, formato, i.condicion, s.formatoExportacion(), i.clave, salidas, i.destinatario);
    return true;
}

QToolButton* MarcoDocumento::botonParte(QWidget* dueno, const QString& nombre) {
    const QString pista =
        parte_ == Parte::Cliente ? QStringLiteral("Buscar Cliente") : QStringLiteral("Buscar Proveedor");
    QToolButton* b = ui::toolButton(dueno, nombre, "...", pista, [this] { CargaParte(); });
    b->setAutoRaise(false);
    return b;
}

ui::DataWindowKeys* MarcoDocumento::creaTeclas() {
    // navegador_ must exist by now, so creaBarra comes first.
    teclas_ = new ui::DataWindowKeys(this, navegador_);
    // Keys are offered to teclaLineas, which returns true for those it has used up.
    teclas_->filter().setHandler([this](QKeyEvent* e) { return teclaLineas(e); });
    // Ctrl+Delete asks the window's question for what the bar serves, as the button does.
    teclas_->setDeleteQuestion({});
    teclas_->setDelete([this] { Elimina(true); });
    return teclas_;
}

void MarcoDocumento::creaEstado() {
    estado_ = new QStatusBar(this);
    estado_->setObjectName("StatusBar1");
    estado_->setSizeGripEnabled(false);
}

// A window that never called creaEstado simply shows no notices.
void MarcoDocumento::avisa(const QString& texto) {
    if (estado_) estado_->showMessage(texto);
}

QString MarcoDocumento::avisoEstado() const { return estado_ ? estado_->currentMessage() : QString(); }

QToolButton* MarcoDocumento::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

// Opens what is not open yet and notes it for closing; null entries are allowed. The order given
// matters, since cierraDatasets goes through it backwards.
void MarcoDocumento::abreDatasets(std::initializer_list<db::Dataset*> datasets) {
    for (db::Dataset* d : datasets)
        if (d && !d->isActive()) {
            d->open();
            abiertos_.push_back(d);
        }
    // A header that was already open may not scroll again, so its party is noted here as well as
    // in the scroll handler.
    cargado_ = nombreDe(cabecera_);
}

// Same bookkeeping as abreDatasets for a dataset that starts at its last record.
void MarcoDocumento::abreEnElUltimo(db::Dataset& d) {
    if (d.isActive()) return;
    d.openAtLast();
    abiertos_.push_back(&d);
}

QWidget* MarcoDocumento::editNombre() const { return findChild<ui::DbEdit*>("DBEditNOMBRE"); }

bool MarcoDocumento::existeFicha(const QString& nombre) const {
    const QString sql = parte_ == Parte::Cliente ? QStringLiteral("SELECT 1 FROM CLIENTES WHERE NOMBRE = :N")
                                                 : QStringLiteral("SELECT 1 FROM PROVEEDORES WHERE NOMBRE = :N");
    // Any row gives 1 and no row gives null, so the test for null is the test for existence.
    return !db::Query::scalar(dm_.DatabaseMAESTROS, sql, {{"N", nombre}}).isNull();
}

// Fills the header from the party's card and then notes the name, so that cargaOlvidada does not
// load the same card again on saving.
void MarcoDocumento::cargaFicha(const QString& nombre) {
    if (parte_ == Parte::Ninguna) return;
    if (parte_ == Parte::Cliente) dm_.Reparaciones().CargaCliente(nombre, cabecera_);
    else dm_.Compras().CargaProveedor(nombre, cabecera_);
    cargado_ = nombreDe(cabecera_);
}

void MarcoDocumento::CargaParte() {
    if (parte_ == Parte::Ninguna || !cabecera_.isActive()) return;
    // A name typed and not yet stored goes in first (it puts the header in edit).
    if (auto* e = qobject_cast<ui::DbEdit*>(editNombre())) e->store();
    // Storing the typed name normally puts the header in edit; if it is still not editing there is
    // nothing to load into.
    if (!cabecera_.isEditing()) return;
    cargaFicha(cabecera_["NOMBRE"].asString());
    trasCargarParte();
}

// A header saved with a known party's name whose card never came in would
// go out without its tax number, address and terms: the card comes in now.
void MarcoDocumento::cargaOlvidada() {
    const QString nombre = nombreDe(cabecera_);
    // The query comes last, so it runs only for a name that changed. A header stored for A and
    // saved again as A stops at cargado_; changed to B, it goes on only if B has a card.
    if (parte_ == Parte::Ninguna || nombre.isEmpty() || nombre == cargado_ || !existeFicha(nombre)) return;
    cargaFicha(nombre);
    trasCargarParte();
    avisa(parte_ == Parte::Cliente
              ? QStringLiteral("Datos del cliente %1 cargados de su ficha antes de guardar").arg(nombre)
              : QStringLiteral("Datos del proveedor %1 cargados de su ficha antes de guardar").arg(nombre));
}

bool MarcoDocumento::enLineas() const {
    QWidget* f = QApplication::focusWidget();
    // While a cell is being edited the focus is in the editor, a child of the grid, so both cases
    // count.
    return gridLineas_ && f && (f == gridLineas_ || gridLineas_->isAncestorOf(f));
}

void MarcoDocumento::NuevaLinea() {
    if (!gridLineas_ || !lineas_.isActive() || lineas_.isReadOnly()) return;
    // Entering the grid stores a new header first, where the window asks for it.
    gridLineas_->setFocus(Qt::OtherFocusReason);
    // Without a header there is nothing for a line to belong to; one being inserted counts as a
    // header.
    if (!cabecera_.isActive() || (cabecera_.isEmpty() && !cabecera_.isEditing())) return;
    // The line in progress is stored first. If that throws, no new line is added and the user
    // stays on the old one.
    guardaLinea();
    lineas_.append();
    ui::DatasetModel* m = gridLineas_->datasetModel();
    const QHeaderView* h = gridLineas_->horizontalHeader();
    // Puts the cursor on the first column that is visible and can be edited, going by the order on
    // screen, which the user may have changed.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || gridLineas_->columnWidth(c) == 0) continue;
        if (!(m->flags(m->index(lineas_.currentRow(), c)) & Qt::ItemIsEditable)) continue;
        gridLineas_->setCurrentIndex(m->index(lineas_.currentRow(), c));
        break;
    }
}

bool MarcoDocumento::lineaSinArticulo() const {
    // Lines of other kinds (a carrier's shipments) hold no article.
    if (!lineas_.findField("CODIGO_RECAMBIO") || !lineas_.findField("DESCRIPCION")) return false;
    return textoDe(lineas_, "CODIGO_RECAMBIO").isEmpty() && textoDe(lineas_, "DESCRIPCION").isEmpty();
}

// Narrower than lineaSinArticulo: units and price must also be null or zero. A line with only a
// price of 2.50 is not empty, so it is posted and refused with kSinArticulo instead of being
// dropped unnoticed.
bool MarcoDocumento::lineaVacia() const {
    if (!lineaSinArticulo()) return false;
    for (const char* c : {"UNIDADES", "PRECIO"})
        if (const db::Field* f = lineas_.findField(c); f && !f->isNull() && f->asDouble() != 0) return false;
    return true;
}

// Stores or drops the line in edit. It throws when the line cannot be stored, which stops whatever
// the caller meant to do next.
void MarcoDocumento::guardaLinea() {
    if (!lineas_.isActive() || !lineas_.isEditing()) return;
    // The editor still open holds what was typed last.
    if (gridLineas_ && !gridLineas_->commitOpenEditor()) throw db::Abort();
    // Only a line being inserted is dropped; a stored one whose fields were blanked goes to post,
    // where the rule refuses it.
    if (lineas_.state() == db::DatasetState::Insert && lineaVacia()) {
        // Nothing typed, nothing to lose: no question about dropping it.
        dm::SinReglas sin(lineas_, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
        lineas_.cancel();
    } else {
        lineas_.post();
    }
}

// Names what the bar's buttons act on. A source that is neither the lines nor the due dates reads
// as the header.
QString MarcoDocumento::sirveA() const {
    const db::DataSource* s = navegador_ ? navegador_->dataSource() : nullptr;
    if (!s || s == origenCabecera_) return QStringLiteral("Cabecera");
    if (s == origenLineas_) return QStringLiteral("Líneas");
    if (configVencimientos_.dataset && s == dm_.Origen(configVencimientos_.dataset->name()))
        return QStringLiteral("Vencimientos");
    return QStringLiteral("Cabecera");
}

void MarcoDocumento::muestraSirve() {
    if (sirve_) sirve_->setText(QStringLiteral("Barra: ") + sirveA());
}

// Insert adds a line while the grid has the focus; Enter moves to the next
// cell of the line and, after its last one, posts the line and stays on it,
// so what is typed next goes into the lines and never into the header.
bool MarcoDocumento::teclaLineas(QKeyEvent* e) {
    if (!enLineas()) return false;
    if (e->key() == Qt::Key_Insert && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ui::guard([this] { NuevaLinea(); });
        return true;
    }
    if (!esEnter(e)) return false;
    ui::guard([this] {
        const QModelIndex actual = gridLineas_->currentIndex();
        const QHeaderView* h = gridLineas_->horizontalHeader();
        int siguiente = -1;
        // Starts after the current column in screen order and skips hidden or zero-width ones.
        // With five columns and the one at position 3 hidden, Enter at 2 goes to 4; at 4 the loop
        // finds none, siguiente stays -1 and the line is stored.
        for (int v = actual.isValid() ? h->visualIndex(actual.column()) + 1 : 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (!h->isSectionHidden(c) && gridLineas_->columnWidth(c) > 0) {
                siguiente = c;
                break;
            }
        }
        ui::DatasetModel* m = gridLineas_->datasetModel();
        if (siguiente >= 0 && actual.isValid()) {
            gridLineas_->setCurrentIndex(m->index(actual.row(), siguiente));
            return;
        }
        // The last cell: what it holds goes in (leaving it runs its rules), then the line.
        int primera = 0;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) {
                primera = h->logicalIndex(v);
                break;
            }
        // Moving to the first visible column makes the last cell lose its editor before
        // guardaLinea runs, and leaves the cursor at the start of the line.
        if (actual.isValid()) gridLineas_->setCurrentIndex(m->index(actual.row(), primera));
        guardaLinea();
        gridLineas_->setFocus(Qt::OtherFocusReason);
    });
    // The key counts as used even when the guard stopped an error, so Enter does not go on to the
    // rest of the dialog.
    return true;
}

}  // namespace documents
