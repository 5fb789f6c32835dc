/*
 * Builds the backup window and drives backup, restore and scheduling from it. One second after
 * construction Timer2 runs Arranque, which loads the settings, clears interrupted leftovers and,
 * in automatic mode, starts the backup. config_ is the state the operations share:
 * LeeConfiguracion copies it from disk into the fields, and GuardaConfiguracion copies the fields
 * back into it and saves. The jobs are called directly from the window's slots and report through
 * progreso into the status bar. An automatic run saves no settings.
 */
#include "tools/backup/custorel_window.h"

#include "platform/db/error.h"
#include "platform/files/file_error.h"
#include "platform/ui/messages.h"
#include "tools/backup/backup_job.h"
#include "tools/backup/schedule.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace backup {

namespace {

// Indexes into panels_, in the order the labels are added to the status bar, so the order here is
// also the order on screen.
enum Panel { Fecha, Reloj, RotuloInicio, Inicio, RotuloFinal, Final, Mensaje };

const QString kEnUso = QStringLiteral(
    "No se puede restaurar la copia: hay otras conexiones abiertas a la base de datos. "
    "Cierre los programas que la usan en todos los puestos e inténtelo de nuevo.");

QString hora() { return QTime::currentTime().toString("H:mm:ss"); }

QWidget* withButton(QLineEdit* edit, QToolButton* button) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit);
    l->addWidget(button);
    return w;
}

}  // namespace

TFCustorel::TFCustorel(bool automatico, QWidget* parent) : QMainWindow(parent), automatico_(automatico) {
    setObjectName("FCustorel");
    setWindowTitle("Backup Base de Datos de Taliora");
    setMinimumWidth(640);

    // The widgets are created without a parent; the layouts and setCentralWidget below hand them
    // over to the window, which then deletes them.
    eServidor = new QLineEdit;
    // Shown only: the server comes from the shared connection file, and GuardaConfiguracion does
    // not read this field back.
    eServidor->setReadOnly(true);
    eServidor->setPlaceholderText("Motor local (sin servidor)");
    eDatabase = new QLineEdit;
    auto* buscaDatabase = new QToolButton;
    buscaDatabase->setText("...");
    dtpProgramacion = new QTimeEdit;
    dtpProgramacion->setDisplayFormat("HH:mm:ss");
    eDirectorio = new QLineEdit;
    auto* buscaDirectorio = new QToolButton;
    buscaDirectorio->setText("...");
    Label2 = new QLabel("<Fichero>");
    // With automatic format detection the text "<Fichero>" could be taken for a markup tag and not
    // be shown.
    Label2->setTextFormat(Qt::PlainText);
    btnProgramacion = new QPushButton("   Activar programación");
    btnProgramacion->setCheckable(true);
    btnBackup = new QPushButton("Efectuar backup");
    btnGuardar = new QPushButton("Guardar Configuración");
    btnRestaurar = new QPushButton("Restaurar Copia");
    AdvGlowButton2 = new QPushButton("Salir");

    auto* form = new QFormLayout;
    form->addRow("IP del Servidor", eServidor);
    form->addRow("Fichero Base de Datos", withButton(eDatabase, buscaDatabase));
    form->addRow("Hora de inicio", dtpProgramacion);
    form->addRow("Directorio Copias", withButton(eDirectorio, buscaDirectorio));
    form->addRow("", Label2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnProgramacion, btnBackup, btnGuardar, btnRestaurar, AdvGlowButton2}) buttons->addWidget(b);
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->addLayout(form);
    v->addLayout(buttons);
    setCentralWidget(central);

    // Seven is the number of Panel values; a new value needs the limit raised too, or setPanel
    // would index past the end of panels_.
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel;
        l->setTextFormat(Qt::RichText);
        panels_ << l;
        statusBar()->addWidget(l, i == Mensaje ? 1 : 0);
    }
    // A long message or path is cut at the window's edge (whole in its
    // hint) instead of widening the window past the screen.
    panels_[Mensaje]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panels_[Mensaje]->setMinimumWidth(200);
    setPanel(Fecha, QDate::currentDate().toString("dd/MM/yyyy"));
    setPanel(Reloj, hora());
    setPanel(RotuloInicio, "Inicio");
    setPanel(RotuloFinal, "Final");
    reloj_.setInterval(1000);
    connect(&reloj_, &QTimer::timeout, this, [this] { setPanel(Reloj, hora()); });
    reloj_.start();

    // Set here as the default, so a replacement has to be assigned after construction. An empty
    // result, as from a cancelled dialog, makes Restaurar stop.
    eligeCopia = [this](const QString& carpeta) {
        return QFileDialog::getOpenFileName(this, "Seleccione el Fichero de Backup a Restaurar", carpeta,
                                            "Backups Firebird (*.FBK *.fbk)");
    };
    connect(buscaDatabase, &QToolButton::clicked, this, [this] {
        QString f =
            QFileDialog::getOpenFileName(this, "Seleccione la Base de Datos", ".", "Database Firebird (*.FDB *.fdb)");
        if (!f.isEmpty()) eDatabase->setText(f);
    });
    connect(buscaDirectorio, &QToolButton::clicked, this, [this] {
        QString d = QFileDialog::getExistingDirectory(this, "Directorio Copias", eDirectorio->text());
        if (!d.isEmpty()) eDirectorio->setText(d);
    });
    connect(btnBackup, &QPushButton::clicked, this, [this] { ui::guard([this] { Backup(); }); });
    connect(btnGuardar, &QPushButton::clicked, this, [this] { GuardaConfiguracion(); });
    connect(eDatabase, &QLineEdit::textChanged, this, [this] { avisaBase(); });
    connect(btnRestaurar, &QPushButton::clicked, this, [this] { ui::guard([this] { Restaurar(); }); });
    // Connected to clicked, not toggled: the setChecked calls elsewhere in this class only change
    // how the button looks and must not rewrite the crontab.
    connect(btnProgramacion, &QPushButton::clicked, this, [this] { CambiaProgramacion(); });
    connect(AdvGlowButton2, &QPushButton::clicked, this, &QWidget::close);
    // A new time typed by the user releases the button; the registered task
    // keeps its old time until the button is pressed again.
    connect(dtpProgramacion, &QTimeEdit::timeChanged, this, [this] {
        // LeeConfiguracion sets the time as well; the focus check keeps such a change from
        // releasing the button while the user is elsewhere in the window.
        if (dtpProgramacion->hasFocus()) btnProgramacion->setChecked(false);
    });

    // Only started by Backup, after a successful automatic run; after a failure the window stays
    // open.
    Timer1.setSingleShot(true);
    Timer1.setInterval(5000);
    connect(&Timer1, &QTimer::timeout, this, &QWidget::close);
    Timer2.setSingleShot(true);
    Timer2.setInterval(1000);
    // Deferred so that the constructor returns, and the event loop is running, before a backup or
    // a message box can start.
    connect(&Timer2, &QTimer::timeout, this, [this] { ui::guard([this] { Arranque(); }); });
    Timer2.start();
}

// An index out of range gives an empty text, because value() then returns a null pointer. The
// result is the label's markup: bold texts carry their tags and "<" reads as "&lt;".
QString TFCustorel::panel(int i) const { return panels_.value(i) ? panels_[i]->text() : QString(); }

// The labels show rich text, so a path or server message is escaped first, or its "<" and "&"
// would be read as markup. The hint of the message panel keeps the unescaped text, which avisaBase
// relies on.
void TFCustorel::setPanel(int i, const QString& text, bool bold) {
    panels_[i]->setText(bold ? "<B>" + text.toHtmlEscaped() + "</B>" : text.toHtmlEscaped());
    if (i == Mensaje) panels_[i]->setToolTip(text);
}

QString TFCustorel::textoOtraBase(const QString& fichero) const {
    return QString("Las copias de seguridad se harán de %1, no de la base de datos de los programas (%2)")
        .arg(fichero.trimmed(), config_.ficheroProgramas);
}

// Clears the panel only when it holds this warning, recognised by the start of its hint, so
// progress lines and results stay. That literal must match the beginning of textoOtraBase.
void TFCustorel::avisaBase() {
    const QString fichero = eDatabase->text();
    if (config_.esOtraBase(fichero)) setPanel(Mensaje, textoOtraBase(fichero), true);
    else if (panels_[Mensaje]->toolTip().startsWith("Las copias de seguridad se harán de ")) setPanel(Mensaje, {});
}

// True without asking for the programs' own database, a blank path or the file already accepted.
// Only the last accepted file is remembered: after accepting A and then B, going back to A asks
// again.
bool TFCustorel::confirmaOtraBase(const QString& fichero) {
    if (!config_.esOtraBase(fichero) || confirmada_ == fichero.trimmed()) return true;
    avisaBase();
    const bool si = ui::Messages::askYes(
        QString("Las copias de seguridad, también las programadas, se harán a partir de ahora de %1 y no de la base "
                "de datos de los programas (%2, en BrenvoFB.INI). ¿Desea guardar la configuración así?")
            .arg(fichero.trimmed(), config_.ficheroProgramas));
    if (si) confirmada_ = fichero.trimmed();
    return si;
}

void TFCustorel::progreso(const QString& line) {
    setPanel(Mensaje, line, true);
    // Paints at once instead of queueing the paint for the event loop, which gets no turn while
    // the backup or restore call is still working.
    panels_[Mensaje]->repaint();
}

void TFCustorel::LeeConfiguracion() {
    // Assigned before the fields are filled, because changing eDatabase triggers avisaBase, which
    // compares against config_.
    config_ = ConfiguracionBackup::Lee();
    eServidor->setText(config_.servidor);
    // The button shows whether the daily task is really in the crontab; its
    // time, when it is there.
    const TareaProgramada tarea = LeeTarea();
    dtpProgramacion->setTime(tarea.existe ? tarea.hora : config_.hora);
    // Has to follow setTime: if the time field has the focus, the change of time releases the
    // button, and this line puts the real state back.
    btnProgramacion->setChecked(tarea.existe);
    eDirectorio->setText(config_.directorio);
    eDatabase->setText(config_.fichero);
    // Setting an unchanged text sends no signal, so the warning is refreshed explicitly.
    avisaBase();
}

// False also when the file cannot be written. After a refusal config_ is untouched; after a write
// error it already holds the values of the fields.
bool TFCustorel::GuardaConfiguracion() {
    // Counts as success, so that Backup goes on; an unattended run neither asks nor changes the
    // settings.
    if (automatico_) return true;
    // A restore into another file makes it the backups' database too: said
    // before it is saved so.
    if (!confirmaOtraBase(eDatabase->text())) return false;
    config_.fichero = eDatabase->text();
    config_.directorio = eDirectorio->text();
    config_.automatico = btnProgramacion->isChecked();
    config_.hora = dtpProgramacion->time();
    try {
        config_.Guarda();
    } catch (const files::FileError& e) {
        ui::Messages::error(e.message());
        return false;
    }
    return true;
}

// Stopping the timer keeps the start-up from running twice if this is called before the timer
// fires. The settings must be loaded before the clean-up, which needs the database path.
void TFCustorel::Arranque() {
    Timer2.stop();
    LeeConfiguracion();
    LimpiaRestosInterrumpidos(config_.fichero);
    Label2->setText(NombreBackup(QDateTime::currentDateTime()));
    if (automatico_) Backup();
}

// Starts from the settings on disk, so the fields are refilled before anything is copied. A
// question about another database is asked only in interactive use; an automatic run would wait
// for an answer.
void TFCustorel::Backup() {
    LeeConfiguracion();
    if (!automatico_ && config_.esOtraBase(config_.fichero)) {
        if (!ui::Messages::askYes(QString("La copia de seguridad se hará de %1 y no de la base de datos de los "
                                          "programas (%2, en BrenvoFB.INI). ¿Desea hacerla?")
                                      .arg(config_.fichero, config_.ficheroProgramas)))
            return;
        // Remembered so that the save just below does not ask about the same file again.
        confirmada_ = config_.fichero.trimmed();
    }
    if (!GuardaConfiguracion()) return;
    // The moment is taken once: the name contains it, so a second call could give a path other
    // than the one written.
    RutasBackup rutas = RutasDeBackup(config_, QDateTime::currentDateTime());
    setPanel(Inicio, hora(), true);
    try {
        // Uses the stored administrator password, whereas Restaurar asks the user for one.
        EfectuaBackup(config_, GetPassword(), rutas, [this](const QString& l) { progreso(l); });
    } catch (const db::Error& e) {
        setPanel(Final, hora(), true);
        setPanel(Mensaje, "Error durante la realización de la copia", true);
        ui::Messages::error(e.message());
        emit backupTerminado(false);
        return;
    } catch (const BackupError& e) {
        ui::Messages::error(e.message());
        emit backupTerminado(false);
        return;
    }
    setPanel(Final, hora(), true);
    setPanel(Mensaje, "Copia de Seguridad Finalizada con Exito", true);
    // The file written, not the name foreseen when the window opened.
    Label2->setText(QFileInfo(rutas.final).fileName());
    if (automatico_) Timer1.start();
    emit backupTerminado(true);
}

void TFCustorel::Restaurar() {
    // Into the file the window shows, which becomes the setting as on every save.
    if (eDatabase->text().trimmed().isEmpty()) {
        ui::Messages::error("Indique el Fichero Base de Datos en el que restaurar la copia.");
        return;
    }
    // Trimmed before the save, so the settings, the existence check and the restore all use the
    // same path.
    eDatabase->setText(eDatabase->text().trimmed());
    // Declining to make it the backups' database still restores into it.
    if (!GuardaConfiguracion()) config_.fichero = eDatabase->text();
    QString copia = eligeCopia(CarpetaCopias(config_));
    if (copia.isEmpty()) return;
    if (!ui::Messages::askYes("¿Desea restaurar la copia de seguridad?")) return;
    // Asked only when there is a file to replace; restoring to a path that does not exist yet
    // skips this second question.
    if (QFileInfo::exists(config_.fichero) &&
        !ui::Messages::askYes(QString("Ya existe la base de datos %1. La copia la sustituirá y la actual quedará como "
                                      "%1.OLD. ¿Desea sustituirla?")
                                  .arg(config_.fichero)))
        return;
    std::optional<QString> password = ui::Messages::password("Introduzca contraseña", "Password:");
    // No password and an empty one both end the restore here, before any file is touched.
    if (!password || password->isEmpty()) return;
    Restauracion r = RestauraCopia(config_, copia, *password, [this](const QString& l) { progreso(l); });
    switch (r.resultado) {
    // An empty motivo stands for open connections and gets the general text; otherwise the
    // specific reason is shown.
    case ResultadoRestauracion::EnUso: ui::Messages::error(r.motivo.isEmpty() ? kEnUso : r.motivo); break;
    case ResultadoRestauracion::ErrorRenombrando:
        // The reason is turned into a sentence of its own: "ya existe x.OLD" is shown on a second
        // line as "Ya existe x.OLD.".
        ui::Messages::notice(
            "Error cambiando el nombre del fichero actual." +
            (r.motivo.isEmpty() ? QString() : "\n" + r.motivo.left(1).toUpper() + r.motivo.mid(1) + "."));
        break;
    case ResultadoRestauracion::CopiaNoValida:
        ui::Messages::error(QString("No se ha restaurado la copia %1: %2. La base de datos actual sigue en su sitio.")
                                .arg(copia, r.motivo));
        break;
    case ResultadoRestauracion::Restaurada: ui::Messages::notice("Restauraciuón Finalizada"); break;
    }
    // The progress lines have overwritten the panel; this brings the warning back if the target is
    // not the programs' database.
    avisaBase();
}

// A checkable button has already changed state when clicked arrives, so isChecked() is the state
// the user wants.
void TFCustorel::CambiaProgramacion() {
    try {
        // Our crontab line is replaced or removed; no other line is touched.
        if (btnProgramacion->isChecked()) ProgramaTarea(dtpProgramacion->time());
        else BorraTarea();
    } catch (const BackupError& e) {
        btnProgramacion->setChecked(false);
        ui::Messages::warning(e.message());
    }
    // The task's command line carries no database or folder; the scheduled run reads them from
    // FBBackup.INI, so they are saved together with the schedule.
    GuardaConfiguracion();
}

// Centred on its screen at its first showing, and never larger than the
// screen's free area, so its status line stays in sight.
void TFCustorel::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Later showings keep the place and size the user chose. Without a screen the flag stays
    // unset, so the next showing tries again.
    if (colocada_ || !screen()) return;
    colocada_ = true;
    const QRect libre = screen()->availableGeometry();
    const QRect dentro = geometry(), fuera = frameGeometry();
    // Width of the frame on each side. The free area limits the framed window, while resize()
    // takes the size without the frame. With 700 pixels free, 30 above and 1 below, the content
    // may be 669 high.
    const QMargins marco(dentro.left() - fuera.left(), dentro.top() - fuera.top(), fuera.right() - dentro.right(),
                         fuera.bottom() - dentro.bottom());
    const QSize cabe = libre.size().shrunkBy(marco);
    resize(size().boundedTo(cabe));
    QRect r(QPoint(), size().grownBy(marco));
    r.moveCenter(libre.center());
    // move() places the outer corner of the frame, which is why the rectangle was grown by the
    // margins before centring.
    move(r.topLeft());
}

void TFCustorel::closeEvent(QCloseEvent* e) {
    // The result is ignored: declining the other database, or a failed write, leaves the settings
    // unsaved but still closes the window.
    GuardaConfiguracion();
    e->accept();
}

}  // namespace backup
