/*
 * Edits the program's users and the menu options each one is denied. The dialog works on two
 * datasets taken from TDM: the user's row is edited through bound editors, while the denied
 * options are read into a tree of ticks and written back as a whole. The option names come from a
 * throwaway copy of the main menu, so tree, database and menu share one set of keys. Deleting a
 * user and saving rights both count the administrators who can still open this window and throw
 * when the last one would be lost. The typed password stays outside the row until the BeforePost
 * handler hashes it.
 */
#include "admin/access_rights.h"

#include "admin/window_helpers.h"
#include "common/parameter_table.h"
#include "common/password_hash.h"
#include "core/registry/main_menu.h"
#include "core/utils/processes.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/base/error.h"
#include "platform/db/close_unsaved.h"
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

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace admin {

namespace {

constexpr const char* kTema = "accesos.html";
constexpr const char* kBorrar = "Borrar";

// Recursive: a submenu becomes a node whose hijos are its own actions. The object name is kept as
// the key and the text, stripped of its "&" shortcut mark, only as the caption.
QList<OpcionAcceso> deMenu(const QMenu* menu) {
    QList<OpcionAcceso> r;
    for (const QAction* a : menu->actions()) {
        OpcionAcceso o{a->objectName(), QString(a->text()).remove('&'), {}};
        if (a->menu()) o.hijos = deMenu(a->menu());
        r << o;
    }
    return r;
}

// The main menu as the main window builds it, so the names are the ones its rights find.
template <class F>
auto conMenu(F f) {
    // The bar lives on the stack and dies when f returns, so f must hand back copies (names,
    // captions) and never a pointer to an action or menu.
    QMenuBar barra;
    registry::ConstruyeMenuPrincipal(&barra, {});
    return f(barra);
}

// Depth-first search that uses camino as its stack: a name is pushed before its action is examined
// and popped if nothing below matches. On true, camino holds the menus from the outside in and
// then the item; on false it is left as it came in. Only leaf actions are compared with destino, a
// submenu counts just through its contents.
bool caminoA(const QMenu* menu, const QString& destino, QStringList& camino) {
    for (const QAction* a : menu->actions()) {
        camino << a->objectName();
        if (a->menu() ? caminoA(a->menu(), destino, camino) : a->property("destino").toString() == destino) return true;
        camino.removeLast();
    }
    return false;
}

// Builds the inside of an IN list and adds its values to p in the same pass, so markers and
// parameters cannot get out of step. Two options give ":O0, :O1" plus the parameters O0 and O1
// after those p already had. The list needs at least one option, because SQL does not accept an
// empty IN.
QString condicionOpciones(const QStringList& opciones, db::Params& p) {
    QStringList marcas;
    for (int i = 0; i < opciones.size(); ++i) {
        marcas << QString(":O%1").arg(i);
        p.emplace_back(QString("O%1").arg(i), opciones[i]);
    }
    return marcas.join(", ");
}

}  // namespace

// "Borrar" is put in by hand because it is a right without a menu item; the rest follows in menu
// order, which is also the order of the tree.
QList<OpcionAcceso> OpcionesAcceso() {
    QList<OpcionAcceso> r = {{kBorrar, kBorrar, {}}};
    conMenu([&](QMenuBar& barra) {
        for (const QAction* a : barra.actions()) {
            OpcionAcceso o{a->objectName(), QString(a->text()).remove('&'), {}};
            if (a->menu()) o.hijos = deMenu(a->menu());
            r << o;
        }
        return 0;
    });
    return r;
}

// Tries the top-level menus in turn and returns the first path that ends in TFAccesos. The menus
// above the item are part of the result because denying one of them cuts off the window as surely
// as denying the item itself.
QStringList OpcionesDeAccesos() {
    return conMenu([](QMenuBar& barra) {
        QStringList camino;
        for (const QAction* a : barra.actions()) {
            // Starts the path afresh for each top-level menu, as caminoA only adds what lies below
            // it.
            camino = {a->objectName()};
            if (a->menu() && caminoA(a->menu(), "TFAccesos", camino)) return camino;
        }
        return QStringList();
    });
}

// Counts the users who are members of the role RDB$ADMIN (privilege 'M' is role membership) and
// have no ACCESOS row for any option on the path to this window; a single denied menu on that path
// is enough to drop a user. The names from the system table are trimmed because Firebird pads
// them, and compared in upper case. Passing t makes the count see changes not yet committed in
// that transaction.
qint64 AdministradoresConAccesos(db::Connection& c, const QString& sinUsuario, db::Transaction* t) {
    db::Params p = {{"SIN", sinUsuario}};
    const QString opciones = condicionOpciones(OpcionesDeAccesos(), p);
    return db::Query::scalar(
               c,
               "SELECT COUNT(*) FROM USUARIOS U WHERE U.USUARIO <> :SIN AND EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P "
               "WHERE P.RDB$PRIVILEGE = 'M' AND TRIM(P.RDB$RELATION_NAME) = 'RDB$ADMIN' "
               "AND UPPER(TRIM(P.RDB$USER)) = UPPER(TRIM(U.USUARIO))) "
               "AND NOT EXISTS (SELECT 1 FROM ACCESOS A WHERE A.USUARIO = U.USUARIO AND A.OPCION IN (" +
                   opciones + "))",
               p, t)
        .asInt();
}

namespace {
const QString kSoloAdministrador = QStringLiteral("Solo un administrador puede definir los usuarios y sus accesos.");
const QString kSinAdministrador =
    QStringLiteral("Al menos un administrador debe conservar el acceso a «Definir Accesos»: no se ha guardado nada.");
}  // namespace

// The old rows are deleted and the new ones inserted in one transaction, so the final count can
// judge the result before anybody else sees it. An empty denegadas leaves the user with every
// option allowed.
void GuardaPermisos(db::Connection& c, const QString& usuario, const QStringList& denegadas) {
    db::Transaction t(c);
    db::TransactionGuard g(t);
    // Has to be counted before the delete below, which already changes the rights of this user.
    const qint64 antes = AdministradoresConAccesos(c, {}, &t);
    // Through the procedures that check the administrator on the server too.
    db::Query::exec(c, "EXECUTE PROCEDURE BORRA_ACCESOS (:USUARIO)", {{"USUARIO", usuario}}, &t);
    for (const QString& o : denegadas)
        db::Query::exec(c, "EXECUTE PROCEDURE DENIEGA_ACCESO (:USUARIO, :OPCION)",
                        {{"USUARIO", usuario}, {"OPCION", o}}, &t);
    // Only the step from some to none is refused. With one administrator left, denying that one
    // gives 1 before and 0 after and throws ahead of the commit; if the count was 0 from the
    // start, the save goes through.
    if (antes > 0 && AdministradoresConAccesos(c, {}, &t) == 0) throw base::Error(kSinAdministrador);
    g.commit();
}

// ---------------------------------------------------------------------------

TFAccesos::TFAccesos(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    // The users' rows and their password hashes are the administrator's alone.
    if (!parametros_detalle::AdjuntaComoAdministrador(dm.DatabaseMAESTROS.params()))
        throw base::Error(kSoloAdministrador);
    setObjectName("FAccesos");
    setWindowTitle(QStringLiteral("Definición de Accesos"));
    // Both datasets belong to TDM and outlive the window, which opens them at the end of the
    // constructor and closes them in its destructor without deleting them.
    usuarios_ = dm.Dataset("TUsuarios");
    accesos_ = dm.Dataset("TAccesos");
    db::DataSource* origen = dm.Origen("TUsuarios");

    // Users: the list and its buttons by tag.
    auto* navegador = new ui::DbNavigator(this, {});
    // The navigator is never shown. It is the engine behind the tagged buttons and the window's
    // keys, so both act on the same data source.
    navegador->setDataSource(origen);
    navegador->hide();
    auto* barraUsuarios = new ui::CardToolbar(navegador, this);
    barraUsuarios->setDeleteQuestion("Desea eliminar este dato?");
    barraUsuarios->setCancelQuestion("Anular los cambios efectuados?");
    auto* botones = new QHBoxLayout;
    struct Boton {
        const char* texto;
        const char* pista;
        int tag;
    };
    for (const Boton& b :
         {Boton{"|<", "Primero", ui::CardToolbar::First}, Boton{"<", "Anterior", ui::CardToolbar::Prior},
          Boton{">", "Siguiente", ui::CardToolbar::Next}, Boton{">|", "Ultimo", ui::CardToolbar::Last},
          Boton{"Eliminar", "Eliminar", ui::CardToolbar::Delete},
          Boton{"Editar", "Editar / Guardar", ui::CardToolbar::EditOrSave},
          Boton{"Cancelar", "Cancelar", ui::CardToolbar::Cancel}}) {
        // The tag serves twice: it tells the toolbar which action the button performs and forms
        // the object name, "tb" plus the number.
        QToolButton* tb =
            ui::toolButton(nullptr, QString("tb%1").arg(b.tag), QString::fromUtf8(b.texto), QString::fromUtf8(b.pista));
        barraUsuarios->addButton(tb, b.tag);
        botones->addWidget(tb);
    }
    botones->addStretch(1);
    auto* modelo = new ui::DatasetModel(origen, this);
    auto* lista = new ui::DataGrid;
    lista->setObjectName("DBGrid1");
    lista->setDatasetModel(modelo);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setMaximumWidth(220);
    auto* izquierda = new QVBoxLayout;
    izquierda->addLayout(botones);
    izquierda->addWidget(lista, 1);

    // The user's row.
    auto* datos = new QGroupBox("Usuarios");
    auto* fd = new QGridLayout(datos);
    auto* usuario = new ui::DbEdit;
    usuario->setObjectName("DBEditUSUARIO");
    usuario->bind(origen, "USUARIO");
    usuario_ = usuario;
    // A plain editor and not a bound one, so the stored hash is never displayed. An empty box on
    // an existing user means the password stays as it is.
    clave_ = new QLineEdit;
    clave_->setObjectName("eClave");
    clave_->setEchoMode(QLineEdit::Password);
    clave_->setPlaceholderText("(sin cambios)");
    // Typing here touches no field, so the row is put into edit mode by hand; otherwise there
    // would be nothing to post and BeforePost would not run. textEdited fires for the user's
    // typing only, so the clear() after a post or cancel does not start a new edit.
    connect(clave_, &QLineEdit::textEdited, this, [origen] { ui::guard([origen] { origen->edit(); }); });
    fd->addWidget(new QLabel("Usuario"), 0, 0);
    fd->addWidget(usuario, 0, 1);
    fd->addWidget(new QLabel("Clave"), 1, 0);
    fd->addWidget(clave_, 1, 1);

    // Makes a group of check boxes bound to fields of the user's row. Boxes fill the grid row by
    // row: with 2 columns, box number 5 (counting from 0) lands in row 2, column 1. The object
    // name keeps the case given while the field name is turned to upper case, so "BbResguardo"
    // gives the box "cbBbResguardo" on the field BBRESGUARDO.
    auto casillas = [&](const QString& titulo, const QList<QPair<QString, QString>>& campos, int columnas) {
        auto* g = new QGroupBox(titulo);
        auto* l = new QGridLayout(g);
        int i = 0;
        for (const auto& [campo, caption] : campos) {
            auto* c = new ui::DbCheckBox(caption);
            c->setObjectName("cb" + campo);
            c->bind(origen, campo.toUpper());
            l->addWidget(c, i / columnas, i % columnas);
            ++i;
        }
        return g;
    };
    // The process buttons read like the main window's: caption and hint from PROCESOS by tag.
    struct BotonProceso {
        const char* campo;
        int tag;
    };
    // Two lists from one table: procesos creates the boxes with the field name as a provisional
    // caption, and tags lets the query below find the box again by its process number.
    QList<QPair<QString, QString>> procesos;
    QList<QPair<QString, int>> tags;
    for (const BotonProceso& b : {BotonProceso{"BbResguardo", utils::Proceso::Resguardo},
                                  {"BbPresupuestar", utils::Proceso::Presupuestar},
                                  {"BbAceptacion", utils::Proceso::PendienteAceptacion},
                                  {"BbReparacion", utils::Proceso::Reparar},
                                  {"BbMaterial", utils::Proceso::PendienteMaterial},
                                  {"BbFacturar", utils::Proceso::Facturar},
                                  {"BbRecoger", utils::Proceso::PendienteRecoger},
                                  {"BbEntragadas", utils::Proceso::Entregadas},
                                  {"BbDomicilio", utils::Proceso::ReparacionDomicilio},
                                  {"BbArchivar", utils::Proceso::Archivar}}) {
        procesos << qMakePair(QString(b.campo), QString(b.campo));
        tags << qMakePair(QString(b.campo), b.tag);
    }
    QGroupBox* gProcesos = casillas("Botones Procesos", procesos, 2);
    ui::guard([&] {
        // Runs after the boxes exist, since it only relabels them. A process with no row in
        // PROCESOS keeps its field name as caption.
        db::Query q(dm.DatabaseMAESTROS, "SELECT TAG, DESCRIPCION, DESCRIPCION_BOTON FROM PROCESOS");
        q.execute();
        while (q.next())
            for (const auto& [campo, tag] : tags)
                if (tag == q.value(0).asInt())
                    if (auto* c = gProcesos->findChild<QCheckBox*>("cb" + campo)) {
                        c->setProperty("tag", tag);
                        c->setText(q.value(1).asString());
                        c->setToolTip(q.value(2).asString());
                    }
    });
    QGroupBox* gPaginas = casillas(QStringLiteral("Páginas"),
                                   {{"TabSheetResguardo", "Resguardo"},
                                    {"TabSheetCondiciones", "Condiciones"},
                                    {"TabSheetPresupuesto", "Presupuesto"},
                                    {"TabSheetRPresupuesto", "Resumen Presupuesto"},
                                    {"TabSheetReparacion", QStringLiteral("Reparación")},
                                    {"TabSheetFacturas", "Facturas"},
                                    {"TabSheetHistorial", "Historico Reparacion"}},
                                   2);
    QGroupBox* gGestion = casillas(QStringLiteral("Gestión"),
                                   {{"SbOperarios", QStringLiteral("Asignación Operarios")},
                                    {"ModificarFacturas", "Modificar Facturas"},
                                    {"ModificarPedidos", "Modificar Pedidos"},
                                    {"ModificarAlbaranes", "Modificar Albaranes"},
                                    {"ModificarArticulos", QStringLiteral("Modificar Artículos")},
                                    {"ModificarClientes", "Modificar Clientes"},
                                    {"ModificarProveedores", "Modificar Proveedores"}},
                                   2);
    QGroupBox* gTpv = casillas("Opciones TPV", {{"ADMIN_TPV", QStringLiteral("Configuración TPV")}}, 1);
    auto* gFiltro = new QGroupBox(" Filtro de Reparaciones ");
    auto* ff = new QVBoxLayout(gFiltro);
    auto* filtro = new ui::DbMemo;
    filtro->setObjectName("DBMemoFILTRO_REPARACIONES");
    filtro->bind(origen, "FILTRO_REPARACIONES");
    filtro->setMaximumHeight(70);
    ff->addWidget(filtro);
    auto* centro = new QGridLayout;
    centro->addWidget(datos, 0, 0, 1, 2);
    centro->addWidget(gProcesos, 1, 0);
    centro->addWidget(gPaginas, 1, 1);
    centro->addWidget(gGestion, 2, 0);
    centro->addWidget(gTpv, 2, 1, Qt::AlignTop);
    centro->addWidget(gFiltro, 3, 0, 1, 2);
    centro->setRowStretch(4, 1);

    // The option tree and its buttons.
    arbol_ = new QTreeWidget;
    arbol_->setObjectName("tvPermisos");
    arbol_->setHeaderLabel("Permisos");
    // Sends the tree's key presses through eventFilter, which handles the space bar.
    arbol_->installEventFilter(this);
    auto boton = [this](const QString& texto, const QString& nombre) {
        auto* b = new QPushButton(texto);
        b->setObjectName(nombre);
        // Push buttons in a QDialog are auto-default, so without this Enter in an editor could
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* cargar = boton("&Cargar Permisos", "btnCargarPermisos");
    QPushButton* guardar = boton("&Guardar Permisos", "btnGuardarPermisos");
    QPushButton* expandir = boton("Expandir / Contraer permisos de menús", "btnExpandir");
    expandir->setCheckable(true);
    QPushButton* nuevo = boton("&Nuevo Usuario", "btnNuevoUsuario");
    QPushButton* eliminar = boton("&Eliminar Usuario", "btnEliminarUsuario");
    QPushButton* ayuda = boton("Ayuda", "btnAyuda");
    QPushButton* salir = boton("Salir", "btnSalir");
    // The handlers can throw base::Error, and an exception must not escape from a slot into Qt's
    // event loop, hence the ui::guard around each of them.
    connect(cargar, &QPushButton::clicked, this, [this] { ui::guard([this] { CargaPermisos(); }); });
    connect(guardar, &QPushButton::clicked, this, [this] { ui::guard([this] { GuardaPermisos(); }); });
    connect(expandir, &QPushButton::toggled, this, [this](bool abierto) {
        if (abierto) arbol_->expandAll();
        else arbol_->collapseAll();
    });
    connect(nuevo, &QPushButton::clicked, this, [this] { ui::guard([this] { NuevoUsuario(); }); });
    connect(eliminar, &QPushButton::clicked, this, [this] { ui::guard([this] { EliminaUsuario(); }); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTema); }); });
    // Leaves through accept(), and so through done(), which has the pending edits dealt with
    // first.
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(arbol_, 1);
    for (QPushButton* b : {cargar, guardar, expandir}) derecha->addWidget(b);
    auto* pie = new QHBoxLayout;
    for (QPushButton* b : {nuevo, eliminar}) pie->addWidget(b);
    pie->addStretch(1);
    for (QPushButton* b : {ayuda, salir}) pie->addWidget(b);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda);
    cuerpo->addLayout(centro);
    cuerpo->addLayout(derecha, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(cuerpo, 1);
    v->addLayout(pie);

    // Every way of deleting a user checks first that an administrator keeps this window.
    barraUsuarios->setAction(ui::CardToolbar::Delete, [this] {
        // The question is asked here because EliminaUsuario asks none. The inactive and empty
        // checks come first so that the user is not asked about a row that does not exist.
        if (usuarios_->isActive() && !usuarios_->isEmpty() && ui::Messages::askYes("Desea eliminar este dato?")) {
            EliminaUsuario();
            usuarios_->refresh();
        }
    });
    // Deleting by keyboard is routed to EliminaUsuario as well; without setDelete the keys would
    // bypass the administrator check.
    auto* teclas = new ui::DataWindowKeys(this, navegador);
    teclas->setDeleteQuestion(QStringLiteral("¿Desea eliminar este dato?"));
    teclas->setDelete([this] { EliminaUsuario(); });
    teclas->setHelp([] { TFHelp::MuestraTema(kTema); });

    // While the window lives: the password typed goes into the row as the
    // login's hash; a new user needs one.
    manejadores_.emplace_back(*usuarios_, db::DatasetEvent::BeforePost, [this](db::Dataset& U) {
        // An empty box on an existing row returns early and leaves the stored hash alone. On a new
        // row the post is stopped by the Abort, after the message.
        const QString texto = clave_->text();
        if (texto.isEmpty()) {
            if (U.state() == db::DatasetState::Insert) {
                ui::Messages::error("Escriba la clave del nuevo usuario.");
                throw db::Abort();
            }
            return;
        }
        // The field is set before the row is written, so it is the hash that gets stored and not
        // the typed text.
        U["CONTRASENYA"].setAsString(HashContrasenya(texto));
    });
    // The box is emptied after a post and after a cancel; a text left behind would be hashed into
    // the next user posted.
    manejadores_.emplace_back(*usuarios_, db::DatasetEvent::AfterPost, [this](db::Dataset&) { clave_->clear(); });
    manejadores_.emplace_back(*usuarios_, db::DatasetEvent::AfterCancel, [this](db::Dataset&) { clave_->clear(); });

    resize(1240, 640);
    usuarios_->open();
    accesos_->open();
    modelo->setColumns({"USUARIO"});
    modelo->setColumnTitle("USUARIO", "Usuario");
    lista->applyColumnWidths();
}

TFAccesos::~TFAccesos() {
    // The handlers go first: they capture this window, and closing the datasets must not call back
    // into it while it is being destroyed.
    manejadores_.clear();
    db::closeUnsaved({accesos_, usuarios_});
}

// Compares the count with and without the current user. Counts of 1 and 0 mean this is the last
// administrator and throw; 2 and 1, or 1 and 1 for an ordinary user, pass. When nobody has access
// to begin with, the deletion is not held back.
void TFAccesos::compruebaBorrado() {
    const QString usuario = (*usuarios_)["USUARIO"].asString();
    if (AdministradoresConAccesos(dm_.DatabaseMAESTROS) > 0 &&
        AdministradoresConAccesos(dm_.DatabaseMAESTROS, usuario) == 0)
        throw base::Error(kSinAdministrador);
}

// Builds the tree from the full option list and takes the ticks from the user's ACCESOS rows, so
// an option without a row shows as allowed. The user is the one in the bound editor at the time of
// the call.
void TFAccesos::CargaPermisos() {
    arbol_->clear();
    QStringList denegadas;
    db::Query q(dm_.DatabaseMAESTROS, "SELECT OPCION FROM ACCESOS WHERE USUARIO = :USUARIO");
    q.setParam("USUARIO", usuario_->text());
    q.execute();
    while (q.next()) denegadas << q.value(0).asString();
    // A std::function, because the lambda calls itself by name for the submenus. A null padre puts
    // the item at the top level of the tree.
    std::function<void(QTreeWidgetItem*, const QList<OpcionAcceso>&)> anade = [&](QTreeWidgetItem* padre,
                                                                                  const QList<OpcionAcceso>& os) {
        for (const OpcionAcceso& o : os) {
            auto* i = padre ? new QTreeWidgetItem(padre, {o.caption}) : new QTreeWidgetItem(arbol_, {o.caption});
            // The key travels in UserRole; GuardaPermisos and nodo read it from there and not from
            // the caption.
            i->setData(0, Qt::UserRole, o.nombre);
            i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
            // Ticked: allowed; the tick off: denied.
            i->setCheckState(0, denegadas.contains(o.nombre) ? Qt::Unchecked : Qt::Checked);
            anade(i, o.hijos);
        }
    };
    anade(nullptr, OpcionesAcceso());
}

// A pending user row is posted first, so a new user is stored before rights are written for it; if
// that post fails, for instance for want of a password, the exception leaves the rights untouched.
void TFAccesos::GuardaPermisos() {
    if (usuarios_->isEditing()) usuarios_->post();
    QStringList denegadas;
    // Visits nodes at all depths, collapsed ones too. Ticks do not spread between a menu and its
    // items, so each unticked node contributes exactly its own name.
    for (QTreeWidgetItemIterator it(arbol_); *it; ++it)
        if ((*it)->checkState(0) == Qt::Unchecked) denegadas << (*it)->data(0, Qt::UserRole).toString();
    // The admin:: is needed: inside the class, the member of the same name hides the free
    // function.
    admin::GuardaPermisos(dm_.DatabaseMAESTROS, usuario_->text(), denegadas);
    arbol_->clear();
    // The rows were changed by stored procedures and not through the dataset, so it has to read
    // them again.
    accesos_->refresh();
}

// Only opens a blank row. Nothing is stored until the post, where the BeforePost handler insists
// on a password.
void TFAccesos::NuevoUsuario() {
    usuario_->setFocus();
    usuarios_->insert();
}

// The one way to delete that the button, the toolbar and the keys share. The empty check must
// precede compruebaBorrado, which reads the current row, and a throw there stops the deletion.
void TFAccesos::EliminaUsuario() {
    if (usuarios_->isEmpty()) return;
    compruebaBorrado();
    usuarios_->deleteRecord();
}

QTreeWidgetItem* TFAccesos::nodo(const QString& opcion) const {
    for (QTreeWidgetItemIterator it(arbol_); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == opcion) return *it;
    return nullptr;
}

bool TFAccesos::eventFilter(QObject* o, QEvent* e) {
    // Space switches the selected option between allowed and denied.
    if (o == arbol_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        // With no current item nothing changes, but the key is still consumed. Returning true also
        // keeps the tree from handling the space itself, which would flip the same tick back.
        if (QTreeWidgetItem* i = arbol_->currentItem())
            i->setCheckState(0, i->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Accepting, rejecting and closing a QDialog all arrive here. If GuardaYCierra returns false, the
// base call is skipped and the window stays open.
void TFAccesos::done(int r) {
    if (GuardaYCierra({usuarios_, accesos_})) QDialog::done(r);
}

}  // namespace admin
