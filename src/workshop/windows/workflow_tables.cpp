/*
 * Edits the processes, states and technicians tables in dialogs bound to the data module's own
 * datasets. TFTablaFlujo holds what processes and states share: the grid, the combos for message
 * templates, pasting an image and closing; its subclasses call construye from their constructors
 * and then add their buttons and keys. TFOperarios is a separate form that also fills in related
 * fields and handles an enciphered password. The dialogs switch on automatic editing in the shared
 * data source and put it back when destroyed. Closing posts a pending change and closes the table,
 * and an error on the way keeps the window open.
 */
#include "workshop/windows/workflow_tables.h"

#include "common/parameter_table.h"
#include "core/utils/identifiers.h"
#include "core/utils/parameters.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace workshop {

namespace {

// The template columns of a processes or states row, in the groups' order.
const char* const kColumnasSMS[] = {"SMS_CLIENTE", "SMS_GARANTIA", "SMS_DEPOSITARIO", "SMS_OPERARIO"};
// This array, kColumnasSMS and kDestinos share one index, and construye relies on it: position 3
// is the technician, who gets a template list of his own.
const char* const kColumnasEmail[] = {"EMAIL_CLIENTE", "EMAIL_GARANTIA", "EMAIL_DEPOSITARIO", "EMAIL_OPERARIO"};
const char* const kDestinos[] = {"Cliente", "Garantía", "Depositario", "Operario"};

// The button has no parent until a layout takes it in.
QPushButton* botonFlujo(const QString& texto, const char* nombre) {
    auto* b = new QPushButton(texto);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

// Sorts the template titles by recipient: DESTINO "0" goes to the customer list and "1" to the
// technician list, while rows with another value are left out. Any table name other than "EMAILS"
// reads SMS.
PlantillasAviso LeePlantillasAviso(db::Connection& conn, const QString& tabla) {
    PlantillasAviso p;
    // Only the two tables the windows read; the name is never the user's.
    const QString t = tabla == QLatin1String("EMAILS") ? QStringLiteral("EMAILS") : QStringLiteral("SMS");
    db::Query q(conn, "SELECT TITULO, DESTINO FROM " + t + " ORDER BY TITULO");
    q.execute();
    while (q.next()) {
        // Trimmed so that spaces around the code, as in "1 ", do not spoil the comparison.
        const QString destino = q.value(1).asString().trimmed();
        if (destino == QLatin1String("0")) p.cliente << q.value(0).asString();
        else if (destino == QLatin1String("1")) p.operario << q.value(0).asString();
    }
    return p;
}

// ---- processes and states --------------------------------------------------------

TFTablaFlujo::TFTablaFlujo(TDM& dm, db::Dataset& tabla, const QString& columnaImagen, QWidget* parent)
    : QDialog(parent), dm_(dm), tabla_(tabla), columnaImagen_(columnaImagen) {}

// Builds the shared part of the window. It must run before a subclass touches grid_, lado_ or
// teclas_, which are created here, and it fills lado_ with nothing, leaving that column to the
// subclass.
void TFTablaFlujo::construye(const QStringList& columnas, const QStringList& titulos, const QString& tema) {
    tema_ = tema;
    db::DataSource* origen = dm_.Origen(tabla_.name());
    // What is typed is stored: the window is for editing the table.
    if (origen) {
        // The data source belongs to the data module and outlives the window, so its earlier
        // setting is remembered. With the source as the context of the connection, Qt drops the
        // lambda if the source is destroyed first.
        const bool antes = origen->autoEdit();
        origen->setAutoEdit(true);
        connect(this, &QObject::destroyed, origen, [origen, antes] { origen->setAutoEdit(antes); });
    }
    auto* modelo = new ui::DatasetModel(origen, this);
    modelo->setColumns(columnas);
    // Columns and titles are paired by position; a column beyond the end of the titles gets none.
    for (int i = 0; i < columnas.size() && i < titulos.size(); ++i) modelo->setColumnTitle(columnas[i], titulos[i]);
    modelo->setBlobPicture(columnaImagen_);
    grid_ = new ui::DataGrid;
    grid_->setObjectName("DBCtrlGrid1");
    grid_->setDatasetModel(modelo);
    grid_->verticalHeader()->setDefaultSectionSize(40);

    auto* plantillas = new QHBoxLayout;
    const PlantillasAviso sms = LeePlantillasAviso(dm_.DatabaseMAESTROS, "SMS");
    const PlantillasAviso correos = LeePlantillasAviso(dm_.DatabaseMAESTROS, "EMAILS");
    for (int g = 0; g < 2; ++g) {
        auto* grupo = new QGroupBox(
            QString::fromUtf8(g == 0 ? " Mensajes SMS Automáticos " : " Correos Electrónicos Automáticos "));
        auto* form = new QFormLayout(grupo);
        const PlantillasAviso& lista = g == 0 ? sms : correos;
        for (int i = 0; i < 4; ++i) {
            const QString columna = QString::fromLatin1(g == 0 ? kColumnasSMS[i] : kColumnasEmail[i]);
            auto* c = new ui::DbComboBox;
            // The object name is the column name, and plantilla finds the combo by it.
            c->setObjectName(columna);
            // The lists only offer titles: the column keeps what is typed.
            c->setEditable(true);
            // The guarantee and depositary combos offer the customer titles too; only position 3
            // takes the technician ones.
            c->setItems(i == 3 ? lista.operario : lista.cliente);
            c->bind(origen, columna);
            // A title typed (not chosen) is stored when the combo is left.
            connect(c->lineEdit(), &QLineEdit::editingFinished, c, [c] {
                ui::guard([c] {
                    db::Field* f = c->link().field();
                    // Without a field, or with the text unchanged, nothing is written, so merely
                    // passing through a combo does not put the row into editing.
                    if (!f || f->asString() == c->currentText()) return;
                    // The text is stored only if the dataset agrees to be edited.
                    if (c->link().beginEdit()) c->store();
                });
            });
            plantillas_ << c;
            form->addRow(QString::fromUtf8(kDestinos[i]), c);
        }
        plantillas->addWidget(grupo);
    }

    lado_ = new QVBoxLayout;
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(grid_, 1);
    izquierda->addLayout(plantillas);
    auto* capa = new QHBoxLayout(this);
    capa->addLayout(izquierda, 1);
    capa->addLayout(lado_);

    teclas_ = new ui::DataWindowKeys(this, [this]() -> db::Dataset* { return &tabla_; });
    teclas_->setHelp([this] { TFHelp::MuestraTema(tema_); });
    resize(820, 560);
}

// Returns null when no combo is bound to that column; the comparison is exact, capitals included.
ui::DbComboBox* TFTablaFlujo::plantilla(const QString& columna) const {
    for (ui::DbComboBox* c : plantillas_)
        if (c->objectName() == columna) return c;
    return nullptr;
}

void TFTablaFlujo::abre() {
    // Opening is skipped for an active table, so this can be called again and again without losing
    // the current row.
    if (!tabla_.isActive()) tabla_.open();
}

// QDialog's accept and reject both end here, so the buttons and Escape follow the same path. The
// post has to come before the close, and if either throws, the base method is not called and the
// dialog stays on screen.
void TFTablaFlujo::done(int r) {
    // A pending change is kept (or its refusal keeps the window open).
    const bool cerrado = ui::guard([this] {
        if (tabla_.isActive() && tabla_.isEditing()) tabla_.post();
        if (tabla_.isActive()) tabla_.close();
    });
    if (cerrado) QDialog::done(r);
}

// Puts the clipboard image, converted to BMP, into the picture column of the current row. The row
// is left in editing: the image reaches the table with the next post, at the latest the one in
// done.
void TFTablaFlujo::PegaImagen() {
    ui::guard([this] {
        if (!tabla_.isActive() || tabla_.isEmpty()) return;
        const QImage imagen = QApplication::clipboard()->image();
        // Checked before edit is called, so a clipboard without an image leaves the row untouched.
        if (imagen.isNull()) {
            ui::Messages::information(QStringLiteral("El portapapeles no contiene ninguna imagen."));
            return;
        }
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        imagen.save(&b, "BMP");
        // A row already being edited or inserted goes on as it is, together with what has been
        // typed in it.
        if (!tabla_.isEditing()) tabla_.edit();
        tabla_[columnaImagen_].setAsBytes(bytes);
    });
}

// The table is dereferenced here, so the data module must have created TProcesos before the window
// is made.
TFPersonalizarProcesos::TFPersonalizarProcesos(TDM& dm, QWidget* parent)
    : TFTablaFlujo(dm, *dm.TProcesos, "BMP", parent) {
    setObjectName("FPersonalizarProcesos");
    setWindowTitle("Personalizar Procesos");
    construye({"ORDEN", "TAG", "DESCRIPCION", "DESCRIPCION_BOTON", "BMP"},
              {"Orden", "Valor", QStringLiteral("Descripción Proceso"), "Etiqueta", "BMP"},
              "PersonalizarProcesos.html");
    // The order and the value of a process can be seen in the grid but not typed over there.
    grid_->datasetModel()->setColumnReadOnly("ORDEN", true);
    grid_->datasetModel()->setColumnReadOnly("TAG", true);
    teclas_->setDeleteQuestion(QStringLiteral("¿Desea eliminar este proceso?"));
    // Ctrl+V does the same as the paste button, through the same method.
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [this] { PegaImagen(); });

    auto* pegar = botonFlujo("&Pegar Icono", "bPegarIcono");
    connect(pegar, &QPushButton::clicked, this, [this] { PegaImagen(); });
    auto* ayuda = botonFlujo("Indice de la Ayuda", "bAyuda");
    connect(ayuda, &QPushButton::clicked, this, [this] { ui::guard([this] { TFHelp::MuestraTema(tema_); }); });
    auto* cerrar = botonFlujo("&Cerrar", "bCerrar");
    // accept leads to done, which posts and closes the table; the "Salir" button below takes the
    // same way.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* salir = botonFlujo("Salir", "bSalir");
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* b : {pegar, ayuda, cerrar, salir}) lado_->addWidget(b);
    lado_->addStretch(1);
}

bool TFPersonalizarProcesos::event(QEvent* e) {
    // The rows are read when the window is shown, each time it is.
    if (e->type() == QEvent::WindowActivate) ui::guard([this] { abre(); });
    return TFTablaFlujo::event(e);
}

// Differs from the processes window in that it reads its rows in the constructor, adds the
// confirmation box and offers a button for deleting. TEstados must exist in the data module by
// then.
TFEstados::TFEstados(TDM& dm, QWidget* parent) : TFTablaFlujo(dm, *dm.TEstados, "IMAGEN", parent) {
    setObjectName("FEstados");
    setWindowTitle("Estados");
    construye({"ORDEN", "TAG", "DESCRIPCION", "IMAGEN"}, {"Orden", "Valor", QStringLiteral("Descripción"), "Imagen"},
              "PersonalizarEstados.html");
    // Ctrl+Delete deletes without a question here; the button asks.
    teclas_->setDeleteQuestion(QString());
    // F9 switches the automatic editing instead of editing or saving.
    teclas_->addKey(QKeyCombination(Qt::NoModifier, Qt::Key_F9), [this] {
        // The source is asked for at each key press and may be null, in which case F9 has no
        // effect.
        db::DataSource* s = grid_->datasetModel()->source();
        if (s) s->setAutoEdit(!s->autoEdit());
    });

    auto* confirmacion = new ui::DbCheckBox(QStringLiteral("Pedir confirmación del envío"));
    confirmacion->setObjectName("CONFIRMACION_ENVIO");
    // The box uses the same source as the grid, so it follows the row selected there.
    confirmacion->bind(grid_->datasetModel()->source(), "CONFIRMACION_ENVIO");
    auto* pegar = botonFlujo("&Pegar", "bPegar");
    connect(pegar, &QPushButton::clicked, this, [this] { PegaImagen(); });
    auto* eliminar = botonFlujo("Eliminar Documento", "bEliminar");
    connect(eliminar, &QPushButton::clicked, this, [this] { EliminaEstado(); });
    auto* ayuda = botonFlujo("A&yuda", "bAyuda");
    connect(ayuda, &QPushButton::clicked, this, [this] { ui::guard([this] { TFHelp::MuestraTema(tema_); }); });
    auto* salir = botonFlujo("Salir", "bSalir");
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    lado_->addWidget(confirmacion);
    for (QPushButton* b : {pegar, eliminar, ayuda, salir}) lado_->addWidget(b);
    lado_->addStretch(1);
    // The box starts unticked, as the column's default: a new state is
    // stored without a word about a confirmation nobody asked for.
    nuevo_ = db::ScopedHandler(tabla_, db::DatasetEvent::NewRecord,
                               [](db::Dataset& d) { d["CONFIRMACION_ENVIO"].setAsBool(false); });
    // This window reads its rows as it is made.
    ui::guard([this] { abre(); });
}

// The table is checked before the question, so the user is not asked about a row that does not
// exist.
void TFEstados::EliminaEstado() {
    ui::guard([this] {
        if (!tabla_.isActive() || tabla_.isEmpty()) return;
        if (ui::Messages::askYes("Desea eliminar este dato?")) tabla_.deleteRecord();
    });
}

// ---- technicians ------------------------------------------------------------------

namespace {
// Pairs a column of the technicians table with its label on the form.
struct CampoOperario {
    const char* campo;
    const char* titulo;
};
// The order here is the order on the form. The column names double as the object names of the
// edits, and salida picks out DISTRITO, CIUDAD and NIF by them, so a column renamed here must be
// renamed there.
const CampoOperario kCamposOperario[] = {
    {"OPERARIO", "Operario"},
    {"NOMBRE", "Nombre"},
    {"CALLE", "Calle"},
    {"DISTRITO", "Distrito"},
    {"CIUDAD", "Ciudad"},
    {"PROVINCIA", "Provincia"},
    {"NIF", "NIF"},
    {"TELEFONO1", "Teléfono Fijo"},
    {"TELEFONO2", "Teléfono Móvil"},
    {"FAX", "FAX"},
    {"EMAIL", "E-mail"},
    {"APP_USER", "Usuario APP"},
};
}  // namespace

// Builds the form, the list and the buttons over TOperarios, opens the table if it is closed, and
// shows the password of the first row. The dataset and its source are shared with the rest of the
// program, so their state is handled as in TFTablaFlujo.
TFOperarios::TFOperarios(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), tabla_(*dm.TOperarios) {
    setObjectName("FOperarios");
    setWindowTitle("Ficha de Operarios");
    db::DataSource* origen = dm_.Origen("TOperarios");
    if (origen) {
        const bool antes = origen->autoEdit();
        origen->setAutoEdit(true);
        connect(this, &QObject::destroyed, origen, [origen, antes] { origen->setAutoEdit(antes); });
    }
    auto* form = new QFormLayout;
    for (const CampoOperario& c : kCamposOperario) {
        auto* e = new ui::DbEdit;
        e->bind(origen, c.campo);
        e->setObjectName(c.campo);
        // The filter reports when the focus leaves an edit, and salida then stores the text and
        // completes other fields.
        e->installEventFilter(this);
        edits_ << e;
        form->addRow(QString::fromUtf8(c.titulo), e);
    }
    // The app's password is a secret: enciphered in the row, masked on screen.
    Contrasena = new QLineEdit;
    Contrasena->setObjectName("APP_PWD");
    Contrasena->setEchoMode(QLineEdit::Password);
    // This box is not bound to the column, because the row holds the enciphered text.
    // guardaContrasena and muestraContrasena convert in each direction, and leaving the box stores
    // what was typed.
    connect(Contrasena, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { guardaContrasena(); }); });
    form->addRow(QStringLiteral("Contraseña APP"), Contrasena);
    // The box has to be refilled by hand when the current row changes or the table opens or
    // closes; otherwise it would go on showing the password of the previous technician.
    connect(origen, &db::DataSource::scrolled, this, [this] { muestraContrasena(); });
    connect(origen, &db::DataSource::activeChanged, this, [this] { muestraContrasena(); });

    auto* modelo = new ui::DatasetModel(origen, this);
    modelo->setColumns({"OPERARIO"});
    modelo->setColumnTitle("OPERARIO", QStringLiteral("Nombre/Valor Búsqueda"));
    modelo->setColumnReadOnly("OPERARIO", true);
    auto* grid = new ui::DataGrid;
    grid->setObjectName("DBGrid1");
    grid->setDatasetModel(modelo);
    // The navigator has no delete button, so deleting goes through Elimina, which asks first.
    navegador_ = new ui::DbNavigator(nullptr, ui::DbNavigator::withoutDelete());
    navegador_->setObjectName("DBNavigator1");
    navegador_->setDataSource(origen);
    connect(navegador_, &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        // A new technician starts at the OPERARIO field, wherever the focus was before.
        if (b == ui::DbNavigator::Insert)
            if (ui::DbEdit* e = edit("OPERARIO")) e->setFocus();
    });

    auto* buscar = new QPushButton("Buscar");
    buscar->setObjectName("bBuscar");
    connect(buscar, &QPushButton::clicked, this, [this] { ui::guard([this] { Busca(); }); });
    auto* eliminar = new QPushButton("Eliminar");
    eliminar->setObjectName("bEliminar");
    connect(eliminar, &QPushButton::clicked, this, [this] { Elimina(); });
    auto* ayuda = new QPushButton("Indice de la Ayuda");
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema("Operarios.html"); }); });
    auto* salir = new QPushButton("Salir");
    salir->setObjectName("bSalir");
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    auto* botones = new QHBoxLayout;
    botones->addWidget(navegador_);
    botones->addStretch(1);
    for (QPushButton* b : {buscar, eliminar, ayuda, salir}) botones->addWidget(b);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->addLayout(form, 2);
    cuerpo->addWidget(grid, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(botones);
    v->addLayout(cuerpo, 1);

    teclas_ = new ui::DataWindowKeys(this, navegador_);
    // The question is emptied because Elimina asks its own; with both, the user would be asked
    // twice.
    teclas_->setDeleteQuestion(QString());
    teclas_->setDelete([this] { Elimina(); });
    teclas_->setHelp([] { TFHelp::MuestraTema("Operarios.html"); });
    teclas_->addKey(QKeyCombination(Qt::NoModifier, Qt::Key_F7), [this] { Busca(); });
    resize(760, 480);
    // If the table cannot be opened the guard handles the error, and the window is still built,
    // with no rows.
    ui::guard([this] {
        if (!tabla_.isActive()) tabla_.open();
    });
    // Called directly as well, because a table that was open already sends no activeChanged.
    muestraContrasena();
}

TFOperarios::~TFOperarios() = default;

ui::DbEdit* TFOperarios::edit(const QString& campo) const {
    for (ui::DbEdit* e : edits_)
        if (e->objectName() == campo) return e;
    return nullptr;
}

// Despite its name this adds nothing: it looks for the technician `Nom` and shows the window. An
// empty name skips the search and keeps the current row.
int TFOperarios::AltaCliente(const QString& Nom) {
    ui::guard([&] {
        if (tabla_.isActive() && !Nom.isEmpty()) tabla_.findKey({db::Value(Nom)});
    });
    return exec();
}

void TFOperarios::done(int r) {
    const bool cerrado = ui::guard([this] {
        // The password goes first, since storing it may put the row into editing and the post
        // below then saves both. A password that is too long throws here, so the window stays open
        // with it.
        guardaContrasena();
        if (tabla_.isActive() && tabla_.isEditing()) tabla_.post();
        if (tabla_.isActive()) tabla_.close();
    });
    if (cerrado) QDialog::done(r);
}

void TFOperarios::Elimina() {
    ui::guard([this] {
        if (!tabla_.isActive() || tabla_.isEmpty()) return;
        if (ui::Messages::askYes(QStringLiteral("¿Desea eliminar este Técnico?"))) tabla_.deleteRecord();
    });
}

// Looks up a technician in a separate window and moves the table to the one chosen. If the first
// lookup throws, a second one searches by the field that has the focus, or by OPERARIO when none
// of them has it. Cancelling leaves the current row alone.
void TFOperarios::Busca() {
    if (!tabla_.isActive()) return;
    QString clave;
    bool elegido = false;
    try {
        TVLoc v(this);
        elegido = v.Localiza2("MAESTROS", "OPERARIOS", QString(), QString()) == 1;
        // The key is copied out because the lookup window is destroyed at the end of the block.
        if (elegido) clave = v.Clave->text();
    } catch (const std::exception&) {
        // The plain lookup could not open: the search on the focused field instead.
        QString campo = QStringLiteral("OPERARIO");
        for (ui::DbEdit* e : edits_)
            if (e->hasFocus()) campo = e->objectName();
        TVLoc v(this);
        elegido = v.Busca("MAESTROS", "OPERARIOS", campo) == 1;
        if (elegido) clave = v.Clave->text();
    }
    if (elegido) tabla_.findKey({db::Value(clave)});
}

bool TFOperarios::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<ui::DbEdit*>(o)) salida(edit->objectName());
    return QDialog::eventFilter(o, e);
}

// Runs when the focus leaves an edit. The text is stored in the row first, and then the district,
// the city and the NIF start their own completion, which can write to other fields of the same
// row.
void TFOperarios::salida(const QString& campo) {
    ui::guard([&] {
        ui::DbEdit* e = edit(campo);
        if (!e || !tabla_.isActive()) return;
        e->store();
        const QString texto = e->text();
        if (campo == QLatin1String("DISTRITO")) {
            dm_.Clientes().BuscaCiudadProvincia(texto, tabla_);
        } else if (campo == QLatin1String("CIUDAD")) {
            if (texto.length() != 5) dm_.Clientes().BuscaCodigoProvincia(texto, tabla_);
        } else if (campo == QLatin1String("NIF")) {
            // Each exit appends its letter, as the workshop has always had it.
            if (tabla_.isEditing() && utils::GetCalcularNIF()) {
                e->setText(texto + utils::CalculaLetraNIF(texto));
                // Text set by code is marked as modified before the second store, as typed text
                // would be.
                e->setModified(true);
                e->store();
            }
        }
    });
}

// Fills the password box from the current row. Three cases arise: no row gives an empty box, a
// readable secret is shown masked, and an unreadable one leaves the box empty with a placeholder
// and a tooltip that say so.
void TFOperarios::muestraContrasena() {
    // Signals are held back while code, not the user, changes the box.
    const QSignalBlocker b(Contrasena);
    const bool hay = tabla_.isActive() && !tabla_.isEmpty();
    const std::optional<QString> clave = hay ? LeeSecreto(tabla_["APP_PWD"].asString()) : QString();
    // One this workstation cannot read is said so and kept until another is typed.
    Contrasena->setText(clave.value_or(QString()));
    Contrasena->setPlaceholderText(clave ? QString()
                                         : QStringLiteral("cifrada con otra clave: no se puede leer en este puesto"));
    Contrasena->setToolTip(clave ? QString() : TextoSecretoIlegible(QStringLiteral("La contraseña APP")));
    // With the mark cleared, guardaContrasena does not write the box back. This is what keeps an
    // unreadable password in the row although the box looks empty.
    Contrasena->setModified(false);
}

// Enciphers what the user typed into the current row, without posting it. It does nothing if the
// box was not changed, or if the table is empty and no new row is being entered.
void TFOperarios::guardaContrasena() {
    if (!Contrasena->isModified() || !tabla_.isActive()) return;
    if (tabla_.isEmpty() && !tabla_.isEditing()) return;
    const QString texto = Contrasena->text();
    // Emptying the box removes the password: an empty text is stored as empty and not enciphered.
    const QString guardado = texto.isEmpty() ? QString() : OcultaSecreto(texto);
    db::Field& f = tabla_["APP_PWD"];
    // The enciphered text is measured, not the typed one, because that is what the column has to
    // hold. A field size of 0 switches the check off.
    if (f.size() > 0 && guardado.length() > f.size()) {
        // The focus returns to the box before the throw, so the user can shorten the password at
        // once; the row has not been changed yet.
        Contrasena->setFocus();
        throw db::Error(QStringLiteral("La contraseña APP es demasiado larga."));
    }
    if (!tabla_.isEditing()) tabla_.edit();
    f.setAsString(guardado);
    // Keeps done from enciphering and storing the same password again after the box was left.
    Contrasena->setModified(false);
}

}  // namespace workshop
