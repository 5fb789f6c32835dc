/*
 * Shows the link's settings, runs the export and displays the two resulting files in grids. The
 * global ParametrosEnlace sits between the fields and everything else: CargaControles copies it to
 * the screen, LeeControles copies the screen back, and the export, the grids and the save read it
 * from there. An action that should use what the user has just typed must therefore call
 * LeeControles first. Start-up runs in a fixed order: connection settings, connection, widgets,
 * table settings, fields.
 */
#include "accounting_link/link_window.h"

#include "accounting_link/link_connection.h"
#include "accounting_link/dbf_model.h"
#include "platform/db/connection.h"
#include "platform/files/file_error.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace accounting_link {

namespace {

QLineEdit* edit(QWidget* parent, const char* nombre, int ancho) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nombre);
    e->setMaximumWidth(ancho);
    return e;
}

// "Desde la Factura" / "Hasta la Factura" rows of series and number.
QGroupBox* grupoRango(QWidget* parent, const QString& titulo, QLineEdit* pSerie, QLineEdit* pNumero, QLineEdit* uSerie,
                      QLineEdit* uNumero) {
    auto* g = new QGroupBox(titulo, parent);
    auto* l = new QGridLayout(g);
    l->addWidget(new QLabel("Desde la Factura", g), 0, 0);
    l->addWidget(pSerie, 0, 1);
    l->addWidget(pNumero, 0, 2);
    l->addWidget(new QLabel("Hasta la Factura", g), 1, 0);
    l->addWidget(uSerie, 1, 1);
    l->addWidget(uNumero, 1, 2);
    for (QLineEdit* e : {pSerie, uSerie}) {
        e->setParent(g);
        e->setMaxLength(2);
    }
    for (QLineEdit* e : {pNumero, uNumero}) e->setParent(g);
    return g;
}

// Text that is not a whole number, is empty or does not fit an int leaves destino alone, so "12a"
// keeps the previous invoice number instead of becoming 0.
void leeNumero(const QLineEdit* e, int& destino) {
    bool ok = false;
    const int n = e->text().trimmed().toInt(&ok);
    if (ok) destino = n;
}

}  // namespace

std::unique_ptr<TFMain> TFMain::Arranca() {
    // The server, file and password must be loaded before ConectaEnlace uses them. If the
    // connection fails, the exception leaves from here and no window is created.
    ParametrosEnlace.CargaDatosDatabase();
    return std::make_unique<TFMain>(ConectaEnlace(ParametrosEnlace));
}

// Members are initialised in the order of their declaration, so conexion_ has to be declared
// before exportacion_, which is built from *conexion_. CargaControles needs both the widgets of
// construye and the values of Carga, hence the order in the body.
TFMain::TFMain(std::unique_ptr<db::Connection> conexion, QWidget* parent)
    : QMainWindow(parent), conexion_(std::move(conexion)), exportacion_(*conexion_) {
    setObjectName("FMain");
    setWindowTitle("Enlace Taliora - ContaPlus");
    // The dialog opens in the folder of the current file, resolved as the export would resolve it.
    // An empty result means that the user cancelled.
    eligeFichero = [this](const QString& titulo, const QString& actual) {
        return QFileDialog::getOpenFileName(this, titulo, QFileInfo(RutaFicheroEnlace(actual)).absolutePath(),
                                            "Ficheros dBase (*.dbf *.DBF);;Todos los ficheros (*)");
    };
    construye();
    ParametrosEnlace.Carga(*conexion_);
    CargaControles();
    compruebaCarpetaDiario();
}

TFMain::~TFMain() = default;

void TFMain::construye() {
    auto* barra = addToolBar("Acciones");
    barra->setObjectName("ToolBar1");
    barra->setMovable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto accion = [&](const char* nombre, const QString& texto, const QString& pista) {
        auto* a = barra->addAction(texto);
        a->setObjectName(nombre);
        a->setToolTip(pista);
        a->setStatusTip(pista);
        return a;
    };
    acAbrir = accion("acAbrir", "Abrir", "Abrir XDiario");
    acGenerar = accion("acGenerar", "Generar", "Generar XDiario");
    acConfigurar = accion("acConfigurar", "Configurar", "Guardar Configuración");
    acSalir = accion("acSalir", "Salir", "Cerrar aplicación");
    acSalir->setEnabled(false);  // the window closes with its close button
    // Each handler runs inside ui::guard, so an exception thrown by it arrives there first and not
    // in Qt's event loop.
    connect(acAbrir, &QAction::triggered, this, [this] { ui::guard([this] { acAbrirExecute(); }); });
    connect(acGenerar, &QAction::triggered, this, [this] { ui::guard([this] { acGenerarExecute(); }); });
    connect(acConfigurar, &QAction::triggered, this, [this] { ui::guard([this] { acConfigurarExecute(); }); });

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* arriba = new QHBoxLayout;
    v->addLayout(arriba);

    epSerFactura = edit(central, "epSerFactura", 40);
    epFactura = edit(central, "epFactura", 90);
    euSerFactura = edit(central, "euSerFactura", 40);
    euFactura = edit(central, "euFactura", 90);
    epSerFCompra = edit(central, "epSerFCompra", 40);
    epFCompra = edit(central, "epFCompra", 90);
    euSerFCompra = edit(central, "euSerFCompra", 40);
    euFCompra = edit(central, "euFCompra", 90);
    arriba->addWidget(grupoRango(central, " Facturas de Venta", epSerFactura, epFactura, euSerFactura, euFactura));
    arriba->addWidget(grupoRango(central, " Facturas de Compra", epSerFCompra, epFCompra, euSerFCompra, euFCompra));

    auto* cuentas = new QGroupBox("Cuentas Especiales", central);
    auto* fc = new QFormLayout(cuentas);
    eCuentaDPP = edit(cuentas, "eCuentaDPP", 120);
    eCuentaCAJA = edit(cuentas, "eCuentaCAJA", 120);
    eCuentaRE = edit(cuentas, "eCuentaRE", 120);
    eCuentaREC = edit(cuentas, "eCuentaREC", 120);
    for (QLineEdit* e : {eCuentaDPP, eCuentaCAJA, eCuentaRE, eCuentaREC}) e->setMaxLength(12);
    fc->addRow("D.P.P.", eCuentaDPP);
    fc->addRow("Caja", eCuentaCAJA);
    fc->addRow("R.E. Ventas", eCuentaRE);
    fc->addRow("R.E. Compras", eCuentaREC);
    arriba->addWidget(cuentas);
    arriba->addStretch();

    auto* ficheros = new QGridLayout;
    v->addLayout(ficheros);
    const auto fila = [&](int n, const QString& texto, const char* nombre) {
        auto* e = new QLineEdit(central);
        e->setObjectName(nombre);
        auto* b = new QPushButton("...", central);
        b->setObjectName(QString(nombre) + "Buscar");
        b->setMaximumWidth(32);
        ficheros->addWidget(new QLabel(texto, central), n, 0);
        ficheros->addWidget(e, n, 1);
        ficheros->addWidget(b, n, 2);
        // The click handler outlives this function, so it copies the field pointer and the title;
        // a reference to either would dangle by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, e, texto] {
            const QString elegido = eligeFichero(texto, e->text());
            // A cancelled dialog keeps the path already in the field.
            if (!elegido.isEmpty()) e->setText(elegido);
        });
        return e;
    };
    eXDiario = fila(0, "Fichero Diario", "eXDiario");
    eXSubCta = fila(1, "Fichero SubCuentas", "eXSubCta");

    pb1 = new QProgressBar(central);
    pb1->setObjectName("pb1");
    pb2 = new QProgressBar(central);
    pb2->setObjectName("pb2");
    for (QProgressBar* p : {pb1, pb2}) {
        // A range of 0 to 1 at value 0 draws an empty bar; Qt would show 0 to 0 as a busy
        // indicator.
        p->setRange(0, 1);
        p->setValue(0);
        v->addWidget(p);
    }

    paginas = new QTabWidget(central);
    paginas->setObjectName("PageControl1");
    // The window owns the models, because a view does not take ownership of the model it is given.
    mDiario_ = new ModeloDbf(this);
    mSubcuentas_ = new ModeloDbf(this);
    const auto rejilla = [&](const QString& titulo, const char* nombre, ModeloDbf* m) {
        auto* g = new QTableView(paginas);
        g->setObjectName(nombre);
        g->setModel(m);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
        paginas->addTab(g, titulo);
        return g;
    };
    gDiario = rejilla("XDiario", "gDiario", mDiario_);
    gSubcuentas = rejilla("XSubcta", "gSubcuentas", mSubcuentas_);
    v->addWidget(paginas, 1);

    setCentralWidget(central);
    statusBar();
    resize(980, 640);
}

void TFMain::CargaControles() {
    const TipoParametrosEnlace& p = ParametrosEnlace;
    eXDiario->setText(p.FicheroDiario);
    eXSubCta->setText(p.FicheroCuentas);
    eCuentaDPP->setText(p.CuentaDPP);
    eCuentaCAJA->setText(p.CuentaCaja);
    eCuentaRE->setText(p.CuentaREVentas);
    eCuentaREC->setText(p.CuentaRECompras);
    epSerFactura->setText(p.pSerFacturaVentas);
    epFactura->setText(QString::number(p.pFacturaVentas));
    euSerFactura->setText(p.uSerFacturaVentas);
    euFactura->setText(QString::number(p.uFacturaVentas));
    epSerFCompra->setText(p.pSerFacturaCompras);
    epFCompra->setText(QString::number(p.pFacturaCompras));
    euSerFCompra->setText(p.uSerFacturaCOmpras);
    euFCompra->setText(QString::number(p.uFacturaCompras));
}

// Changes the settings in memory; saving them is a separate step, Guarda. Paths and accounts are
// trimmed, but a series is taken exactly as typed, spaces included.
void TFMain::LeeControles() {
    TipoParametrosEnlace& p = ParametrosEnlace;
    p.FicheroDiario = eXDiario->text().trimmed();
    p.FicheroCuentas = eXSubCta->text().trimmed();
    p.CuentaDPP = eCuentaDPP->text().trimmed();
    p.CuentaCaja = eCuentaCAJA->text().trimmed();
    p.CuentaREVentas = eCuentaRE->text().trimmed();
    p.CuentaRECompras = eCuentaREC->text().trimmed();
    p.pSerFacturaVentas = epSerFactura->text();
    leeNumero(epFactura, p.pFacturaVentas);
    p.uSerFacturaVentas = euSerFactura->text();
    leeNumero(euFactura, p.uFacturaVentas);
    p.pSerFacturaCompras = epSerFCompra->text();
    leeNumero(epFCompra, p.pFacturaCompras);
    p.uSerFacturaCOmpras = euSerFCompra->text();
    leeNumero(euFCompra, p.uFacturaCompras);
}

// This is a notice and stops nothing: the window still opens, so the user can choose another file.
// A bare file name resolves to the program folder.
void TFMain::compruebaCarpetaDiario() {
    const QString carpeta = QFileInfo(RutaFicheroEnlace(ParametrosEnlace.FicheroDiario)).absolutePath();
    if (!QFileInfo(carpeta).isDir()) ui::Messages::error("No se encuentra la carpeta " + carpeta);
}

void TFMain::abreTablas() {
    // Both grids are loaded even when the first file fails; the first
    // failure is then reported.
    std::optional<files::FileError> fallo;
    // The names come from the settings, not from the fields, so a path typed by the user counts
    // here once LeeControles has run.
    const std::pair<ModeloDbf*, QString> tablas[] = {{mDiario_, ParametrosEnlace.FicheroDiario},
                                                     {mSubcuentas_, ParametrosEnlace.FicheroCuentas}};
    for (const auto& [modelo, fichero] : tablas) {
        try {
            modelo->carga(RutaFicheroEnlace(fichero));
        } catch (const files::FileError& e) {
            // Other kinds of exception are not caught and end the loop at once.
            if (!fallo) fallo = e;
        }
    }
    // Done before the throw, so a grid that did load is readable even when the other file failed.
    gDiario->resizeColumnsToContents();
    gSubcuentas->resizeColumnsToContents();
    if (fallo) throw *fallo;
}

void TFMain::cierraTablas() {
    mDiario_->vacia();
    mSubcuentas_->vacia();
}

void TFMain::acAbrirExecute() { abreTablas(); }

// Reads the fields first; otherwise the previous values would be saved again.
void TFMain::acConfigurarExecute() {
    LeeControles();
    ParametrosEnlace.Guarda(*conexion_);
}

// Uses the values on screen without saving them to the database. The accounts are checked first,
// then sales and purchases are exported and the grids reloaded. Any failure is passed on to the
// caller.
void TFMain::acGenerarExecute() {
    LeeControles();
    cierraTablas();
    const auto avance = [](QProgressBar* pb) {
        // Captures the bar's pointer by value, since the parameter pb is gone when the export
        // calls the returned function.
        return [pb](int hechas, int total) {
            // The lower limit of 1 keeps a total of 0 from turning the bar into a busy indicator.
            pb->setRange(0, std::max(total, 1));
            pb->setValue(hechas);
            // Lets the window repaint during the export, which runs on this same thread. Clicks
            // and keys are held back, so the user cannot change a field or start something else
            // halfway.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    };
    // An entry without account would reach the accounting program as a
    // line nobody can post: refused before either file is touched.
    exportacion_.CompruebaCuentas(ParametrosEnlace);
    // Comes after the account check, so a refused range leaves the buttons as they were.
    for (QAction* a : {acAbrir, acGenerar, acConfigurar}) a->setEnabled(false);
    pb1->setValue(0);
    pb2->setValue(0);
    // Numbering runs on between exports: if the last one ended at entry 40, this one starts at 41.
    const int primero = exportacion_.asiento() + 1;
    // Enables the buttons again from its destructor, so it happens on a normal return and on an
    // exception alike.
    struct Reactiva {
        TFMain* w;
        ~Reactiva() {
            for (QAction* a : {w->acAbrir, w->acGenerar, w->acConfigurar}) a->setEnabled(true);
        }
    } reactiva{this};
    try {
        // Sales must go first, because that export empties both files and the purchases are
        // appended; the other way round the purchases would be lost.
        exportacion_.ExportaVentas(ParametrosEnlace, avance(pb1));
        exportacion_.ExportaCompras(ParametrosEnlace, avance(pb2));
    } catch (...) {
        // What was written stays in the files and is shown.
        try {
            // A file that cannot be read here is ignored, so that it does not hide the failure of
            // the export itself.
            abreTablas();
        } catch (const files::FileError&) {
        }
        // The inner handler has finished by now, so this rethrows the export's exception with its
        // original type.
        throw;
    }
    abreTablas();
    // From 41 to 45 gives 5 entries; when nothing was exported asiento() is still primero - 1 and
    // the result is 0.
    const int asientos = exportacion_.asiento() - primero + 1;
    statusBar()->showMessage(asientos == 0
                                 ? QString("No hay facturas en los rangos elegidos")
                                 : QString("Generados los asientos %1 a %2").arg(primero).arg(exportacion_.asiento()));
}

void TFMain::closeEvent(QCloseEvent* e) {
    cierraTablas();
    // Closing saves the fields just as Configurar does, so ranges and accounts are there at the
    // next start.
    ui::guard([this] {
        LeeControles();
        ParametrosEnlace.Guarda(*conexion_);
    });
    e->accept();
}

}  // namespace accounting_link
