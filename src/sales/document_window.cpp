/*
 * Runs the window of a sales document: it builds the pages, lines grid and totals from a
 * DefinicionDocumento and keeps them in step with a header and a lines dataset received by
 * reference. Editors are kept by column name in controles_; eventFilter uses that table to turn a
 * lost focus into salidaCampo, much as the grid turns a left cell into salidaColumna. Header
 * moves, customer changes and a new shipping code lead to trasMover, which refreshes the e-mail,
 * price type and shipping address. Printing and recalculating save the pending line before they
 * read anything.
 */
#include "sales/document_window.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/utils/folders.h"
#include "core/utils/money.h"
#include "core/utils/parameters.h"
#include "core/windows/help_viewer.h"
#include "core/windows/incident_register.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "datamodule/stock_ops.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sales {

namespace {

// The totals footer, in the order shown.
const documents::Totales kTotalesDoc{"PanelTotales",
                                     {{"BRUTO", "Total Bruto"},
                                      {"IMPORTE_DESCUENTO", "Descuento"},
                                      {"IMPORTE_DPP", "Dto. Pronto Pago"},
                                      {"BASE_IMPONIBLE", "Base Imponible"},
                                      {"CUOTA_IVA", "Cuota de IVA"},
                                      {"CUOTA_RE", "Cuota de RE"},
                                      {"LIQUIDO", "Total Líquido"}},
                                     {},
                                     false,
                                     nullptr,
                                     Qt::ClickFocus};

// Columns whose exit recalculates the totals.
bool cambiaTotales(const QString& c) {
    return c == QLatin1String("DESCUENTO") || c == QLatin1String("DPP") || c == QLatin1String("TIPO_IVA") ||
           c == QLatin1String("TIPO_RE");
}

}  // namespace

// The base class is initialised before the members, so def.cliente is read before def is moved
// into def_; from there on the code must use def_. The body's order matters too: construye creates
// the grid and the e-mail label that abre and trasMover use without a null check.
VentanaDocumento::VentanaDocumento(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, DefinicionDocumento def,
                                   QWidget* parent)
    : documents::MarcoDocumento(dm, cabecera, lineas,
                                def.cliente ? documents::Parte::Cliente : documents::Parte::Ninguna, parent),
      cab_(cabecera),
      lin_(lineas),
      origenCab_(origenCabecera_),
      origenLin_(origenLineas_),
      def_(std::move(def)) {
    setObjectName(def_.objeto);
    setWindowTitle(QString::fromUtf8(def_.titulo));
    configuraBusqueda({def_.tabla, {def_.clave}});
    construye();
    trasMover_ = db::ScopedHandler(cab_, db::DatasetEvent::AfterScroll, [this](db::Dataset&) { trasMover(); });
    abre();
    new ui::PositionSaver(this, def_.objeto);
}

// Cuts the connections from the application object to this window at the start of destruction,
// while the members a slot might touch still exist.
VentanaDocumento::~VentanaDocumento() { disconnect(qApp, nullptr, this, nullptr); }

void VentanaDocumento::abre() {
    // Opening and positioning scroll the header; with this flag set trasMover returns at once, so
    // its query runs a single time, from the explicit call at the end.
    abriendo_ = true;
    // It shows the last document: the headers read from the end only.
    if (!cab_.isEditing()) abreEnElUltimo(cab_);
    abreDatasets({&cab_, &lin_});
    ui::DataGrid* grid_ = gridLineas();
    ui::DatasetModel* m = grid_->datasetModel();
    m->setColumns(def_.columnas);
    for (const auto& [campo, titulo] : def_.titulos) m->setColumnTitle(campo, titulo);
    grid_->applyColumnWidths();
    // Drops the first letter of the object name: "FAlbaranesVentas" gives
    // "AlbaranesVentas.DBGrid1". This name selects the files of the grid's layout, so changing
    // def_.objeto also changes which layout is loaded.
    const QString nombre = QString(def_.objeto).mid(1) + ".DBGrid1";
    grid_->setLayoutFiles(utils::GetFicheroGrid(nombre), utils::GetFicheroGridOriginal(nombre));
    grid_->loadLastLayout();
    // A header already being edited keeps its place, here as in the opening above; the jump to the
    // last document is for a dataset at rest.
    if (!cab_.isEditing()) cab_.last();
    abriendo_ = false;
    trasMover();
}

void VentanaDocumento::guardaAlSalir() {
    // The lines first: a pending line belongs to the header being closed.
    if (lin_.isEditing() && !lin_["CODIGO_RECAMBIO"].asString().trimmed().isEmpty()) lin_.post();
}

// Clears crear_ so that showing the window does not append a document. The search comes before
// exec, so the window appears already placed on the number.
int VentanaDocumento::Muestra(int numero) {
    crear_ = false;
    ui::guard([&] { cab_.findKey({db::Value(numero)}); });
    return exec();
}

// Only notes what is wanted; the document itself is appended by showEvent once the window is
// visible, inside exec.
int VentanaDocumento::CreaDocumento(const QString& nombre) {
    crear_ = true;
    nombreCrear_ = nombre;
    return exec();
}

void VentanaDocumento::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The exchange reads and clears the flag in one step, so a later show of the same window does
    // not append a second document.
    if (!std::exchange(crear_, false)) return;
    // The lambda runs after this method has returned, so it captures its own copy of the name.
    // Passing this as the timer's context cancels the call if the window is destroyed first.
    const QString nombre = nombreCrear_;
    // After the window is up: the lookup the customer load may open belongs over it.
    QTimer::singleShot(0, this, [this, nombre] {
        ui::guard([&] {
            cab_.append();
            cab_["NOMBRE"].setAsString(nombre);
            cargaFicha(nombre);
            trasMover();
            gridLineas()->setFocus();
            lin_.append();
        });
    });
}

QString VentanaDocumento::almacen() const { return ParametrosUsuario.Almacen; }

// Reads the label that trasMover fills, so the recipient is that of the last refresh and not a new
// query.
QString VentanaDocumento::destinatario() const { return email_->text(); }

// barras_ stays null in a window that does not create the check box, and that counts as off.
bool VentanaDocumento::codigoBarras() const { return barras_ && barras_->isChecked(); }

// Refreshes what depends on the header's customer and shipping code. The e-mail is reset first, so
// the previous customer's address does not remain when the new one is not found or the document
// has no customer.
void VentanaDocumento::trasMover() {
    if (abriendo_) return;  // the opening runs it once, on the note it opens on
    email_->setText(QStringLiteral("<email>"));
    if (!cab_.isActive() || !def_.cliente) return;
    // The customer's e-mail and price type and the shipping address the code
    // names, in one statement kept prepared: it runs on every move.
    db::CachedQuery q(dm_.DatabaseMAESTROS,
                      "SELECT C.NOMBRE, C.EMAIL, C.DISTRIBUIDOR, D.NOMBRE, D.CALLE, D.DISTRITO, D.CIUDAD, "
                      "D.PROVINCIA, D.CONTACTO, D.TELEFONO1, D.TELEFONO2, D.FAX, D.EMAIL FROM RDB$DATABASE "
                      "LEFT JOIN CLIENTES C ON C.NOMBRE = :NOMBRE "
                      "LEFT JOIN CLIENTES_DIRECCIONES D ON D.NOMBRE = :NOMBRE_ENVIO AND D.CODIGO = :CODIGO");
    // RDB$DATABASE holds exactly one row, so the left joins return a row even when neither
    // customer nor address exists. Hence the null tests on column 0 (customer) and column 3
    // (address) below: a row alone proves nothing.
    const QString nombre = cab_["NOMBRE"].asString();
    q->setParam("NOMBRE", nombre);
    q->setParam("NOMBRE_ENVIO", nombre);
    // Not each header has a shipping code column; without it an empty string is searched for.
    q->setParam("CODIGO", cab_.findField("CODIGO_ENVIO") ? cab_["CODIGO_ENVIO"].asString() : QString());
    q->executeForFirstRow();
    const bool hay = q->next();
    if (hay && !q->value(0).isNull()) {
        email_->setText(q->value(1).asString());
        // A distributor gets price type 3, other customers 1. When the customer is not found the
        // previous type is kept.
        tipoPrecio_ = q->value(2).asBool() ? 3 : 1;
    }
    QStringList texto;
    if (hay && !q->value(3).isNull()) {
        // Counts from column 4, the street: v(0) is CALLE, v(1) and v(2) are postcode and city on
        // one line, v(5) to v(7) the two telephones and the fax, v(8) the e-mail in column 12.
        // Adding a column to the SELECT before these shifts them all.
        const auto v = [&](int i) { return q->value(4 + i).asString(); };
        texto << v(0) << (v(1) + " " + v(2)).trimmed() << v(3) << v(4) << QStringList{v(5), v(6), v(7)}.join("  ")
              << v(8);
    }
    q->close();
    // The label exists only when the shipping page was built. With no address found the text is
    // empty, which wipes that of the previous document.
    if (QLabel* envio = findChild<QLabel*>("lDireccionEnvio")) envio->setText(texto.join('\n'));
}

QToolButton* VentanaDocumento::anadeBoton(const char* nombre, const char* texto, const char* pista,
                                          std::function<void()> accion, bool disponible) {
    return barraSuperior()->add(nombre, QString::fromUtf8(texto), QString::fromUtf8(pista), std::move(accion),
                                disponible);
}

// Qt::Key_unknown stands for an option without a shortcut. The key goes to teclas() only if the
// option is available, so a disabled entry cannot be run from the keyboard. It needs the menu and
// the key filter, both made by construye.
void VentanaDocumento::anadeOpcion(const char* texto, QKeyCombination tecla, std::function<void()> accion,
                                   bool disponible) {
    QAction* a = opciones_->addAction(QString::fromUtf8(texto));
    if (tecla.key() != Qt::Key_unknown) a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WidgetShortcut);  // the window's key filter runs it
    a->setEnabled(disponible);
    connect(a, &QAction::triggered, this, [accion] { ui::guard(accion); });
    if (disponible && tecla.key() != Qt::Key_unknown) teclas().addKey(tecla, accion);
}

void VentanaDocumento::anadeBotonesDocumento(const char* pistaEliminar, const char* pistaBuscar,
                                             const char* pistaImprimir) {
    anadeBoton("btnEliminar", "Eliminar", pistaEliminar, [this] { Elimina(); });
    anadeBoton("btnBuscar", "Buscar", pistaBuscar, [this] { Busca(); });
    anadeBoton("btnImprimir", "Imprimir", pistaImprimir, [this] { Imprime(); });
}

// An option that opens another window is enabled if its registry entry is filled at this moment.
// The test is not repeated, so the entries must be registered before the window is built.
void VentanaDocumento::anadeOpcionesDocumento() {
    registry::Entradas& e = registry::entradas();
    const auto ctrl = [](Qt::Key k) { return QKeyCombination(Qt::ControlModifier, k); };
    anadeOpcion("Buscar", QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    anadeOpcion(
        "Mostrar Cliente", ctrl(Qt::Key_L), [this] { MuestraCliente(); }, bool(e.TFClientes.Muestra));
    anadeOpcion(
        "Mostrar Ficha de Artículo", ctrl(Qt::Key_R), [this] { FichaArticulo(); }, bool(e.TFRMArticulos.Muestra));
    anadeOpcion("Registrar Incidencia", QKeyCombination(Qt::Key_F12), [this] { RegistraIncidencia(); });
    anadeOpcion(
        "Entrada Rápida de Artículos", ctrl(Qt::Key_O), [this] { EntradaRapida(); },
        bool(e.TFRMArticulosRapido.Muestra));
}

QToolButton* VentanaDocumento::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

QWidget* VentanaDocumento::control(const QString& columna) const { return controles_.value(columna); }

// Null for an unknown column and also for an editor of another kind, such as a combo; callers must
// check.
ui::DbEdit* VentanaDocumento::edit(const QString& columna) const {
    return qobject_cast<ui::DbEdit*>(controles_.value(columna));
}

// Creates the controls in dependency order: the toolbar before its menu, the lines grid before the
// connection to cellLeft, the navigator and keys last.
void VentanaDocumento::construye() {
    // Toolbar: navigator, the delete, search and print buttons, the
    // window's own, then the options, help and exit.
    ui::TopBar* barra = creaBarra();
    opciones_ = new QMenu(this);
    opciones_->setObjectName("pmOpciones");
    barra->addOptions(opciones_);
    const QString ayuda = def_.ayuda;
    barra->addHelpAndExit([ayuda] { TFHelp::MuestraTema(ayuda); }, this);

    paginas_ = new QTabWidget(this);
    paginas_->setObjectName("PageControl1");
    datos_ = construyeCampos(CampoCabecera::Datos);
    paginas_->addTab(datos_, "Datos");
    // Built even for a document without a customer, because this page creates email_, which
    // trasMover writes in any case. Such a document keeps it hidden instead of adding it as a tab.
    QWidget* facturacion = construyeCampos(CampoCabecera::Facturacion);
    if (def_.cliente) {
        paginas_->addTab(facturacion, QStringLiteral("Facturación"));
        paginas_->addTab(construyeEnvios(), QStringLiteral("Envíos"));
        auto* notas = new ui::DbMemo(this);
        notas->setObjectName("DBMemoNOTAS");
        notas->bind(origenCab_, "NOTAS");
        controles_.insert("NOTAS", notas);
        paginas_->addTab(notas, "Notas");
    } else {
        facturacion->hide();
    }

    QWidget* lineas = creaLineas("DBGrid1");
    // Leaving a cell runs the article and price rules only while a line is being edited; merely
    // moving through the grid changes nothing.
    connect(gridLineas(), &ui::DataGrid::cellLeft, this, [this](int, int, const QString& campo) {
        ui::guard([&] {
            if (lin_.isEditing()) salidaColumna(campo);
        });
    });

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra);
    capa->addWidget(paginas_);
    capa->addWidget(lineas, 1);
    if (def_.totales) capa->addWidget(construyeTotales());
    creaEstado();
    capa->addWidget(estado());

    ui::DbNavigator* navegador_ = navegador();
    navegador_->followFocus(this, origenCab_);
    // The navigator serves the header or the lines, depending on the focus. Only a new header
    // moves the focus to the document's key field; a new line leaves it where it is.
    connect(navegador_, &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert && navegador()->dataset() == &cab_)
            if (QWidget* n = control(def_.clave)) n->setFocus();
    });
    ui::DataWindowKeys* teclas_ = creaTeclas();
    teclas_->setHelp([ayuda] { TFHelp::MuestraTema(ayuda); });
    // These two keys are set here as well as in anadeOpcionesDocumento, so they also work in
    // windows that do not add that group of options.
    teclas_->addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    teclas_->addKey(QKeyCombination(Qt::Key_F12), [this] { RegistraIncidencia(); });
    resize(1000, 700);
}

// Beside the payment form and the carrier of a customer's document: the
// window that keeps their list (both buttons carry the payment forms' hint).
QToolButton* VentanaDocumento::botonMantener(QWidget* dueno, const QString& columna) {
    const bool forma = columna == QLatin1String("FORMA_PAGO");
    // Null tells the caller to leave the third grid column empty.
    if (!def_.cliente || (!forma && columna != QLatin1String("AGENCIA"))) return nullptr;
    const QString clase = forma ? QStringLiteral("TFFormasDePago") : QStringLiteral("TFAgencias");
    QToolButton* b =
        ui::toolButton(dueno, forma ? "sbFormasPago" : "sbAgencias", "...", "Mantener Formas de Pago", [this, clase] {
            // The window is looked up by class name at each click, so one that is not registered
            // gives a message instead of an attempt to open it.
            if (!registry::FabricaVentanas::Existe(clase))
                avisa(QStringLiteral("La ventana %1 no está disponible").arg(clase));
            else registry::FabricaVentanas::Abre(clase, this);
        });
    b->setAutoRaise(false);
    return b;
}

// Places the fields of one page two to a row, each taking three grid columns: label, editor and
// button. The second field of a row therefore starts at column 3, and the fifth field placed goes
// to row 2, column 0. Fields that are skipped use up no cell.
QWidget* VentanaDocumento::construyeCampos(CampoCabecera::Pagina pagina) {
    auto* p = new QWidget(this);
    p->setObjectName(pagina == CampoCabecera::Datos ? "TabDatos" : "TabFacturacion");
    auto* l = new QGridLayout(p);
    int fila = 0, col = 0;
    // A dataset that declares no columns has its fields only once open
    // (the carrier notes): its controls bind to them then.
    const bool declarados = !cab_.fieldNames().isEmpty();
    for (const CampoCabecera& c : def_.campos) {
        if (c.pagina != pagina) continue;
        if (declarados && !cab_.findField(c.columna)) continue;
        const QString columna = c.columna;
        // The payment forms, carriers and sales representatives, read on each drop-down.
        const QString tabla = columna == QLatin1String("FORMA_PAGO") ? "FORMAS_DE_PAGO"
                              : columna == QLatin1String("AGENCIA")  ? "AGENCIAS"
                                                                     : "COMERCIALES";
        // tabla and campoLista must be chosen by the same tests, as together they name the list to
        // load. A column other than the first two falls through to the sales representatives.
        const QString campoLista = columna == QLatin1String("FORMA_PAGO") ? "FORMA_PAGO"
                                   : columna == QLatin1String("AGENCIA")  ? "AGENCIA"
                                                                          : "COMERCIAL";
        QWidget* w = creaCampo(p, {c.columna, c.etiqueta, c.tipo}, [this, tabla, campoLista] {
            QStringList lista;
            dm_.Clientes().CargaComboTabla(tabla, campoLista, lista);
            return lista;
        });
        // eventFilter must see this editor gain the focus, since that is what calls
        // entradaRazonSocial.
        if (columna == QLatin1String("RAZON_SOCIAL")) w->installEventFilter(this);
        controles_.insert(columna, w);
        if (QToolButton* mantener = botonMantener(p, columna)) l->addWidget(mantener, fila, col * 3 + 2);
        // A mark gets no label of its own; its text has already gone to creaCampo in the field's
        // definition.
        if (c.tipo != CampoCabecera::Marca) {
            auto* et = new QLabel(QString::fromUtf8(c.etiqueta), p);
            l->addWidget(et, fila, col * 3);
        }
        l->addWidget(w, fila, col * 3 + 1);
        if (columna == QLatin1String("NOMBRE")) {
            // The cast is unchecked, so NOMBRE must be declared with a type whose editor is a
            // DbEdit.
            auto* e = static_cast<ui::DbEdit*>(w);
            documents::EnMayusculas(e);
            // Coloured by the customer's alert level and followed as the header's customer.
            connect(e, &QLineEdit::textChanged, this, [this, e](const QString& t) {
                // Changes that arrive while the editor is loading from its field are ignored here;
                // moves of the header have their own call to trasMover.
                if (e->link().isLoading()) return;
                ui::guard([&] {
                    const QColor color = dm_.Clientes().ColorAlertaCliente(t);
                    QPalette pal = e->palette();
                    // An invalid colour means there is no alert, and white then removes the colour
                    // left by the previous customer.
                    pal.setColor(QPalette::Base, color.isValid() ? color : QColor(Qt::white));
                    e->setPalette(pal);
                    trasMover();
                });
            });
            l->addWidget(botonParte(p, "btnBuscarCliente"), fila, col * 3 + 2);
        }
        if (++col == 2) {
            col = 0;
            ++fila;
        }
    }
    // fila + 1 keeps the e-mail clear of a half-filled last row: after eleven fields fila is 5 and
    // still in use, so the label goes to row 6.
    if (pagina == CampoCabecera::Facturacion) {
        email_ = new QLabel(QStringLiteral("<email>"), p);
        email_->setObjectName("lEmail");
        l->addWidget(new QLabel("E-mail:", p), fila + 1, 0);
        l->addWidget(email_, fila + 1, 1);
    }
    l->setColumnStretch(1, 1);
    l->setColumnStretch(4, 1);
    return p;
}

// The shipping code and the carrier appear only if the header has those columns; fila advances
// only for the ones placed, so the address label follows directly below.
QWidget* VentanaDocumento::construyeEnvios() {
    auto* p = new QWidget(this);
    p->setObjectName("TabEnvios");
    auto* l = new QGridLayout(p);
    int fila = 0;
    for (const char* columna : {"CODIGO_ENVIO", "AGENCIA"}) {
        if (!cab_.findField(columna)) continue;
        const bool agencia = QLatin1String(columna) == QLatin1String("AGENCIA");
        QWidget* w =
            creaCampo(p, {columna, "", agencia ? documents::TipoCampo::Combo : documents::TipoCampo::Texto}, [this] {
                QStringList lista;
                dm_.Clientes().CargaComboTabla("AGENCIAS", "AGENCIA", lista);
                return lista;
            });
        controles_.insert(columna, w);
        if (QToolButton* mantener = botonMantener(p, columna)) l->addWidget(mantener, fila, 2);
        l->addWidget(
            new QLabel(QLatin1String(columna) == QLatin1String("AGENCIA") ? "Agencia" : QStringLiteral("Código Envío"),
                       p),
            fila, 0);
        l->addWidget(w, fila++, 1);
    }
    auto* dir = new QLabel(p);
    // trasMover finds the label by this name; renaming it would leave the address blank without an
    // error.
    dir->setObjectName("lDireccionEnvio");
    l->addWidget(dir, fila, 0, 1, 2);
    l->setRowStretch(fila + 1, 1);
    return p;
}

// Adds the footer's editors to controles_ so that control() and edit() find them like any other
// header field. They are looked up by object name, for example "DBEditBRUTO", so the names given
// by the frame and the columns here must match.
QWidget* VentanaDocumento::construyeTotales() {
    QWidget* p = creaTotales(kTotalesDoc);
    auto* l = static_cast<QGridLayout*>(p->layout());
    for (const documents::Total& t : kTotalesDoc.columnas)
        controles_.insert(t.columna, p->findChild<ui::DbEdit*>(QString("DBEdit") + t.columna));
    vencimientosCabecera(l, 2, Qt::ClickFocus);
    // Registers five pairs, from VENCIMIENTO1 and IMPORTE1 to VENCIMIENTO5 and IMPORTE5.
    for (int i = 1; i <= 5; ++i)
        for (const QString& c : {QString("VENCIMIENTO%1").arg(i), QString("IMPORTE%1").arg(i)})
            controles_.insert(c, p->findChild<ui::DbEdit*>("DBEdit" + c));
    return p;
}

bool VentanaDocumento::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QDialog::eventFilter(watched, event);
    // A reverse search: a widget that is not a header editor gives an empty name, which neither
    // branch below accepts. The event is passed on in either case, so focus handling goes on as
    // usual.
    const QString columna = controles_.key(w);
    if (event->type() == QEvent::FocusIn && columna == QLatin1String("RAZON_SOCIAL")) {
        ui::guard([&] { entradaRazonSocial(); });
    } else if (event->type() == QEvent::FocusOut && !columna.isEmpty()) {
        if (auto* e = qobject_cast<ui::DbEdit*>(w)) {
            // What was typed goes into the field before the rule looks at it.
            if (e->store()) salidaCampo(columna);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Applies the rule of the column just left. salidaDireccion is asked first, and when it returns
// true nothing else is done.
void VentanaDocumento::salidaCampo(const QString& columna) {
    ui::guard([&] {
        if (salidaDireccion(columna, cab_[columna].asString())) return;
        if (columna == QLatin1String("CODIGO_ENVIO")) {
            if (!cab_.isEditing()) return;
            auto& busca = registry::entradas().TFBuscaDirEnvio.Busca;
            QString codigo, agencia;
            // Only a result of 1 copies the chosen code and carrier into the header. Any other
            // result, or no registered search, keeps the code as typed.
            if (busca && busca(cab_["NOMBRE"].asString(), codigo, agencia) == 1) {
                cab_["CODIGO_ENVIO"].setAsString(codigo);
                if (db::Field* f = cab_.findField("AGENCIA")) f->setAsString(agencia);
            }
            // Changing a field does not scroll the dataset, so the address has to be refreshed
            // explicitly, whether or not something was chosen.
            trasMover();
        } else if (def_.totales && cambiaTotales(columna) && cab_.isEditing()) {
            calculaTotales();
        }
    });
}

// Completes the line from its article. Leaving the description searches only while the code is
// blank, so a line that already has an article can have its text edited freely.
void VentanaDocumento::salidaColumna(const QString& campo) {
    if (!def_.cliente) return;
    const QString nombre = cab_["NOMBRE"].asString().trimmed();
    const bool sinStock = !def_.controlaStock;
    if (campo == QLatin1String("CODIGO_RECAMBIO")) {
        // The price type is read again before the search because the search receives it; the value
        // from the last header refresh may belong to another customer.
        tipoPrecio_ = dm_.Ventas().BuscaTipoPrecio(nombre);
        dm_.Articulos().BuscaRecambios(almacen(), lin_, tipoPrecio_, sinStock, codigoBarras());
        descuentoFamilia();
    } else if (campo == QLatin1String("DESCRIPCION") && lin_["CODIGO_RECAMBIO"].asString().trimmed().isEmpty()) {
        tipoPrecio_ = dm_.Ventas().BuscaTipoPrecio(nombre);
        dm_.Articulos().BuscaRecambiosporDescripcion(almacen(), lin_, tipoPrecio_, sinStock);
        descuentoFamilia();
    }
    // Comes after the family discount, so the line's amounts are worked out with it. The edit
    // state is tested again because the searches ran in between.
    if (def_.totales && lin_.isEditing()) dm_.Stock().CalculosLinea(lin_);
}

void VentanaDocumento::descuentoFamilia() {
    if (!lin_.isEditing()) return;
    const double d = dm_.Articulos().GetDescuentoFamiliaArticulo(cab_["NOMBRE"].asString().trimmed(),
                                                                 lin_["CODIGO_RECAMBIO"].asString());
    // A delivery note takes any family discount but 0 (a negative one is a
    // surcharge); quotes and orders only one above 0.
    const bool albaran = qstrcmp(def_.tabla, "CABECERAS_ALBARANES") == 0;
    // With d = -5 a delivery note stores -5 while an order leaves the line alone; d = 0 changes
    // neither, so a discount already on the line survives.
    if (albaran ? d != 0 : d > 0) lin_["DESCUENTO"].setAsDouble(d);
}

db::Dataset* VentanaDocumento::servido() const { return navegador()->dataset(); }

void VentanaDocumento::GuardaPendientes() {
    guardaLinea();
    if (cab_.isEditing()) cab_.post();
}

// The datasets are told apart by address, so anything but the header itself is asked about as a
// line. The definition supplies the end of the sentence and its question mark: "¿Desea eliminar
// este Albarán?".
QString VentanaDocumento::preguntaElimina(const db::Dataset& d, bool teclado) const {
    return (teclado ? QStringLiteral("¿Desea eliminar ") : QStringLiteral("Desea eliminar ")) +
           QString::fromUtf8(&d == &cab_ ? def_.esteDoc : def_.estaLinea);
}

// The current name goes into the registration window and is read again afterwards; if it is empty
// the header is not touched. Otherwise the name is stored first and BuscaCliente then loads that
// customer's data.
void VentanaDocumento::NuevoCliente() {
    auto& alta = registry::entradas().TFClientes.AltaCliente;
    if (!alta) return;
    QString nombre = cab_["NOMBRE"].asString();
    alta(this, nombre);
    if (nombre.isEmpty()) return;
    if (!cab_.isEditing()) cab_.edit();
    cab_["NOMBRE"].setAsString(nombre);
    if (QWidget* n = control("NOMBRE")) n->setFocus();
    BuscaCliente();
}

void VentanaDocumento::MuestraCliente() {
    if (auto& m = registry::entradas().TFClientes.Muestra) m(this, cab_["NOMBRE"].asString());
}

void VentanaDocumento::FichaArticulo() {
    // With no current line an empty code is passed, because there is no row to read it from.
    if (auto& m = registry::entradas().TFRMArticulos.Muestra)
        m(this, lin_.isActive() && !lin_.isEmpty() ? lin_["CODIGO_RECAMBIO"].asString() : QString());
}

void VentanaDocumento::RegistraIncidencia() {
    if (cab_.isEmpty()) return;
    TFRegistroIncidencia r(&dm_.DatabaseMAESTROS, this);
    r.registra(def_.incidencia, int(cab_[def_.clave].asInt()), QString(), false);
}

// Rebuilds the gross total from the lines and saves the header. The pending line is stored first
// so that its amount is counted, and BRUTO is set before calculaTotales so that an override can
// work from the new figure.
void VentanaDocumento::Recalcula() {
    guardaLinea();
    if (cab_.isEmpty()) return;
    if (!cab_.isEditing()) cab_.edit();
    double bruto = 0;
    // The column index is looked up once for the whole sum. The remaining rows are then fetched,
    // since a total over only those already loaded would be too low on a long document.
    const int fImporte = lin_.fieldByName("IMPORTE").index();
    while (lin_.canFetchMore()) lin_.fetchMore();
    // Rounds after each addition and not just at the end, so remainders do not build up from line
    // to line.
    for (int r = 0; r < lin_.rowCount(); ++r) bruto = utils::Redondea(bruto + lin_.valueAt(r, fImporte).asDouble());
    cab_["BRUTO"].setAsMoney(bruto);
    calculaTotales();
    cab_.post();
}

// Saves the edits first, so the output reads the document as it is on screen. antesDeElegir must
// run before the Impresion is built, because formatoInicial and destinatario are evaluated there.
void VentanaDocumento::Imprime() {
    ui::guard([this] {
        GuardaPendientes();
        if (cab_.isEmpty()) return;
        antesDeElegir();
        documents::Impresion i{def_.carpeta,
                               QString("WHERE (!%1 = :Num)").arg(def_.clave),
                               {db::Value(cab_[def_.clave].asInt())},
                               formatoInicial(),
                               destinatario()};
        // Runs later, from within imprime, which is why it is handed over as a callback and not
        // called here.
        i.antes = [this] { preparaSalida(); };
        imprime(i);
    });
}

}  // namespace sales
