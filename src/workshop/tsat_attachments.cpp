/*
 * Gives the main window's current repair order its attachments: files picked, dropped or scanned,
 * phone photos, a signature and a webcam picture. Clicks, drops and page changes arrive at one
 * object owned by the window, which reads the current order from the global DM and hands the file
 * work to a DocumentosOrden built for each call. The documents, conditions and history parts are
 * built through callbacks registered with the order pages, so their widgets may not exist yet when
 * an event arrives. The data module and the order pages must exist before ConectaAdjuntos runs,
 * because the constructor uses both at once.
 */
#include "workshop/tsat_attachments.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/windows/webcam.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "workshop/editing/history_page.h"
#include "workshop/editing/order_pages.h"
#include "workshop/repair_documents.h"
#include "workshop/tsat.h"
#include "workshop/windows/signature_pad.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace workshop {

namespace {

// Looks through a scroll area to its content widget, so additions scroll with the page. The page
// should have a grid or no layout at all: Qt keeps a layout already installed, so a new grid would
// not take its place.
QGridLayout* capaDePagina(TPaginasOrden& paginas, int pagina) {
    QWidget* w = paginas.widget(pagina);
    if (auto* area = qobject_cast<QScrollArea*>(w)) w = area->widget();
    auto* capa = qobject_cast<QGridLayout*>(w->layout());
    return capa ? capa : new QGridLayout(w);
}

// The "TIPO" column: the icon the desktop gives the row's file, never the value.
class DelegadoIconoDocumento : public QStyledItemDelegate {
public:
    // The model is borrowed, and must be the one the grid shows, because its column numbers are
    // applied to the grid's own indexes.
    DelegadoIconoDocumento(ui::DatasetModel* modelo, QObject* parent) : QStyledItemDelegate(parent), modelo_(modelo) {}

protected:
    // The base class fills the option first and column 0 is then altered; clearing the text any
    // earlier would be undone by the base call.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(o, index);
        if (index.column() != 0) return;
        o->text.clear();
        // The column is found by name, so reordering the columns does not break the lookup. A
        // missing column gives an empty path and a blank cell.
        const int col = modelo_->columnOf("DOCUMENTO");
        const QString fichero =
            col < 0 ? QString()
                    : RutaDocumento(Parametros.GetDirectorioDocumentos(), index.siblingAtColumn(col).data().toString());
        if (fichero.isEmpty() || !QFileInfo::exists(fichero)) return;
        o->icon = iconos_.icon(QFileInfo(fichero));
        // Qt styles draw the icon only when this flag is set; assigning the icon is not enough.
        o->features |= QStyleOptionViewItem::HasDecoration;
        o->decorationSize = QSize(16, 16);
    }

private:
    ui::DatasetModel* modelo_;
    // Kept as a member so that painting a cell does not build a new icon provider.
    QFileIconProvider iconos_;
};

}  // namespace

// The window is the Qt parent and so deletes this object. The three dialogs are held as function
// objects, so a caller can replace them without touching the code that uses their results.
AdjuntosTSAT::AdjuntosTSAT(TSAT& sat) : QObject(&sat), sat_(sat) {
    setObjectName("AdjuntosTSAT");
    eligeFicheros = [this](const QString& titulo, const QString& filtro) {
        return QFileDialog::getOpenFileNames(&sat_, titulo, QString(), filtro);
    };
    // The result of the signature dialog is passed on unchanged; CapturaFirma goes on only when it
    // is 1.
    firma = [this](int numero) {
        TFFirma pad(&sat_);
        return pad.GetFirma(numero);
    };
    verFoto = [this](const QString& fichero, int ancho, int alto) {
        TFVerFoto v(&sat_);
        v.MuestraFoto(fichero, ancho, alto);
    };
    // The documents and the history are made with their pages, when first shown.
    sat_.paginas()->alConstruir(TPaginasOrden::Docs, [this] { construyeDocs(); });
    // Built at once, unlike the parts around it: CreaWebcam needs pnlPantalla to exist. The camera
    // object itself still waits until the page is shown or a button asks for it.
    construyeWebcam();
    sat_.paginas()->alConstruir(TPaginasOrden::Condiciones, [this] { construyeFotoEntrada(); });
    construyeBotones();
    sat_.paginas()->alConstruir(TPaginasOrden::Historial, [this] {
        historial = new PaginaHistorial(*DM, *sat_.paginas());
        historial->abreDocumento = [](const QString& documento) {
            const QString fichero = RutaDocumento(Parametros.GetDirectorioDocumentos(), documento);
            if (!fichero.isEmpty() && !DocumentosOrden::abreFichero()(fichero))
                ui::Messages::error(QStringLiteral("No se puede abrir «%1».").arg(fichero));
        };
    });
    // Passing this object as context makes Qt drop the connection when it is destroyed, so the
    // lambda cannot run on a dead object.
    connect(sat_.paginas(), &QTabWidget::currentChanged, this, [this] { CambioPagina(); });
    connect(DM->dsTReparaciones, &db::DataSource::scrolled, this, [this] { OrdenCambiada(); });

    // Phone photos go to the order current when they arrive, named and
    // checked as the photos added from a folder.
    fotos_ = std::make_unique<devices::PhotoReceiver>([this](const QByteArray& datos, QString* error) {
        QString nombre;
        try {
            nombre = documentos().GuardaFotoMovil(datos);
        } catch (const base::Error& e) {
            *error = e.message();
            return QString();
        }
        // An empty name has two causes, told apart by the bytes: if no photo extension is
        // recognised the data is at fault, otherwise the lack of an open order is.
        if (nombre.isEmpty())
            *error = ExtensionFotoMovil(datos).isEmpty() ? QStringLiteral("No es una foto JPEG ni PNG.")
                                                         : QStringLiteral("No hay ninguna orden abierta.");
        return nombre;
    });
    // With no address configured the receiver is not started, so the window opens without a
    // message about it.
    if (!devices::readPhotoReceiverSettings().address.isEmpty()) ArrancaReceptorFotos();
}

// The settings are read again on each call, so a changed address takes effect here. Failure
// returns false in either case, but the user is warned only when an address is configured.
bool AdjuntosTSAT::ArrancaReceptorFotos() {
    QString error;
    const devices::PhotoReceiverSettings ajustes = devices::readPhotoReceiverSettings();
    if (fotos_->start(ajustes, &error)) return true;
    if (!ajustes.address.isEmpty()) ui::Messages::warning(error);
    return false;
}

AdjuntosTSAT::~AdjuntosTSAT() = default;

// Finds the object by the name set in the constructor, among the window's direct children only.
// Returns null until ConectaAdjuntos has attached one.
AdjuntosTSAT* AdjuntosTSAT::de(const TSAT& sat) {
    return sat.findChild<AdjuntosTSAT*>("AdjuntosTSAT", Qt::FindDirectChildrenOnly);
}

// Built anew for each call, so a changed documents folder is picked up by the next operation. DM
// must exist, as both datasets are dereferenced here.
DocumentosOrden AdjuntosTSAT::documentos() const {
    return DocumentosOrden(*DM->TReparaciones, *DM->TReparacionesDocumentos, Parametros.GetDirectorioDocumentos());
}

bool AdjuntosTSAT::editandoOrden() const { return DM->TReparaciones->isEditing(); }

// ---- "Docs." ------------------------------------------------------------------------

void AdjuntosTSAT::construyeDocs() {
    QGridLayout* capa = capaDePagina(*sat_.paginas(), TPaginasOrden::Docs);
    auto* modelo = new ui::DatasetModel(DM->Origen("TReparacionesDocumentos"), this);
    // ID has to stay first: DelegadoIconoDocumento draws the file icon in column 0 and hides its
    // text.
    modelo->setColumns({"ID", "DESCRIPCION", "DOCUMENTO"});
    modelo->setColumnTitle("ID", "TIPO");
    modelo->setColumnTitle("DESCRIPCION", QStringLiteral("DESCRIPCIÓN"));
    modelo->setColumnReadOnly("ID", true);
    // File names come from the attach operations, not from typing; of the three columns only the
    // description is left editable.
    modelo->setColumnReadOnly("DOCUMENTO", true);
    dbgDocumentosReparaciones = new ui::DataGrid;
    dbgDocumentosReparaciones->setObjectName("dbgDocumentosReparaciones");
    dbgDocumentosReparaciones->setDatasetModel(modelo);
    dbgDocumentosReparaciones->setItemDelegate(new DelegadoIconoDocumento(modelo, dbgDocumentosReparaciones));
    dbgDocumentosReparaciones->setMinimumHeight(200);
    // Focus changes reach the grid itself while mouse events reach its viewport, so the filter is
    // installed on both.
    dbgDocumentosReparaciones->installEventFilter(this);
    // The double click opens the row the press made current.
    dbgDocumentosReparaciones->viewport()->installEventFilter(this);

    auto* botones = new QHBoxLayout;
    sbBuscarDocumento = ui::toolButton(nullptr, "sbBuscarDocumento", "Buscar Documento", "Buscar Documento");
    sbEscanear = ui::toolButton(nullptr, "sbEscanear", "Escanear", "Escanear Documento");
    sbFotosMovil = ui::toolButton(nullptr, "sbFotosMovil", QStringLiteral("Fotos del Móvil"),
                                  QStringLiteral("Añadir las fotos del móvil copiadas en una carpeta"));
    for (QToolButton* b : {sbBuscarDocumento, sbEscanear, sbFotosMovil}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    connect(sbBuscarDocumento, &QToolButton::clicked, this, [this] { ui::guard([this] { BuscaDocumento(); }); });
    connect(sbEscanear, &QToolButton::clicked, this, [this] { ui::guard([this] { Escanea(); }); });
    connect(sbFotosMovil, &QToolButton::clicked, this, [this] { ui::guard([this] { BuscaFotosMovil(); }); });
    capa->addLayout(botones, 0, 0);
    capa->addWidget(dbgDocumentosReparaciones, 1, 0);
    capa->setRowStretch(1, 1);
}

void AdjuntosTSAT::BuscaDocumento() {
    // An empty list means the dialog was cancelled, and nothing is added.
    const QStringList ficheros = eligeFicheros("Buscar Documento", QString());
    if (!ficheros.isEmpty()) documentos().AnadeElegidos(ficheros);
}

void AdjuntosTSAT::Escanea() {
    const auto& escanea = registry::entradas().TFEscaner.Escanea;
    db::Dataset& orden = *DM->TReparaciones;
    // Does nothing when no scanner window is registered or there is no current order.
    if (!escanea || !orden.isActive() || orden.isEmpty()) return;
    // A new order is saved before its number is read, so the scan is named after a stored order.
    if (orden.state() == db::DatasetState::Insert) orden.post();
    QString archivo, titulo;
    // Order 1234 gives the base name "NR_1234".
    const QString base = QString("NR_%1").arg(orden["NUMERO"].asInt());
    // The scanner window fills in the file and the title; when it returns false no document row is
    // added.
    if (!escanea(&sat_, Parametros.GetDirectorioDocumentos(), base, archivo, titulo)) return;
    documentos().AnadeEscaneado(archivo, titulo);
}

void AdjuntosTSAT::BuscaFotosMovil() {
    const QStringList ficheros =
        eligeFicheros(QStringLiteral("Fotos del Móvil"), QStringLiteral("Fotos (*.jpg *.jpeg *.png)"));
    if (!ficheros.isEmpty()) AnadeFotosMovil(ficheros);
}

// Each file has its own guard, so one failure is reported and the loop goes on. With three files
// of which the second is a text file, the result holds the two stored names, in the order given.
QStringList AdjuntosTSAT::AnadeFotosMovil(const QStringList& ficheros) {
    QStringList guardadas;
    for (const QString& f : ficheros) {
        ui::guard([&] {
            QFile fichero(f);
            if (!fichero.open(QIODevice::ReadOnly)) throw utils::Error(QStringLiteral("No se puede leer «%1».").arg(f));
            const QString nombre = documentos().GuardaFotoMovil(fichero.readAll());
            if (nombre.isEmpty())
                throw utils::Error(QStringLiteral("«%1» no es una foto JPEG ni PNG.").arg(QFileInfo(f).fileName()));
            guardadas << nombre;
        });
    }
    return guardadas;
}

bool AdjuntosTSAT::DropAllowed(const QStringList&) { return true; }

void AdjuntosTSAT::Drop(const QStringList& paths) {
    ui::guard([&] { documentos().AnadeSoltados(paths); });
}

void AdjuntosTSAT::CreaDragDrop() {
    // Repeated calls keep the first drop target, so the window is not registered twice.
    if (!soltar_) soltar_ = std::make_unique<TDropTarget>(&sat_, this);
}

// Handles events for widgets that are built late, hence the null test before viewport() is called.
// The mouse branches return true to consume the event; the focus branch falls through, so the grid
// still does its own focus handling.
bool AdjuntosTSAT::eventFilter(QObject* o, QEvent* e) {
    if (o == dbgDocumentosReparaciones && e->type() == QEvent::FocusOut) {
        // A row being typed is kept only when it names a file.
        ui::guard([] {
            db::Dataset& d = *DM->TReparacionesDocumentos;
            // Merely leaving the grid must not touch a row that is only being browsed.
            if (!d.isEditing()) return;
            if (d["DOCUMENTO"].asString().trimmed().isEmpty()) d.cancel();
            else d.post();
        });
    } else if (dbgDocumentosReparaciones && o == dbgDocumentosReparaciones->viewport() &&
               e->type() == QEvent::MouseButtonDblClick) {
        // The event is consumed afterwards, so the double click does not also reach the grid,
        // where it could start a cell edit.
        ui::guard([this] { documentos().AbreActual(); });
        return true;
    } else if (o == etiquetaModelo_ && e->type() == QEvent::MouseButtonPress) {
        ui::guard([this] { DocumentosModelo(); });
        return true;
    } else if (o == FotoEntrada && e->type() == QEvent::MouseButtonPress) {
        ui::guard([this] { VerFotoEntrada(); });
        return true;
    }
    return QObject::eventFilter(o, e);
}

// ---- signature --------------------------------------------------------------------

void AdjuntosTSAT::CapturaFirma() {
    db::Dataset& orden = *DM->TReparaciones;
    if (!orden.isActive() || orden.isEmpty()) return;
    // The signature file is named by order number, so a new order is saved before the number is
    // read.
    if (orden.state() == db::DatasetState::Insert) orden.post();
    const int numero = int(orden["NUMERO"].asInt());
    if (firma(numero) != 1) return;
    // A second signature replaces the file; its row is there already.
    db::Dataset& docs = *DM->TReparacionesDocumentos;
    // The file name depends only on the order number, so signing order 1234 twice finds the first
    // row. Adding a document again would list the same file twice.
    if (docs.isActive() && docs.locate("DOCUMENTO", {db::Value(NombreFirma(numero))})) {
        docs.refresh();
        return;
    }
    documentos().AnadeDocumentoFirma();
}

// ---- webcam ---------------------------------------------------------------------------

void AdjuntosTSAT::construyeWebcam() {
    QGridLayout* capa = capaDePagina(*sat_.paginas(), TPaginasOrden::FiltroAvanzado);
    auto* grupo = new QGroupBox("Webcam");
    grupo->setObjectName("gbWebcam");
    auto* v = new QVBoxLayout(grupo);
    pnlPantalla = new QWidget;
    pnlPantalla->setObjectName("pnlPantalla");
    // CreaWebcam passes this size to the camera view and TomaFoto grabs the same panel, so
    // changing it changes the stored photo too.
    pnlPantalla->setFixedSize(320, 240);
    v->addWidget(pnlPantalla);
    auto* botones = new QHBoxLayout;
    auto* conectar = new QPushButton("Conectar");
    conectar->setObjectName("bConectar");
    auto* desconectar = new QPushButton("Desconectar");
    desconectar->setObjectName("bDesconectar");
    auto* tomar = new QPushButton("Tomar Foto");
    tomar->setObjectName("bTomarFoto");
    auto* configurar = new QPushButton("Configurar");
    configurar->setObjectName("bConfigurar");
    for (QPushButton* b : {conectar, desconectar, tomar, configurar}) botones->addWidget(b);
    v->addLayout(botones);
    Image1 = new QLabel;
    Image1->setObjectName("Image1");
    // Half the panel's size in each direction, 160x120 against 320x240, so the scaled thumbnail
    // keeps its proportions.
    Image1->setFixedSize(160, 120);
    Image1->setScaledContents(true);
    v->addWidget(Image1);
    connect(conectar, &QPushButton::clicked, this, [this] { ui::guard([this] { ConectaWebcam(); }); });
    connect(tomar, &QPushButton::clicked, this, [this] { ui::guard([this] { TomaFoto(); }); });
    connect(configurar, &QPushButton::clicked, this, [this] { ui::guard([this] { ConfiguraWebcam(); }); });
    // "Desconectar" has no action: the connection stays until the window closes.
    capa->addWidget(grupo, 0, 1, 2, 1, Qt::AlignTop);
}

void AdjuntosTSAT::CreaWebcam() {
    // Callers may call this freely: the camera object is made once and then reused.
    if (webcam_) return;
    webcam_ = std::make_unique<TWebcam>("Webcam", pnlPantalla, 0, 0, pnlPantalla->width(), pnlPantalla->height());
}

void AdjuntosTSAT::ConectaWebcam() {
    CreaWebcam();
    // Without a connection the preview is left off; the camera object stays, so the button can be
    // tried again.
    if (!webcam_->Connect()) return;
    webcam_->PreviewRate(4);
    webcam_->Preview(true);
}

void AdjuntosTSAT::ConfiguraWebcam() {
    CreaWebcam();
    webcam_->Configure();
}

// Only shows the page; the picture is taken with "Tomar Foto". The index change makes Qt emit
// currentChanged, which runs CambioPagina and creates the camera. If the page is already current,
// no signal follows.
void AdjuntosTSAT::MuestraPaginaWebcam() { sat_.paginas()->setCurrentIndex(TPaginasOrden::FiltroAvanzado); }

void AdjuntosTSAT::CambioPagina() {
    // The camera's view (and the media backend it loads) is made when its
    // page is first shown, not at start.
    if (sat_.paginas()->currentIndex() == TPaginasOrden::FiltroAvanzado) CreaWebcam();
    // The preview follows the page only while the order is being edited; otherwise a page change
    // leaves it as it was.
    if (!webcam_ || !editandoOrden()) return;
    webcam_->Preview(sat_.paginas()->currentIndex() == TPaginasOrden::FiltroAvanzado);
}

void AdjuntosTSAT::OrdenCambiada() {
    // The thumbnail belongs to the order left behind, so it is cleared before it can be taken for
    // the new one's.
    if (Image1) Image1->clear();
}

void AdjuntosTSAT::TomaFoto() {
    db::Dataset& orden = *DM->TReparaciones;
    if (!orden.isActive() || orden.isEmpty()) return;
    // The sound has its own guard, so a failure to play it does not stop the photo.
    ui::guard([] { utils::ReproduceSonido("CLICK"); });
    // A picture of an unconnected panel is no photo of the device.
    if (!webcam_ || !webcam_->Connected()) {
        ui::Messages::warning(devices::kNoCamera);
        return;
    }
    const QImage foto = pnlPantalla->grab().toImage();
    Image1->setPixmap(QPixmap::fromImage(foto));
    const QString carpeta = Parametros.GetDirectorioDocumentos();
    QDir().mkpath(carpeta);
    // The name depends only on the order number; VerFotoEntrada builds the same one to find the
    // file.
    const QString fichero = QDir(carpeta).filePath(NombreFotoWebcam(int(orden["NUMERO"].asInt())));
    // The order's earlier photo is replaced whole, never left half written.
    QSaveFile f(fichero);
    // The steps run in order and stop at the first failure. QSaveFile puts the new file in place
    // only at commit, and the throw leaves FOTO_ENTRADA untouched.
    if (!f.open(QIODevice::WriteOnly) || !foto.save(&f, "JPEG") || !f.commit())
        throw utils::Error(QStringLiteral("No se puede guardar la foto en «%1».").arg(fichero));
    QFile leido(fichero);
    // The file is read back so that the field holds the very JPEG bytes on disk. If it cannot be
    // read, the file stays and the field keeps its old picture.
    if (!leido.open(QIODevice::ReadOnly)) return;
    // An order already being edited stays open, with the photo among its unsaved changes. An order
    // only being browsed is opened, changed and posted here.
    const bool editaba = orden.isEditing();
    if (!editaba) orden.edit();
    orden["FOTO_ENTRADA"].setAsBytes(leido.readAll());
    if (!editaba) orden.post();
}

void AdjuntosTSAT::construyeFotoEntrada() {
    QGridLayout* capa = capaDePagina(*sat_.paginas(), TPaginasOrden::Condiciones);
    auto* grupo = new QGroupBox("Foto Entrada");
    auto* v = new QVBoxLayout(grupo);
    FotoEntrada = new ui::DbImage;
    FotoEntrada->setObjectName("FOTO_ENTRADA");
    FotoEntrada->setToolTip("Ver Foto Webcam 1:1");
    FotoEntrada->setFixedSize(160, 120);
    FotoEntrada->bind(DM->dsTReparaciones, "FOTO_ENTRADA");
    FotoEntrada->installEventFilter(this);
    v->addWidget(FotoEntrada);
    // Rows count from 0, so rowCount() is the first row below the existing ones: a grid of 5 rows
    // gets the photo in row 5.
    capa->addWidget(grupo, capa->rowCount(), 0, Qt::AlignTop);

    // The label of the model shows the model's documents.
    if (QWidget* modelo = sat_.paginas()->control("MODELO"))
        if (auto* form = qobject_cast<QFormLayout*>(modelo->parentWidget()->layout()))
            if (auto* etiqueta = qobject_cast<QLabel*>(form->labelForField(modelo))) {
                // Remembered so that eventFilter can recognise a click on it. It is set only when
                // the MODELO control sits in a form layout with a label of its own.
                etiquetaModelo_ = etiqueta;
                etiqueta->setObjectName("LModelo");
                etiqueta->setToolTip("Mostrar Documentos del Modelo");
                etiqueta->setCursor(Qt::PointingHandCursor);
                etiqueta->installEventFilter(this);
            }
}

void AdjuntosTSAT::VerFotoEntrada() {
    db::Dataset& orden = *DM->TReparaciones;
    if (!orden.isActive() || orden.isEmpty()) return;
    // Opens the file in the documents folder, not the bytes in FOTO_ENTRADA, so a picture held
    // only in the field does not open.
    const QString fichero =
        QDir(Parametros.GetDirectorioDocumentos()).filePath(NombreFotoWebcam(int(orden["NUMERO"].asInt())));
    if (!QFileInfo::exists(fichero)) return;
    // QImageReader can take the size from the image header without decoding the picture; an
    // invalid size is treated as an unreadable image.
    const QSize tamano = QImageReader(fichero).size();
    if (!tamano.isValid()) throw utils::Error(QStringLiteral("No se puede cargar la imagen «%1».").arg(fichero));
    // The picture's own size is passed on, which gives the 1:1 view.
    verFoto(fichero, tamano.width(), tamano.height());
}

void AdjuntosTSAT::DocumentosModelo() {
    const auto& busca = registry::entradas().TFDocumentos.BuscaFichaModelo;
    // Nothing happens when no documents window is registered.
    if (!busca) return;
    auto* combo = qobject_cast<QComboBox*>(sat_.paginas()->control("MODELO"));
    // If MODELO is missing or is not a combo box, the search is opened with an empty text.
    busca(&sat_, combo ? combo->currentText() : QString());
}

// ---- toolbar -----------------------------------------------------------------------

void AdjuntosTSAT::construyeBotones() {
    QWidget* barra = sat_.findChild<QWidget*>("PanelBotonesOrden");
    // Stays null when the bar is missing or has another kind of layout; the buttons then go to the
    // order pages instead.
    auto* capa = barra ? dynamic_cast<ui::FlowLayout*>(barra->layout()) : nullptr;
    SpeedButton2 = ui::toolButton(nullptr, "SpeedButton2", "Firma", "Capturar Firma");
    sbFoto = ui::toolButton(nullptr, "sbFoto", "Foto", "Capturar Foto Webcam");
    for (QToolButton* b : {SpeedButton2, sbFoto}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        // Inserts before the last item, which stays last. With 5 items the first button goes to
        // index 4; the count is then 6, so the second goes to index 5, right after it.
        if (capa) capa->insertWidget(capa->count() - 1, b);
        else b->setParent(sat_.paginas());
    }
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ui::guard([this] { CapturaFirma(); }); });
    connect(sbFoto, &QToolButton::clicked, this, [this] { MuestraPaginaWebcam(); });
}

void ConectaAdjuntos(TSAT& sat) {
    // Calling this too early or a second time does nothing, so a window never gets two sets of
    // handlers and buttons.
    if (!DM || !sat.paginas() || AdjuntosTSAT::de(sat)) return;
    new AdjuntosTSAT(sat);
}

}  // namespace workshop
