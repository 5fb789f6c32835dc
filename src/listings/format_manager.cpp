/*
 * Shows the .fr3 templates under one root folder as a tree and runs the toolbar and menu actions
 * on its current node. Editing, previewing and printing first load that node's file into informe_,
 * the one report they share, and then pass it to the designer or to the output services, with the
 * report library's own windows as fallback. New files get their path from TDlgNombreFormato, which
 * checks the name and the folder. Tree nodes are a snapshot of the disk: after a copy or a
 * designer session the tree is rebuilt and the selection is found again by path.
 */
#include "listings/format_manager.h"

#include "core/output/document_output.h"
#include "core/startup/help.h"
#include "core/utils/folders.h"
#include "platform/os/paths.h"
#include "platform/report/designer.h"
#include "platform/report/render.h"
#include "platform/os/shell.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace listings {

namespace {

constexpr const char* kTemaAyudaFormatos = "InformesyFormatosGraficos.html";
// The 4 in sinExtensionFormato and the "*.fr3" filter of the tree repeat this extension, so the
// three must change together.
constexpr const char* kExtensionFormato = ".fr3";
// Item data that is true on folder nodes and false on templates; esNodoCarpeta reads it.
constexpr int kRolCarpeta = Qt::UserRole;

// Trims before and after dropping the extension: " Parte .FR3 " gives "Parte". A single extension
// goes, so "a.fr3.fr3" gives "a.fr3", and ".fr3" alone gives an empty name, which
// ErrorNombreFormato refuses.
QString sinExtensionFormato(QString nombre) {
    nombre = nombre.trimmed();
    if (nombre.endsWith(kExtensionFormato, Qt::CaseInsensitive)) nombre.chop(4);
    return nombre.trimmed();
}

bool esNodoCarpeta(const QTreeWidgetItem* nodo) { return nodo && nodo->data(0, kRolCarpeta).toBool(); }

// Adds the subfolders, each filled by recursion, and then the templates of `carpeta`; a null
// `padre` means the top level. Node texts must be the bare file names, since RutaNodo joins them
// into a path and Nodo compares against them.
void anadeCarpetaFormatos(QTreeWidget* arbol, QTreeWidgetItem* padre, const QString& carpeta) {
    const QDir dir(carpeta);
    const QStyle* estilo = arbol->style();
    // Links to folders are left out: one pointing up would never end.
    for (const QFileInfo& d :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)) {
        auto* nodo = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(arbol);
        nodo->setText(0, d.fileName());
        nodo->setData(0, kRolCarpeta, true);
        nodo->setIcon(0, estilo->standardIcon(QStyle::SP_DirIcon));
        anadeCarpetaFormatos(arbol, nodo, d.filePath());
    }
    for (const QFileInfo& f :
         dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        auto* nodo = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(arbol);
        nodo->setText(0, f.fileName());
        nodo->setData(0, kRolCarpeta, false);
        nodo->setIcon(0, estilo->standardIcon(QStyle::SP_FileIcon));
    }
}

// Appends each folder before its subfolders, as paths relative to `raiz`: a root holding A with B
// inside gives "", "A", "A/B". The root and the relative path are joined as they are, so `raiz`
// must end in a slash.
void listaCarpetasFormatos(const QString& raiz, const QString& relativa, QStringList& carpetas) {
    carpetas << relativa;
    const QDir dir(raiz + relativa);
    for (const QString& d :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase))
        listaCarpetasFormatos(raiz, relativa.isEmpty() ? d : relativa + '/' + d, carpetas);
}

}  // namespace

// The checks see the name without its extension, so "Parte.fr3" is judged as "Parte". The leading
// dot test is also what refuses "..".
QString ErrorNombreFormato(const QString& nombre) {
    const QString n = sinExtensionFormato(nombre);
    if (n.isEmpty()) return QStringLiteral("Escriba el nombre del formato.");
    if (n.contains('/') || n.contains('\\'))
        return QStringLiteral(
            "El nombre del formato no puede llevar carpetas: escriba sólo el nombre y elija la carpeta en la lista.");
    for (const QChar c : n)
        if (QStringLiteral(":*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            return QStringLiteral("El nombre del formato no puede llevar los caracteres : * ? \" < > |.");
    if (n.startsWith('.')) return QStringLiteral("El nombre «%1» no es válido para un formato.").arg(n);
    return {};
}

TDlgNombreFormato::TDlgNombreFormato(const QString& raiz, const QStringList& carpetas, const QString& carpeta,
                                     const QString& nombre, QWidget* parent)
    : QDialog(parent), raiz_(raiz) {
    setObjectName("DlgNombreFormato");
    setWindowTitle(QStringLiteral("Guardar formato"));
    auto* form = new QFormLayout(this);
    carpeta_ = new QComboBox(this);
    carpeta_->setObjectName("cbCarpeta");
    // The root is shown under a readable caption, but its data stays empty; accept() builds the
    // path from the data, not from the caption.
    for (const QString& c : carpetas) carpeta_->addItem(c.isEmpty() ? QStringLiteral("Formatos Impresión") : c, c);
    // findData gives -1 for a folder that is not in the list; max turns that into 0, the first
    // entry, which is the root in the lists from listaCarpetasFormatos.
    carpeta_->setCurrentIndex(std::max(0, carpeta_->findData(carpeta)));
    form->addRow(QStringLiteral("Carpeta:"), carpeta_);
    nombre_ = new QLineEdit(sinExtensionFormato(nombre), this);
    nombre_->setObjectName("eNombre");
    form->addRow(QStringLiteral("Nombre:"), nombre_);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &TDlgNombreFormato::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(botones);
    nombre_->selectAll();
    nombre_->setFocus();
}

// Each failed check returns without calling QDialog::accept, so the dialog stays open with the
// text typed. fichero_ is set once all of them pass.
void TDlgNombreFormato::accept() {
    const QString error = ErrorNombreFormato(nombre_->text());
    if (!error.isEmpty()) {
        ui::Messages::error(error);
        return;
    }
    const QString nombre = sinExtensionFormato(nombre_->text()) + kExtensionFormato;
    const QString relativa = carpeta_->currentData().toString();
    // Cleaned so that both sides of the comparison below have the same form: with base "/p/F", an
    // empty folder and "Parte.fr3", the double slash collapses to "/p/F/Parte.fr3". The slash
    // added to the base in that comparison keeps a sibling such as "/p/F2" from counting as
    // inside.
    const QString base = QDir::cleanPath(raiz_);
    const QString fichero = QDir::cleanPath(base + '/' + relativa + '/' + nombre);
    // The folders come from the tree itself; this holds whatever the list held.
    if (!fichero.startsWith(base + '/')) {
        ui::Messages::error(QStringLiteral("La carpeta elegida no está dentro de «Formatos Impresión»."));
        return;
    }
    if (QFileInfo::exists(fichero)) {
        ui::Messages::error(QStringLiteral("Ya existe el formato «%1» en la carpeta «%2»: elija otro nombre.")
                                .arg(nombre, carpeta_->currentText()));
        return;
    }
    fichero_ = fichero;
    QDialog::accept();
}

TFConfiguracionFormatos::TFConfiguracionFormatos(QWidget* parent)
    : QDialog(parent), raiz_(utils::GetDirectorioFormatos()) {
    setObjectName("FConfiguracionFormatos");
    setWindowTitle(QStringLiteral("Informes y Formatos Gráficos"));
    // A program folder not yet given the shipped templates gets them now
    // (the user's own files are never replaced).
    ui::guard([] { os::completeFromShipped(QStringLiteral("Formatos Impresión/")); });
    // Makes sure the root exists even if nothing was copied into it, so the tree and new templates
    // have a folder to work on.
    QDir().mkpath(raiz_);

    auto* barra = new QToolBar(this);
    barra->setObjectName("ActionToolBar1");
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Makes an action whose trigger runs a method of this window inside ui::guard. It is a child
    // of the window under the name given, which is how accion() finds it.
    auto nueva = [this](const char* nombre, const char* texto, const char* pista, const char* tema,
                        QStyle::StandardPixmap icono, void (TFConfiguracionFormatos::*hace)()) {
        auto* a = new QAction(QIcon::fromTheme(tema, style()->standardIcon(icono)), QString::fromUtf8(texto), this);
        a->setObjectName(nombre);
        const QString p = QString::fromUtf8(pista);
        // The hint is "short|long": the first part is the tooltip and the last the status text.
        // Without a bar, as in "Mostrar en Carpeta", both sections return the whole text.
        a->setToolTip(p.section('|', 0, 0));
        a->setStatusTip(p.section('|', -1));
        connect(a, &QAction::triggered, this, [this, hace] { ui::guard([this, hace] { (this->*hace)(); }); });
        return a;
    };
    QAction* acNuevo = nueva("acNuevo", "&Nuevo", "Nuevo|Nuevo documento", "document-new", QStyle::SP_FileIcon,
                             &TFConfiguracionFormatos::Nuevo);
    QAction* acCopiar = nueva("acCopiar", "&Copiar", "Copiar|Copiar el formato en otro nuevo", "edit-copy",
                              QStyle::SP_FileDialogNewFolder, &TFConfiguracionFormatos::Copiar);
    QAction* acEditar = nueva("acEditar", "&Editar", "Editar|Editar documento", "document-edit",
                              QStyle::SP_FileDialogDetailedView, &TFConfiguracionFormatos::Editar);
    QAction* acPrevisualizar =
        nueva("acPrevisualizar", "&Previsualizar", "Previsualizar|Visualizar por pantalla", "document-print-preview",
              QStyle::SP_FileDialogContentsView, &TFConfiguracionFormatos::Previsualizar);
    QAction* acImprimir = nueva("acImprimir", "&Imprimir", "Imprimir|Imprimir documento actual", "document-print",
                                QStyle::SP_DialogSaveButton, &TFConfiguracionFormatos::Imprimir);
    auto* acAyuda = new QAction(QIcon::fromTheme("help-contents", style()->standardIcon(QStyle::SP_MessageBoxQuestion)),
                                QStringLiteral("A&yuda"), this);
    acAyuda->setObjectName("acAyuda");
    acAyuda->setToolTip(QStringLiteral("Mostrar Ayuda"));
    connect(acAyuda, &QAction::triggered, this, [] { AbreTemaAyuda(kTemaAyudaFormatos); });
    barra->addActions({acNuevo, acCopiar, acEditar, acPrevisualizar, acImprimir});
    barra->addSeparator();
    barra->addAction(acAyuda);

    arbol_ = new QTreeWidget(this);
    arbol_->setObjectName("AdvDirectoryTreeView2");
    arbol_->setHeaderHidden(true);
    arbol_->setContextMenuPolicy(Qt::CustomContextMenu);
    arbol_->setExpandsOnDoubleClick(true);
    auto* menu = new QMenu(arbol_);
    menu->setObjectName("PopupMenu1");
    menu->addAction(nueva("MostrarenCarpeta1", "Mostrar en Carpeta", "Mostrar en Carpeta", "folder-open",
                          QStyle::SP_DirOpenIcon, &TFConfiguracionFormatos::MostrarEnCarpeta));
    menu->addAction(acCopiar);
    // The point arrives in viewport coordinates, hence the mapping through the viewport. The
    // menu's actions work on the tree's current node, not on this point.
    connect(arbol_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(arbol_->viewport()->mapToGlobal(p)); });
    connect(arbol_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* nodo, int) {
        // A folder opens and closes; a template goes to the designer.
        if (!esNodoCarpeta(nodo)) ui::guard([this] { Editar(); });
    });

    auto* etiqueta = new QLabel(QStringLiteral("Formatos"), this);
    etiqueta->setBuddy(arbol_);
    auto* v = new QVBoxLayout(this);
    v->addWidget(barra);
    v->addWidget(etiqueta);
    v->addWidget(arbol_, 1);
    resize(680, 620);
    new ui::PositionSaver(this, "FConfiguracionFormatos");
    CargaArbol();
}

TFConfiguracionFormatos::~TFConfiguracionFormatos() = default;

QAction* TFConfiguracionFormatos::accion(const QString& nombre) const { return findChild<QAction*>(nombre); }

// clear() deletes the nodes, so no node pointer survives this call and the selection is lost.
// Callers that want it back keep the path and call selecciona() afterwards.
void TFConfiguracionFormatos::CargaArbol() {
    arbol_->clear();
    anadeCarpetaFormatos(arbol_, nullptr, raiz_);
    arbol_->expandAll();
}

// Climbs from the node to the top level, putting each text in front: "Parte.fr3" inside "Taller"
// with root "/p/F/" gives "/p/F/Taller/Parte.fr3". The root's own trailing slash is the separator,
// and a null node gives the root.
QString TFConfiguracionFormatos::RutaNodo(const QTreeWidgetItem* nodo) const {
    QStringList partes;
    for (const QTreeWidgetItem* n = nodo; n; n = n->parent()) partes.prepend(n->text(0));
    return raiz_ + partes.join('/');
}

// The reverse of RutaNodo: goes down one level per path part, comparing texts exactly, case
// included. The root itself has no node, so it gives null, as does a path outside the root or one
// the tree does not hold.
QTreeWidgetItem* TFConfiguracionFormatos::Nodo(const QString& ruta) const {
    const QString base = QDir::cleanPath(raiz_) + '/';
    const QString r = QDir::cleanPath(ruta);
    if (!r.startsWith(base)) return nullptr;
    QTreeWidgetItem* nodo = nullptr;
    for (const QString& parte : r.mid(base.size()).split('/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* hijo = nullptr;
        const int n = nodo ? nodo->childCount() : arbol_->topLevelItemCount();
        for (int i = 0; i < n && !hijo; ++i) {
            QTreeWidgetItem* c = nodo ? nodo->child(i) : arbol_->topLevelItem(i);
            if (c->text(0) == parte) hijo = c;
        }
        if (!hijo) return nullptr;
        nodo = hijo;
    }
    return nodo;
}

void TFConfiguracionFormatos::selecciona(const QString& ruta) {
    if (QTreeWidgetItem* n = Nodo(ruta)) {
        arbol_->setCurrentItem(n);
        arbol_->scrollToItem(n);
    }
}

// Empty when nothing is selected, which carpetaDe turns into the root folder and selecciona
// ignores.
QString TFConfiguracionFormatos::rutaFocalizada() const {
    const QTreeWidgetItem* n = arbol_->currentItem();
    return n ? RutaNodo(n) : QString();
}

QStringList TFConfiguracionFormatos::carpetas() const {
    QStringList c;
    listaCarpetasFormatos(raiz_, QString(), c);
    return c;
}

// A folder gives its own relative path and a file that of its folder: "/p/F/A/B/x.fr3" under
// "/p/F/" becomes "A/B/x.fr3" and then "A/B", while a file directly in the root gives "". The disk
// decides which it is, so a folder that has since gone is taken as a file and gives its parent.
QString TFConfiguracionFormatos::carpetaDe(const QString& ruta) const {
    const QString base = QDir::cleanPath(raiz_) + '/';
    const QString r = QDir::cleanPath(ruta);
    if (!r.startsWith(base)) return {};
    QString relativa = r.mid(base.size());
    const QFileInfo info(r);
    if (!info.isDir()) relativa = relativa.section('/', 0, -2);
    return relativa;
}

QString TFConfiguracionFormatos::ficheroFocalizado() const {
    const QTreeWidgetItem* n = arbol_->currentItem();
    if (!n || esNodoCarpeta(n)) {
        ui::Messages::warning(QStringLiteral("Seleccione un formato de la lista."));
        return {};
    }
    const QString ruta = RutaNodo(n);
    // The tree may be older than the disk: the file can have been moved or deleted since the last
    // CargaArbol.
    if (!QFileInfo(ruta).isFile()) {
        ui::Messages::error(QStringLiteral("No se encuentra el formato «%1».").arg(ruta));
        return {};
    }
    return ruta;
}

// Replaces what informe_ held with the current template. When it returns false the user has
// already been told why and informe_ is untouched.
bool TFConfiguracionFormatos::cargaFocalizado() {
    const QString ruta = ficheroFocalizado();
    if (ruta.isEmpty()) return false;
    informe_.load(ruta);
    informe_.setTitle(QFileInfo(ruta).completeBaseName());
    return true;
}

// An empty result means the message was already shown, so callers just return. The output service
// has to work on the loaded report before prepare() runs.
std::optional<report::PreparedReport> TFConfiguracionFormatos::preparaFocalizado() {
    if (!cargaFocalizado()) return std::nullopt;
    output::SalidaDocumentos::instancia().preparaInforme(informe_);
    return informe_.prepare();
}

// informe_ tells what to open: without a file name the designer starts a new template, otherwise
// it edits the loaded one. Callers must therefore clear or load informe_ first. `carpetaNueva` is
// the folder offered while the template has no file yet.
void TFConfiguracionFormatos::abreDisenador(const QString& carpetaNueva) {
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    report::DesignerWindow d(this);
    d.setConnection(salida.servicios.conexion);
    // Every kind of program data, so a template given another one previews too.
    std::vector<std::unique_ptr<report::DataSource>> fuentes;
    for (auto it = salida.servicios.datos.cbegin(); it != salida.servicios.datos.cend(); ++it) {
        if (!it.value()) continue;
        // The designer receives a bare pointer; `fuentes` owns the source and keeps it alive while
        // the designer runs.
        fuentes.push_back(it.value()());
        d.setDataSource(it.key(), fuentes.back().get());
    }
    if (salida.servicios.vistaPrevia) d.showPrepared = salida.servicios.vistaPrevia;
    // Gives the designer the path to save under, or an empty one if the user cancels. Only the
    // file name of its proposal is used; the folder offered is that of the open template, or
    // `carpetaNueva` before it has one.
    d.askFileName = [this, &d, carpetaNueva](const QString& propuesto) {
        const QString carpeta = d.fileName().isEmpty() ? carpetaNueva : carpetaDe(d.fileName());
        TDlgNombreFormato pide(raiz_, carpetas(), carpeta, QFileInfo(propuesto).fileName(), &d);
        return pide.exec() == QDialog::Accepted ? pide.fichero() : QString();
    };
    if (informe_.fileName().isEmpty()) d.newTemplate();
    else d.setTemplate(informe_.tpl());
    // Kept as a path because CargaArbol deletes the node it came from.
    const QString antes = rutaFocalizada();
    d.exec();
    // What the designer saved under a new name appears in the tree.
    CargaArbol();
    // Selects the template the designer ended on, which may differ from the one it opened. If that
    // has no file, as when a new one is closed unsaved, the former selection returns.
    selecciona(QFileInfo(d.fileName()).isFile() ? d.fileName() : antes);
}

// The folder offered is the selected one, that of the selected template, or the root with no
// selection. Clearing informe_ is what makes abreDisenador start a new template.
void TFConfiguracionFormatos::Nuevo() {
    const QString carpeta = carpetaDe(rutaFocalizada());
    informe_.clear();
    abreDisenador(carpeta);
}

void TFConfiguracionFormatos::Editar() {
    if (cargaFocalizado()) abreDisenador(carpetaDe(informe_.fileName()));
}

// Copies the file on disk without touching informe_. "Parte.fr3" is offered as "Copia de Parte",
// in the same folder.
void TFConfiguracionFormatos::Copiar() {
    const QString origen = ficheroFocalizado();
    if (origen.isEmpty()) return;
    TDlgNombreFormato pide(raiz_, carpetas(), carpetaDe(origen),
                           QStringLiteral("Copia de %1").arg(QFileInfo(origen).completeBaseName()), this);
    if (pide.exec() != QDialog::Accepted) return;
    // QFile::copy never writes over a file that appeared meanwhile.
    if (!QFile::copy(origen, pide.fichero())) {
        ui::Messages::error(QStringLiteral("No se puede copiar el formato en «%1».").arg(pide.fichero()));
        return;
    }
    QFile copia(pide.fichero());
    // QFile::copy carries the permissions over, so the copy of a read-only template would be
    // read-only too and could not be edited.
    copia.setPermissions(copia.permissions() | QFileDevice::WriteOwner);
    CargaArbol();
    selecciona(pide.fichero());
}

void TFConfiguracionFormatos::Previsualizar() {
    const auto listo = preparaFocalizado();
    if (!listo) return;
    const output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    // The program's own preview goes first when one is set; Imprimir chooses in the same way with
    // `imprime`.
    if (s.vistaPrevia) s.vistaPrevia(*listo);
    else report::showPreview(*listo, this);
}

void TFConfiguracionFormatos::Imprimir() {
    const auto listo = preparaFocalizado();
    if (!listo) return;
    const output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    if (s.imprime) s.imprime(*listo);
    else report::printReport(*listo, this, true);
}

// Accepts folders as well as templates, so it takes the current node directly instead of going
// through ficheroFocalizado.
void TFConfiguracionFormatos::MostrarEnCarpeta() {
    const QTreeWidgetItem* n = arbol_->currentItem();
    if (!n) {
        ui::Messages::warning(QStringLiteral("Seleccione un formato de la lista."));
        return;
    }
    // The node selected in the desktop's file manager; where none answers,
    // the folder that holds it, opened by the desktop (no shell between).
    const QString ruta = RutaNodo(n);
    // The containing folder in both cases: for the folder node "/p/F/A" this is "/p/F". The
    // fallback captures it by value and so needs neither the node nor this window.
    const QString carpeta = QFileInfo(ruta).absolutePath();
    os::showInFileManager(ruta, [carpeta] {
        const output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
        if (s.abreFichero) s.abreFichero(carpeta);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(carpeta));
    });
}

void TFConfiguracionFormatos::keyPressEvent(QKeyEvent* event) {
    // F1 with Ctrl goes on to QDialog; with Shift or Alt it still opens the help.
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & Qt::ControlModifier)) {
        AbreTemaAyuda(kTemaAyudaFormatos);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace listings
