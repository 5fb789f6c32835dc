/*
 * Keeps sets of profit margins and applies them to articles, and changes article prices by
 * percentages. Both jobs build a CondicionArticulos, SQL text plus its parameters, and use it for
 * the preview as well as for the update, so the two follow the same rules. The free functions
 * build conditions and run updates inside a transaction given by the caller, and never commit. The
 * windows read the editors, own the transaction and decide its end: the margins window commits
 * directly, while the price window runs the update first and asks before committing.
 */
#include "suppliers/margins.h"

#include "cards/card_fields.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace suppliers {

namespace {

const char* const kAyudaMargenes = "DefinnirMargenes.html";

const cards::DefinicionFicha kFichaMargenes{.nombre = "FMargenes",
                                            .titulo = QStringLiteral("Mantenimiento de Márgenes"),
                                            .origen = "TMargenes",
                                            .ayuda = kAyudaMargenes,
                                            .lista = "DBGridMargenes",
                                            .preguntaTeclas = QStringLiteral("¿Desea eliminar este dato?"),
                                            .ancho = 980,
                                            .alto = 560};

const char* const kAyudaCambio = "cambiar_precios.html";

// Adds the code limits, both inclusive. A blank limit adds neither text nor parameter, so that
// side stays open: "A100" with a blank upper code gives only CODIGO_ARTICULO >= :DESDE. The text
// starts with AND, so c.sql must already hold a condition.
void rangoDeCodigos(CondicionArticulos& c, const QString& desde, const QString& hasta) {
    if (!desde.trimmed().isEmpty()) {
        c.sql += " AND CODIGO_ARTICULO >= :DESDE";
        c.params.push_back({"DESDE", desde.trimmed()});
    }
    if (!hasta.trimmed().isEmpty()) {
        c.sql += " AND CODIGO_ARTICULO <= :HASTA";
        c.params.push_back({"HASTA", hasta.trimmed()});
    }
}

// The rows of a select into a plain model for a read-only grid.
void llenaModelo(QStandardItemModel* m, db::Connection& c, db::Transaction* t, const QString& sql,
                 const db::Params& params) {
    // Clears the headers too, so the columns always come from the query now run.
    m->clear();
    db::Query q(c, sql);
    // Without a transaction given, the query keeps its own default; both previews call it that
    // way.
    if (t) q.setTransaction(t);
    q.setParams(params);
    q.execute();
    QStringList titulos;
    for (int i = 0; i < q.columnCount(); ++i) titulos << q.column(i).name;
    m->setHorizontalHeaderLabels(titulos);
    while (q.next()) {
        QList<QStandardItem*> fila;
        for (int i = 0; i < q.columnCount(); ++i) {
            const db::Value& v = q.value(i);
            // A null shows as an empty cell, not as a zero.
            auto* item = new QStandardItem(v.isNull() ? QString() : v.asString());
            // Decimals and floats go to the right so that their digits line up.
            if (v.type() == db::Type::Decimal || v.type() == db::Type::Float)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            fila << item;
        }
        m->appendRow(fila);
    }
}

}  // namespace

// Picks the articles whose family belongs to the named set, within the codes given. The families
// are read from the database by the subquery, so a family still being edited does not count until
// it is posted. A set without families matches no article.
CondicionArticulos CondicionDeMargen(const QString& nombre, const QString& desde, const QString& hasta) {
    CondicionArticulos c{"FAMILIA IN (SELECT FAMILIA FROM MARGENES_FAMILIAS WHERE NOMBRE = :NOMBRE)",
                         {{"NOMBRE", nombre}}};
    rangoDeCodigos(c, desde, hasta);
    return c;
}

// Builds the filter of the price change from three optional parts, and throws when all are blank.
// Family "FRENOS" from code "A" gives 1 = 1 AND FAMILIA = :FAMILIA AND CODIGO_ARTICULO >= :DESDE,
// with two parameters.
CondicionArticulos CondicionDeCambio(const QString& familia, const QString& desde, const QString& hasta) {
    // Always true, so that each part added later can begin with AND whichever of them comes first.
    CondicionArticulos c{"1 = 1", {}};
    if (!familia.trimmed().isEmpty()) {
        c.sql += " AND FAMILIA = :FAMILIA";
        c.params.push_back({"FAMILIA", familia.trimmed()});
    }
    rangoDeCodigos(c, desde, hasta);
    // Every article of the file would change: never without a condition.
    if (c.params.empty())
        throw std::runtime_error(
            QStringLiteral("Indique la familia o los códigos de los artículos que cambiar.").toStdString());
    return c;
}

// Writes the four margins to every article of the set and returns the count given by the
// statement. The caller commits.
int ActualizaMargenes(db::Connection& c, db::Transaction& t, const QString& nombre, const QString& desde,
                      const QString& hasta, const std::array<db::Value, 4>& margenes) {
    CondicionArticulos w = CondicionDeMargen(nombre, desde, hasta);
    db::Params p = w.params;
    // The order is that of margenes: retail, distributor, warranty, exchange. A caller that swaps
    // two values writes them to the wrong columns without any error. The names must match the
    // placeholders of the statement.
    const char* const nombres[] = {"M_PVP", "M_PVD", "M_GARANTIA", "M_CAMBIO"};
    for (int i = 0; i < 4; ++i) p.push_back({nombres[i], margenes[size_t(i)]});
    return int(db::Query::exec(c,
                               "UPDATE ARTICULOS SET BENEFICIO_PVP = :M_PVP, BENEFICIO_PVD = :M_PVD, "
                               "BENEFICIO_PVM = :M_GARANTIA, BENEFICIO_PC = :M_CAMBIO WHERE " +
                                   w.sql,
                               p, &t));
}

// Multiplies each price by its factor and then works out the prices with VAT, in two statements on
// the same transaction. The changes build on the current prices: 10 % applied twice takes 100 to
// 110 and then to 121. Throws if no column is left to change; otherwise it returns the count of
// the first statement, and the caller commits or rolls back.
int CambiaPrecios(db::Connection& c, db::Transaction& t, const CondicionArticulos& filtro,
                  const PorcentajesCambio& porcentajes) {
    // Column, its factor's parameter, the price with VAT it gives.
    const struct {
        const char* columna;
        const char* factor;
        // Null for the cost, which has no price with VAT.
        const char* conIva;
    } columnas[] = {
        {"COSTE", "F_COSTE", nullptr},
        {"PRECIO", "F_PVP", "PRECIO_CON_IVA"},
        {"PRECIO_DISTRIBUIDOR", "F_PVD", "PRECIO_DISTRIBUIDOR_IVA"},
        {"PRECIO_GARANTIA", "F_GARANTIA", "PRECIO_GARANTIA_IVA"},
        {"PRECIO_CAMBIO", "F_CAMBIO", "PRECIO_CAMBIO_IVA"},
    };
    // a collects the assignments of the first statement, b those of the second.
    QStringList a, b;
    // A copy, as the factors are added only for the first statement; the second has no factor in
    // it and takes the filter's own parameters.
    db::Params pa = filtro.params;
    for (int i = 0; i < 5; ++i) {
        // A rise of 2.5 gives 1 + 2.5 / 100 = 1.025, a cut of 20 gives 0.8. A percentage of 0
        // gives 1: the price stays the same, but the column still takes part and its price with
        // VAT is worked out again.
        const double factor = 1 + porcentajes[size_t(i)] / 100;
        // The price with VAT of that column is skipped along with it, so both keep their values.
        if (factor == 0) continue;  // -100 %: the column is left out
        a << QString("%1 = %1 * :%2").arg(columnas[i].columna, columnas[i].factor);
        // Bound as a decimal with five places, enough for the four that a percentage with two
        // decimals needs: 12.34 becomes 1.1234.
        pa.push_back({columnas[i].factor, db::Value(db::Decimal::fromDouble(factor, 5))});
        if (columnas[i].conIva)
            b << QString(
                     "%1 = %2 * (1 + COALESCE((SELECT V.IVA FROM TIPOS_DE_IVA V WHERE V.TIPO = "
                     "ARTICULOS.TIPO_IVA), 0) / 100.00)")
                     .arg(columnas[i].conIva, columnas[i].columna);
    }
    if (a.isEmpty()) throw std::runtime_error("No hay ninguna columna que cambiar: todos los porcentajes son -100.");
    const int cambiados =
        int(db::Query::exec(c, "UPDATE ARTICULOS SET " + a.join(", ") + " WHERE " + filtro.sql, pa, &t));
    // A separate statement, because within one UPDATE the right-hand sides see the old values.
    // With a price of 100, a rise of 10 % and VAT of 21, the first statement leaves 110 and this
    // one gives 110 * 1.21 = 133.10; in a single statement it would be 121. An article whose VAT
    // type has no rate counts as 0 %. The filter uses only family and code, which the first
    // statement does not touch, so both reach the same articles.
    if (!b.isEmpty())
        db::Query::exec(c, "UPDATE ARTICULOS SET " + b.join(", ") + " WHERE " + filtro.sql, filtro.params, &t);
    return cambiados;
}

// ---- margins window ---------------------------------------------------------------

TFMargenes::TFMargenes(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaMargenes, parent), margenes_(dm.TMargenes), familias_(dm.TMargenesFamilias) {
    // A new set starts at its name.
    antesInsertar_ = db::ScopedHandler(*margenes_, db::DatasetEvent::BeforeInsert, [this](db::Dataset&) {
        // The name is on the first page, and Selecciona may have left the result page in front.
        paginas()->setCurrentIndex(0);
        if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    });
    anadeBotones({
        {"btnEliminar", "Eliminar", "Eliminar Proveedor", [this] { Elimina(); }},
        {"btnBuscar", "Buscar", "Buscar Proveedor", [this] { Busca(); }},
        {"btnImprimir", "Imprimir", "Imprimir", {}},
        {"btnSeleccionar", "Seleccionar", "Seleccionar", [this] { Selecciona(); }},
        {"btnActualizar", "Actualizar Productos", "Actualizar Productos", [this] { Actualiza(); }},
    });
    connect(navegador(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        // The handler above runs before the new row exists; this sets the focus again once the
        // navigator has done its insert, and only when it was on the sets, not on the families.
        if (b == ui::DbNavigator::Insert && navegador()->dataset() == margenes_)
            if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    });

    // Filled in by paginaMargen while monta builds the pages, and used further down, so the grid's
    // set-up has to come after monta.
    ui::DataGrid* gf = nullptr;
    monta({
        {"Margen", [&] { return paginaMargen(gf); }},
        {"Resultado",
         [this] {
             filas_ = new QStandardItemModel(this);
             // The table is itself the page, which is what lets Selecciona bring it to the front
             // with setCurrentWidget.
             resultado_ = new QTableView;
             resultado_->setObjectName("DBGridResultado");
             resultado_->setModel(filas_);
             resultado_->setEditTriggers(QAbstractItemView::NoEditTriggers);
             return resultado_;
         }},
    });
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    teclas().addKey(QKeyCombination(Qt::Key_F3), [this] { cards::BorraCampoEnfocado(this); });
    new ui::PositionSaver(this, "FMargenes");

    // Read before the opening. Index 0 is the sets and 1 the families, as in done() and the
    // destructor, which close only what this window opened.
    abrio_[0] = !margenes_->isActive();
    abrio_[1] = !familias_->isActive();
    margenes_->open();
    familias_->open();
    muestraLista();
    QStringList lfam;
    // If the families cannot be loaded the error is shown and the window still opens, with an
    // empty pick list.
    ui::guard([&] { dm_.Clientes().CargaComboTabla("FAMILIAS", "FAMILA", lfam); });
    gf->datasetModel()->setColumns({"FAMILIA"});
    gf->datasetModel()->setPickList("FAMILIA", lfam);
    gf->applyColumnWidths();
}

// Builds the page with the editors of the set and the grid of its families, and gives that grid
// back through gf, since the constructor can only set its columns after the datasets are open.
QWidget* TFMargenes::paginaMargen(ui::DataGrid*& gf) {
    auto* ficha = new QWidget;
    ficha->setObjectName("TabMargen");
    auto* l = new QGridLayout(ficha);
    const struct {
        const char* columna;
        const char* etiqueta;
    } campos[] = {
        {"NOMBRE", "Nombre"},
        {"CODIGO1", "Menor Código "},
        {"CODIGO2", "Mayor Código "},
        {"MARGEN_PVP", "Margen PVP"},
        {"MARGEN_PVD", "Márgen PVD"},
        {"MARGEN_GARANTIA", "Margen Garantía"},
        {"MARGEN_CAMBIO", "Margen Cambio"},
    };
    QToolButton* buscarCodigo = ui::toolButton(
        ficha, "sbBuscarCodigo", "...", QStringLiteral("Buscar Artículo"), [this] { BuscaCodigo(); }, false);
    int f = 0;
    for (const auto& c : campos) {
        ui::DbEdit* e = cards::NuevoEdit(ficha, origen_, c.columna);
        // Row 0 is the name, the only editor kept in capitals.
        if (f == 0) cards::MantenMayusculas(e);
        l->addWidget(cards::Etiqueta(c.etiqueta, ficha), f, 0);
        l->addWidget(e, f, 1);
        // Placed at row 1 and two rows high, so one button stands beside both code editors.
        if (f == 1) l->addWidget(buscarCodigo, f, 2, 2, 1);
        ++f;
    }
    // The lookup button serves the code edit that has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this, buscarCodigo](QWidget*, QWidget* ahora) {
        // When the focus goes to another window or out of the program, the button and the
        // remembered editor stay as they were, so the lookup window itself does not upset them.
        if (!ahora || ahora->window() != this) return;
        auto* e = qobject_cast<ui::DbEdit*>(ahora);
        const bool codigo = e && (e == edit("CODIGO1") || e == edit("CODIGO2"));
        // Remembered for BuscaCodigo, which works on this editor and not on whatever has the focus
        // when it runs.
        if (codigo) ultimoCodigo_ = e;
        buscarCodigo->setEnabled(codigo);
    });
    auto* cajaFamilias = new QGroupBox("Familias", ficha);
    auto* lf = new QVBoxLayout(cajaFamilias);
    gf = new ui::DataGrid(cajaFamilias);
    gf->setObjectName("DBGridFamilias");
    gf->setDatasetModel(new ui::DatasetModel(dm_.Origen("TMargenesFamilias"), gf));
    lf->addWidget(gf);
    // After the loop f is 7, so the box spans eight rows, 0 to 7: the seven editors and the empty
    // row 7, which takes the spare height.
    l->addWidget(cajaFamilias, 0, 3, f + 1, 1);
    l->setColumnStretch(1, 1);
    l->setColumnStretch(3, 1);
    l->setRowStretch(f, 1);

    return ficha;
}

TFMargenes::~TFMargenes() {
    // The focus can still move while the child widgets are being destroyed, and the connected
    // lambda calls edit() on this window, so it is cut off first.
    disconnect(qApp, nullptr, this, nullptr);
    // Families before sets. After a completed done() both flags are false and nothing happens
    // here; otherwise pending edits are cancelled, unlike in done(), which saves them.
    for (int i : {1, 0}) {
        db::Dataset* d = i ? familias_ : margenes_;
        if (abrio_[i] && d->isActive()) {
            if (d->isEditing()) d->cancel();
            d->close();
        }
    }
}

ui::DbEdit* TFMargenes::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }
ui::DataGrid* TFMargenes::grid(const QString& nombre) const { return findChild<ui::DataGrid*>(nombre); }
QToolButton* TFMargenes::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

// The text of the focused editor is stored in its field first, or a post would save the record
// without it. Then the set is posted, and after it the families. Errors go to the caller; done()
// catches them to keep the window open.
void TFMargenes::guardaPendiente() {
    if (QWidget* f = focusWidget())
        if (auto* e = qobject_cast<ui::DbEdit*>(f)) e->store();
    if (margenes_->isEditing()) margenes_->post();
    if (familias_->isEditing()) familias_->post();
}

void TFMargenes::Selecciona() {
    // Comes first because the query reads the set's families from the database and the codes from
    // the record.
    guardaPendiente();
    if (!margenes_->isActive() || margenes_->isEmpty()) return;
    db::Dataset& m = *margenes_;
    // The same condition that Actualiza uses, so the list shows the articles that the update would
    // reach with the same data.
    const CondicionArticulos w =
        CondicionDeMargen(m["NOMBRE"].asString(), m["CODIGO1"].asString(), m["CODIGO2"].asString());
    llenaModelo(filas_, dm_.DatabaseMAESTROS, nullptr,
                "SELECT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, FAMILIA, BENEFICIO_PVP AS M_PVP, BENEFICIO_PVD AS "
                "M_PVD, BENEFICIO_PVM AS M_PVM FROM ARTICULOS WHERE " +
                    w.sql + " ORDER BY CODIGO_ARTICULO",
                w.params);
    resultado_->resizeColumnsToContents();
    paginas()->setCurrentWidget(resultado_);
}

// Applies the current set to its articles in a transaction of its own, without a question, and
// then puts the statement on the clipboard.
void TFMargenes::Actualiza() {
    guardaPendiente();
    if (!margenes_->isActive() || margenes_->isEmpty()) return;
    db::Dataset& m = *margenes_;
    // Qt stacks these cursors, so each one set must be restored exactly once, on the normal path
    // and on the error path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        db::Transaction t(dm_.DatabaseMAESTROS);
        db::TransactionGuard guarda(t);
        ActualizaMargenes(dm_.DatabaseMAESTROS, t, m["NOMBRE"].asString(), m["CODIGO1"].asString(),
                          m["CODIGO2"].asString(),
                          {m["MARGEN_PVP"].value(), m["MARGEN_PVD"].value(), m["MARGEN_GARANTIA"].value(),
                           m["MARGEN_CAMBIO"].value()});
        guarda.commit();
    } catch (...) {
        // The guard and its transaction have already gone out of scope here without a commit. The
        // error goes on to the caller once the cursor is back.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The statement as run, its values as parameters, for whoever looks at it.
    QApplication::clipboard()->setText(
        "UPDATE ARTICULOS SET BENEFICIO_PVP = :M_PVP, BENEFICIO_PVD = :M_PVD, BENEFICIO_PVM = :M_GARANTIA, "
        "BENEFICIO_PC = :M_CAMBIO WHERE " +
        CondicionDeMargen({}, m["CODIGO1"].asString(), m["CODIGO2"].asString()).sql);
    ui::Messages::information("Margenes Actualizados");
}

// Tries the general lookup first. If that throws, it searches by a single field instead: that of
// the focused editor when it belongs to the sets, and NOMBRE otherwise.
void TFMargenes::Busca() {
    TVLoc v(this);
    int r;
    try {
        r = v.Localiza("MAESTROS", "MARGENES", {});
    } catch (const std::exception&) {
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        const bool propio = e && e->window() == this && e->link().source() == origen_;
        r = v.Busca("MAESTROS", "MARGENES", propio ? e->link().fieldName() : QStringLiteral("NOMBRE"));
    }
    // Sets are found by their name, so the key goes in as text.
    if (r == 1) margenes_->findKey({db::Value(v.Clave->text())});
}

void TFMargenes::Elimina() {
    if (!margenes_->isActive() || margenes_->isEmpty()) return;
    if (!ui::Messages::askYes("Desea eliminar este dato ?")) return;
    margenes_->deleteRecord();
}

void TFMargenes::BuscaCodigo() {
    // Null until one of the two code editors has had the focus.
    ui::DbEdit* e = ultimoCodigo_;
    if (!e) return;
    TVLoc v(this);
    if (v.Localiza2("MAESTROS", "ARTICULOS", {}, e->text()) != 1) return;
    // Only after a code was chosen, so a cancelled lookup does not put the set into edit. A record
    // already being edited or inserted goes on as it is.
    if (!margenes_->isEditing()) margenes_->edit();
    (*margenes_)[e->link().fieldName()].setAsString(v.Clave->text());
}

// Saves and closes. If saving fails the error is shown and the base done() is not called, so the
// window stays open with the data in it.
void TFMargenes::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!ui::guard([this] { guardaPendiente(); })) return;
    for (int i : {1, 0}) {
        db::Dataset* d = i ? familias_ : margenes_;
        if (abrio_[i] && d->isActive()) d->close();
        // Tells the destructor that there is nothing left for it to close.
        abrio_[i] = false;
    }
    antesInsertar_ = {};
    cards::MarcoFicha::done(r);
}

// ---- bulk price change ------------------------------------------------------------

TFCambiaPrecios::TFCambiaPrecios(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCambiaPrecios");
    setWindowTitle("Cambiar Precios");
    auto* filtro = new QGridLayout;
    familia_ = new QComboBox(this);
    familia_->setObjectName("cbFamilia");
    familia_->setEditable(true);
    QStringList lfam;
    ui::guard([&] { dm_.Clientes().CargaComboTabla("FAMILIAS", "FAMILA", lfam); });
    familia_->addItems(lfam);
    // Adding items to an empty combo box selects the first one, which would leave its family in
    // the filter without the user having chosen it.
    familia_->setCurrentIndex(-1);
    familia_->setEditText({});
    desde_ = new QLineEdit(this);
    desde_->setObjectName("eMenorCodigo");
    desde_->setMaxLength(16);
    hasta_ = new QLineEdit(this);
    hasta_->setObjectName("eMayorCodigo");
    hasta_->setMaxLength(16);
    filtro->addWidget(new QLabel("Familia", this), 0, 0);
    filtro->addWidget(familia_, 0, 1);
    filtro->addWidget(new QLabel(QStringLiteral("Menor Código"), this), 1, 0);
    filtro->addWidget(desde_, 1, 1);
    filtro->addWidget(new QLabel(QStringLiteral("Mayor Código"), this), 2, 0);
    filtro->addWidget(hasta_, 2, 1);
    const char* const titulos[] = {"% Coste", "% PVP", "% PVD", "% Garantía", "% Cambio"};
    auto* cambios = new QHBoxLayout;
    // The position links each box to its price: CambiaPrecios reads the percentages in this same
    // order, cost, retail, distributor, warranty, exchange.
    for (int i = 0; i < 5; ++i) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QString("sePorcentaje%1").arg(i));
        s->setDecimals(2);
        // With -100 as the lowest value the factor cannot go below 0, and -100 itself is what
        // leaves a column out.
        s->setRange(-100, 100000);
        s->setSuffix("%");
        s->setValue(0);
        porcentajes_[size_t(i)] = s;
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(QString::fromUtf8(titulos[i]), this));
        v->addWidget(s);
        cambios->addLayout(v);
    }
    auto* botones = new QHBoxLayout;
    const struct {
        const char* nombre;
        const char* texto;
        const char* pista;
    } bs[] = {{"btnVer", "&Ver", "Ver antes de modificar"},
              {"btnActualizar", "Comenzar actualización", "Comenzar actualización"},
              {"btnAyuda", "A&yuda", "Ayuda"},
              {"btnCerrar", "&Cerrar", "Cerrar"}};
    for (const auto& b : bs)
        botones->addWidget(ui::toolButton(this, b.nombre, QString::fromUtf8(b.texto), QString::fromUtf8(b.pista)));
    // boton() finds the buttons by object name, so they have to exist before these connections.
    // The guard turns the errors thrown by the condition, such as a filter left blank, into
    // messages.
    connect(boton("btnVer"), &QToolButton::clicked, this, [this] { ui::guard([this] { Ver(); }); });
    connect(boton("btnActualizar"), &QToolButton::clicked, this, [this] { ui::guard([this] { Actualiza(); }); });
    connect(boton("btnAyuda"), &QToolButton::clicked, this, [] { TFHelp::MuestraTema(kAyudaCambio); });
    connect(boton("btnCerrar"), &QToolButton::clicked, this, &QDialog::accept);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { TFHelp::MuestraTema(kAyudaCambio); });

    filas_ = new QStandardItemModel(this);
    vista_ = new QTableView(this);
    vista_->setObjectName("DBGridArticulos");
    vista_->setModel(filas_);
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* caja = new QGroupBox(QStringLiteral("Artículos Seleccionados"), this);
    auto* lc = new QVBoxLayout(caja);
    lc->addWidget(vista_);

    auto* capa = new QVBoxLayout(this);
    capa->addLayout(filtro);
    capa->addLayout(cambios);
    capa->addLayout(botones);
    capa->addWidget(caja, 1);
    new ui::PositionSaver(this, "FCambiaPrecios");
    resize(820, 560);
}

QToolButton* TFCambiaPrecios::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

// Read from the editors at each call, so it always reflects what they hold at that moment. Throws
// when the three are blank.
CondicionArticulos TFCambiaPrecios::condicion() const {
    return CondicionDeCambio(familia_->currentText(), desde_->text(), hasta_->text());
}

// Shows the articles with their present prices; the percentages play no part here.
void TFCambiaPrecios::Ver() {
    const CondicionArticulos w = condicion();
    llenaModelo(filas_, dm_.DatabaseMAESTROS, nullptr,
                "SELECT DISTINCT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, PRECIO_CON_IVA, COSTE FROM ARTICULOS "
                "WHERE " +
                    w.sql + " ORDER BY CODIGO_ARTICULO",
                w.params);
    vista_->resizeColumnsToContents();
}

// Runs the change before asking, so the question can give the real count of articles. Until the
// answer the new prices are pending in this transaction: OK commits them and any other answer
// rolls them back.
void TFCambiaPrecios::Actualiza() {
    // Only what the preview shows is changed: with nothing shown, say how to show it.
    if (filas_->rowCount() == 0) {
        ui::Messages::information(
            QStringLiteral("No hay artículos seleccionados: pulse «Ver» para ver los que se "
                           "cambiarán."));
        return;
    }
    const CondicionArticulos w = condicion();
    PorcentajesCambio p{};
    for (int i = 0; i < 5; ++i) p[size_t(i)] = porcentajes_[size_t(i)]->value();
    // Declared before its guard, so the guard is destroyed first, also when CambiaPrecios throws
    // and the question is never reached.
    db::Transaction t(dm_.DatabaseMAESTROS);
    db::TransactionGuard guarda(t);
    const int n = CambiaPrecios(dm_.DatabaseMAESTROS, t, w, p);
    if (ui::Messages::askOk(QStringLiteral("¿Desea actualizar los %1 artículos seleccionados?").arg(n)))
        guarda.commit();
    else guarda.rollback();
}

}  // namespace suppliers
