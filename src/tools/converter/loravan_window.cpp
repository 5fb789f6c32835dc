/*
 * Builds the converter's main window in code and ties its controls to the Conversor that does the
 * copying. The Conversor's signals feed the labels, bars, log and list. Operation buttons go
 * through ejecuta, which checks that the needed databases are chosen, disables the controls and
 * runs the work, on a worker thread while a local event loop keeps the window answering, or on the
 * window thread for the settings migration. While ocupado_ is set no second operation starts, and
 * closeEvent puts off the closing until the work ends.
 */
#include "tools/converter/loravan_window.h"

#include "common/admin_connection.h"

#include "platform/db/error.h"
#include "platform/files/file_error.h"
#include "platform/ui/messages.h"
#include "tools/converter/settings_migration.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>
#include <utility>

namespace converter {

namespace {

const QString kVacio = QStringLiteral("<vacío>");

// The icon of a list state: empty box, grey (skipped), ticked, green
// (copied), orange (being copied).
QIcon iconoEstado(int estado) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fondo = Qt::white;
    switch (estado) {
    case Conversor::Omitida: fondo = QColor(190, 190, 190); break;
    case Conversor::Copiada: fondo = QColor(80, 170, 80); break;
    case Conversor::Copiando: fondo = QColor(240, 150, 40); break;
    default: break;
    }
    p.setPen(QColor(90, 90, 90));
    p.setBrush(fondo);
    p.drawRect(1, 1, 11, 11);
    // The tick is dark on the white box of Marcada and white on the coloured boxes; the two states
    // excluded here show a bare box.
    if (estado != Conversor::NoMarcada && estado != Conversor::Omitida) {
        p.setPen(QPen(estado == Conversor::Marcada ? QColor(30, 30, 30) : Qt::white, 2));
        p.drawLine(3, 7, 6, 10);
        p.drawLine(6, 10, 11, 3);
    }
    return QIcon(pm);
}

}  // namespace

// The order matters: the Conversor takes a reference to *cnDestino_, so the connection is made
// first, and construye must have filled the widget pointers before the connect calls use them as
// receivers. The connection is later opened and closed in place, so the reference still holds when
// another database is chosen.
TMain::TMain(AjustesLoravan ajustes, QWidget* parent)
    : QWidget(parent), ajustes_(std::move(ajustes)), cnDestino_(std::make_unique<db::Connection>()) {
    setObjectName("Main");
    setWindowTitle("Paso Taliora Paradox a Firebird");
    conversor_ = std::make_unique<Conversor>(*cnDestino_);
    construye();

    Conversor* c = conversor_.get();
    // These are automatic connections: when the worker thread emits, Qt queues the call for the
    // receiver's thread, so the widgets are touched on the window thread. The lambdas below get
    // the same treatment from their context argument, this.
    connect(c, &Conversor::linea, Memo1, &QPlainTextEdit::appendPlainText);
    connect(c, &Conversor::tablaEnProceso, LTabla, &QLabel::setText);
    connect(c, &Conversor::tablas, this, [this](int pos, int max) {
        pbTablas->setMaximum(max);
        // QProgressBar ignores a value above its maximum, so the position is clamped: 12 of 10
        // shows as 10. The maximum goes first, or the position would be checked against the old
        // range.
        pbTablas->setValue(std::min(pos, max));
    });
    connect(c, &Conversor::registros, this, [this](int pos, int max) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so an empty table gets 0 to
        // 1 with value 0. The label shows the position unclamped.
        pbRegistros->setMaximum(std::max(max, 1));
        pbRegistros->setValue(std::min(pos, std::max(max, 1)));
        LContador->setText(QString::number(pos));
    });
    connect(c, &Conversor::listaCambiada, this, &TMain::pintaLista);
    pintaLista();
}

// The Conversor goes first because it refers to the connection. An exception leaving a destructor
// would end the program, so a failure to close is swallowed.
TMain::~TMain() {
    conversor_.reset();
    if (cnDestino_->isOpen()) {
        try {
            cnDestino_->close();
        } catch (...) {
        }
    }
}

void TMain::construye() {
    auto* raiz = new QVBoxLayout(this);
    auto* origenes = new QGridLayout;
    // edit refers to the member pointer, so the call stores the new field in the window. The
    // button has no member and is returned for the connect calls further down.
    auto campoConBoton = [&](int fila, const QString& etiqueta, QLineEdit*& edit, const char* nombre) {
        origenes->addWidget(new QLabel(etiqueta), fila, 0);
        edit = new QLineEdit;
        edit->setObjectName(nombre);
        edit->setReadOnly(true);
        origenes->addWidget(edit, fila, 1);
        auto* b = new QToolButton;
        b->setText("...");
        origenes->addWidget(b, fila, 2);
        return b;
    };
    QToolButton* bParadox = campoConBoton(0, "Base de datos Paradox", eDirectorioParadox, "eDirectorioParadox");
    QToolButton* bFirebird = campoConBoton(1, "Base de datos Firebird", eDatabaseFirebird, "eDatabaseFirebird");
    raiz->addLayout(origenes);

    auto* cuerpo = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    auto* progreso = new QGridLayout;
    progreso->addWidget(new QLabel("Tabla en proceso"), 0, 0);
    LTabla = new QLabel(kVacio);
    LTabla->setObjectName("LTabla");
    progreso->addWidget(LTabla, 0, 1);
    pbTablas = new QProgressBar;
    pbTablas->setObjectName("pbTablas");
    pbTablas->setRange(0, Conversor::kMaximoTablas);
    pbTablas->setValue(0);
    progreso->addWidget(pbTablas, 1, 0, 1, 2);
    progreso->addWidget(new QLabel("Datos Pasados"), 2, 0);
    LContador = new QLabel(kVacio);
    LContador->setObjectName("LContador");
    progreso->addWidget(LContador, 2, 1);
    pbRegistros = new QProgressBar;
    pbRegistros->setObjectName("pbRegistros");
    pbRegistros->setValue(0);
    progreso->addWidget(pbRegistros, 3, 0, 1, 2);
    izquierda->addLayout(progreso);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    izquierda->addWidget(Memo1, 1);

    auto boton = [&](const QString& texto, const char* nombre) {
        auto* b = new QPushButton(texto);
        b->setObjectName(nombre);
        return b;
    };
    Button3 = boton("Importar", "Button3");
    Button5 = boton("Detener", "Button5");
    Button4 = boton("Salir", "Button4");
    Button6 = boton("Desactivar Triggers", "Button6");
    Button7 = boton("Activar Triggers", "Button7");
    Button8 = boton("Revisar Históricos", "Button8");
    Button1 = boton("Pasar IRIS", "Button1");
    btnParametros = boton("Parametros", "btnParametros");
    Button2 = boton("Brenvo 2007", "Button2");
    ArregloIRISCasio = boton("Arreglo IRIS Casio", "ArregloIRISCasio");
    IncluirIRIS = new QCheckBox("Incluir IRIS");
    IncluirIRIS->setObjectName("IncluirIRIS");
    IncluirIRIS->setChecked(true);
    cbRevisarHistoricos = new QCheckBox("Revisar Históricos");
    cbRevisarHistoricos->setObjectName("cbRevisarHistoricos");
    cbRevisarHistoricos->setChecked(true);
    auto* botones = new QGridLayout;
    botones->addWidget(Button3, 0, 0);
    botones->addWidget(Button5, 0, 1);
    botones->addWidget(Button4, 0, 2);
    botones->addWidget(Button6, 1, 0);
    botones->addWidget(Button7, 1, 1);
    botones->addWidget(Button8, 1, 2);
    botones->addWidget(Button1, 2, 0);
    botones->addWidget(btnParametros, 2, 1);
    botones->addWidget(Button2, 2, 2);
    botones->addWidget(ArregloIRISCasio, 3, 0);
    botones->addWidget(IncluirIRIS, 3, 1);
    botones->addWidget(cbRevisarHistoricos, 3, 2);
    izquierda->addLayout(botones);
    cuerpo->addLayout(izquierda, 3);

    auto* derecha = new QVBoxLayout;
    Label1 = new QLabel("Seleccion / Estado Tablas a Traspasar");
    Label1->setObjectName("Label1");
    Label1->installEventFilter(this);
    derecha->addWidget(Label1);
    ListView1 = new QTreeWidget;
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"Tabla"});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    derecha->addWidget(ListView1, 1);
    cuerpo->addLayout(derecha, 2);
    raiz->addLayout(cuerpo, 1);
    resize(900, 640);

    connect(bParadox, &QToolButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, "Base de datos Paradox", eDirectorioParadox->text());
        if (!d.isEmpty()) CambiaCarpetaParadox(d);
    });
    connect(bFirebird, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, "Base de datos Firebird", eDatabaseFirebird->text(),
                                                       "Bases de datos Firebird (*.fdb *.FDB *.gdb *.GDB);;Todos (*)");
        if (!f.isEmpty()) CambiaDatabaseFirebird(f);
    });
    // pintaLista adds the rows in the order of conversor_->lista(), so the index of the clicked
    // row is also the index in that list.
    connect(ListView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { conversor_->PulsaFila(ListView1->indexOfTopLevelItem(item)); });
    connect(Button3, &QPushButton::clicked, this, [this] {
        ejecuta(true, [this] { conversor_->Importa(cbRevisarHistoricos->isChecked(), IncluirIRIS->isChecked()); });
    });
    // Goes straight to the Conversor: ejecuta returns at once while an operation is running, which
    // is just when this button is needed.
    connect(Button5, &QPushButton::clicked, this, [this] { conversor_->Detener(); });
    connect(Button4, &QPushButton::clicked, this, &QWidget::close);
    connect(Button6, &QPushButton::clicked, this,
            [this] { ejecuta(false, [this] { conversor_->ActivaTriggers(false); }); });
    connect(Button7, &QPushButton::clicked, this,
            [this] { ejecuta(false, [this] { conversor_->ActivaTriggers(true); }); });
    connect(Button8, &QPushButton::clicked, this,
            [this] { ejecuta(true, [this] { conversor_->RevisaHistoricos(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ejecuta(true, [this] { conversor_->PasaIRIS(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ejecuta(false, [this] { conversor_->ArreglaEstados(); }); });
    connect(ArregloIRISCasio, &QPushButton::clicked, this,
            [this] { ejecuta(true, [this] { conversor_->ArregloIRISCasio(); }); });
    connect(btnParametros, &QPushButton::clicked, this, [this] {
        if (!cnDestino_->isOpen()) {
            ui::Messages::error("Elija primero la base de datos Firebird");
            return;
        }
        const QString inicio = eDirectorioParadox->text().isEmpty() ? QDir::homePath() : eDirectorioParadox->text();
        PasaParametrosDesde(
            QFileDialog::getExistingDirectory(this, "Seleccione Directorio del Taliora anterior", inicio));
    });
}

void TMain::pintaLista() {
    const auto& filas = conversor_->lista();
    // Rows are rebuilt when their number differs; otherwise the items are updated in place, which
    // keeps the scroll position and selection as states change. The loop sets the text again too,
    // so a different list of the same length also comes out right.
    if (ListView1->topLevelItemCount() != int(filas.size())) {
        ListView1->clear();
        for (const auto& f : filas) ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{f.tabla}));
    }
    for (int i = 0; i < int(filas.size()); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        item->setText(0, filas[size_t(i)].tabla);
        item->setIcon(0, iconoEstado(filas[size_t(i)].estado));
        item->setData(0, Qt::UserRole, filas[size_t(i)].estado);
        if (filas[size_t(i)].estado == Conversor::Copiando) ListView1->scrollToItem(item);
    }
}

// The path is shown even when opening fails, and the list is refilled in both cases.
void TMain::CambiaCarpetaParadox(const QString& carpeta) {
    eDirectorioParadox->setText(QDir::toNativeSeparators(carpeta));
    try {
        conversor_->AbreParadox(carpeta);
    } catch (const files::FileError& e) {
        ui::Messages::error(e.message());
    }
    conversor_->RellenaLista();
}

void TMain::CambiaDatabaseFirebird(const QString& fichero) {
    try {
        // A failure to close the previous database is ignored, so that a broken connection does
        // not keep the user from choosing another file.
        if (cnDestino_->isOpen()) cnDestino_->close();
    } catch (...) {
    }
    eDatabaseFirebird->setText(QDir::toNativeSeparators(fichero));
    const db::ConnectionParams p = ajustes_.Conexion(fichero);
    try {
        cnDestino_->open(p);
    } catch (const db::Error& e) {
        ui::Messages::error("No se puede abrir la base de datos");
        // The engine's own text only for a failure that is not a file or server out of reach.
        const QString texto = TextoBaseElegidaInaccesible(e, p, GetServerIni());
        Memo1->appendPlainText(texto.isEmpty() ? e.message() : texto);
    }
}

void TMain::PasaParametrosDesde(const QString& carpetaAnterior) {
    // Settings files only, and it writes into the log: on this thread.
    ejecutaAqui_ = true;
    ejecuta(false, [&] {
        const FicherosParametros f = FicherosParametros::Para(carpetaAnterior, ajustes_.carpetaPrivada);
        ui::Messages::notice(QDir::toNativeSeparators(f.general));
        db::Transaction& t = conversor_->trMain();
        // Ends whatever trMain still has open, so that the migration does not share its
        // transaction with earlier work.
        if (t.isActive()) t.commit();
        db::TransactionGuard guarda(t);
        const QStringList lineas = PasaParametros(*cnDestino_, t, f);
        guarda.commit();
        // Logged after the commit: if a statement or the commit throws, the log does not report
        // values that were not stored.
        for (const QString& l : lineas) Memo1->appendPlainText(l);
    });
}

// Blocks its caller until the work has ended, although on the worker path the window's events are
// still handled meanwhile. If a needed database or folder is missing, it shows a message and
// trabajo is not run.
void TMain::ejecuta(bool necesitaParadox, const std::function<void()>& trabajo) {
    if (ocupado_) return;
    if (!cnDestino_->isOpen()) {
        ui::Messages::error("Elija primero la base de datos Firebird");
        return;
    }
    if (necesitaParadox && conversor_->carpetaParadox().isEmpty()) {
        ui::Messages::error("Elija primero la carpeta de la base de datos Paradox");
        return;
    }
    // Set before the loop below handles events, since from then on another click or a close can
    // arrive inside this very call.
    ocupado_ = true;
    habilita(false);
    // Reads the flag and clears it in one step, so that the operation after this one goes back to
    // the worker thread.
    if (std::exchange(ejecutaAqui_, false)) {
        ui::guard(trabajo);
    } else {
        // The tables are read and copied on a thread of their own: this
        // window goes on answering ("Detener", the list, repaints) even
        // while a table takes long to open. Its messages come back here.
        QEventLoop espera;
        std::thread obrero([&] {
            ui::guard(trabajo);
            // The quit is posted, not called: if the work ends before espera.exec() has begun, the
            // event waits in the queue and ends the loop once it starts. A direct quit() at that
            // moment would be lost and the loop would wait for ever.
            QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
        });
        espera.exec();
        // The thread uses espera and trabajo by reference, so it must finish before they go out of
        // scope; destroying a std::thread that was not joined would also end the program.
        obrero.join();
    }
    habilita(true);
    ocupado_ = false;
    // closeEvent refused the close asked for during the work; with ocupado_ false again, this
    // second attempt is accepted.
    if (cerrarAlTerminar_) close();
}

// Button5 is left out so that the work can still be stopped. The "..." buttons have no members and
// are found by type among the window's children.
void TMain::habilita(bool libre) {
    for (QPushButton* b :
         {Button1, Button2, Button3, Button4, Button6, Button7, Button8, btnParametros, ArregloIRISCasio})
        b->setEnabled(libre);
    for (QCheckBox* c : {IncluirIRIS, cbRevisarHistoricos}) c->setEnabled(libre);
    for (QToolButton* b : findChildren<QToolButton*>()) b->setEnabled(libre);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    // QLabel has no double-click signal, so the label's events are watched here; returning true
    // ends the handling of this one.
    if (watched == Label1 && event->type() == QEvent::MouseButtonDblClick) {
        conversor_->InvierteMarcas();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMain::closeEvent(QCloseEvent* event) {
    if (ocupado_) {
        // Leave once the running operation has stopped and committed.
        conversor_->Detener();
        // ejecuta reads this once the work is over. Closing now could let the window be destroyed
        // while the worker still uses its Conversor.
        cerrarAlTerminar_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace converter
