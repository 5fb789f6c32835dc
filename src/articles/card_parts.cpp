/*
 * Builds the controls that the article windows share over one article data source, and runs the
 * rules that fire as the user moves between them. A window fills ventana, origen, filtro and
 * cargaImagen of PartesArticulo first; the Crea functions then add the picture and the cost edits
 * to it. Grids are only registered at creation and get their columns in PreparaRejillas, once
 * AbreDatasetsArticulo has opened their datasets. Focus changes pass through FocoMovidoArticulo to
 * SaleDeCampoArticulo, which changes the current record of TArticulos. CierraDatasetsArticulo ends
 * the cycle by saving or cancelling, then closing the datasets noted on opening.
 */
#include "articles/card_parts.h"

#include "articles/article_figures.h"
#include "articles/article_lookup.h"

#include "core/utils/folders.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include "core/registry/window_factory.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace articles {

// Changes the record being edited in place and posts nothing. On a record that is only being
// viewed it returns at once, so tabbing through the edits alters no data.
void SaleDeCampoArticulo(TDM& dm, const QString& columna) {
    db::Dataset& a = *dm.TArticulos;
    if (!a.isEditing()) return;
    if (columna == QLatin1String("CODIGO_ARTICULO")) {
        if (a["CODIGO_ARTICULO"].asString().trimmed().isEmpty()) {
            int n = 0;
            // When the counter gives no number the code simply stays empty.
            if (dm.GetNumero("ARTICULO", n)) a["CODIGO_ARTICULO"].setAsString(QString::number(n));
        }
        // Limited to new records, because a stored article would find its own row. A number just
        // taken from the counter is checked as well. The message only informs: the code stays in
        // the field.
        if (a.state() == db::DatasetState::Insert &&
            !db::Query::scalar(dm.DatabaseMAESTROS, "SELECT 1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                               {{"C", a["CODIGO_ARTICULO"].asString()}})
                 .isNull())
            ui::Messages::information(QStringLiteral("Este código ya existe."));
        return;
    }
    // The prefix covers each margin column. This returns before the price rules below, as the
    // prices have just been worked out from the cost.
    if (columna == QLatin1String("COSTE") || columna.startsWith(QLatin1String("BENEFICIO_"))) {
        PreciosDesdeCoste(a, dm.DatabaseMAESTROS);
        return;
    }
    // The price typed with VAT gives the one without: the database keeps
    // the price and derives the other from it.
    if (PrecioSinIva(a, dm.DatabaseMAESTROS, columna)) return;
    // Reached for whatever column PrecioSinIva did not take, so the column may be no price at all.
    PrecioConIva(a, dm.DatabaseMAESTROS, columna);
}

void BuscaArticulo(TDM& dm, QWidget* ventana, db::DataSource* origen, bool rapida) {
    auto* ed = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
    // The focused edit counts only when it belongs to this window and to this source. An edit over
    // another dataset would name a column that the article search does not know.
    if (ed && (ed->window() != ventana || ed->link().source() != origen)) ed = nullptr;
    const QString columna = ed ? ed->link().fieldName() : QStringLiteral("CODIGO_ARTICULO");
    const bool descripcion = columna == QLatin1String("DESCRIPCION_ARTICULO");
    try {
        // Owns a window made for this one search when the shared one does not exist. It is
        // declared outside the if so that it outlives the calls below, which still read Clave
        // after the window has closed.
        std::unique_ptr<TVLocArt> propia;
        TVLocArt* v = VLocArt;
        if (!v) {
            propia = std::make_unique<TVLocArt>(ventana);
            v = propia.get();
        }
        // Takes the result of a lookup. Clave is read only here, after the modal call has
        // returned, so it holds the chosen code; with another result the current article does not
        // move.
        auto posiciona = [&](int r) {
            if (r == 1) dm.TArticulos->findKey({db::Value(v->Clave->text())});
        };
        if (rapida) {
            try {
                // The empty index name means the table's own key order. Only a base::Error leads
                // to the column search; another exception goes to the outer handler.
                posiciona(v->Localiza2(descripcion ? "IDX_ARTICULOS_DESCRIPCION" : "", QString()));
            } catch (const base::Error&) {
                posiciona(v->Busca(columna));
            }
        } else if (descripcion || columna == QLatin1String("CODIGO_ARTICULO")) {
            // The code and the description have an order of their own in the list, so the window
            // opens in that order; another column can only be offered for a search.
            posiciona(v->Localiza2(descripcion ? "IDX_ARTICULOS_DESCRIPCION" : "PK_ARTICULOS", QString()));
        } else {
            posiciona(v->Busca(columna));
        }
    } catch (const std::exception&) {
        // A failed search leaves the article where it was.
    }
}

void CargaImagenArticulo(TDM& dm, ui::DbImage* imagen, const QString& fichero) {
    db::Dataset& a = *dm.TArticulos;
    if (!a.isEditing()) return;
    // Loading comes first: if the file cannot be read as a picture, neither FICHERO_IMAGEN nor the
    // image folder is touched.
    if (!imagen->loadFile(fichero)) return;
    // Within the column's 20 characters, and never a path of the code's.
    const QString ext = QFileInfo(fichero).suffix().isEmpty() ? QString() : "." + QFileInfo(fichero).suffix();
    // The code is cut, never the extension. With ".jpg", 4 characters, 16 remain for the code, so
    // "ABCDEFGHIJKLMNOPQRST" becomes "ABCDEFGHIJKLMNOP.jpg", exactly 20.
    const QString nombre = CodigoParaFichero(a["CODIGO_ARTICULO"].asString()).left(20 - ext.size()) + ext;
    a["FICHERO_IMAGEN"].setAsString(nombre);
    const QString destino = QDir(utils::GetDirectorioAplicacion("Imagenes", true)).filePath(nombre);
    if (!QFileInfo::exists(destino)) QFile::copy(fichero, destino);
}

QVariant ModeloProveedores::data(const QModelIndex& index, int role) const {
    // Only the background of the DEFECTO column is decided here; other roles and columns go to the
    // base model.
    if (role == Qt::BackgroundRole && index.column() == columnOf("DEFECTO")) {
        db::Dataset* d = dataset();
        const db::Field* f = d ? d->findField("DEFECTO") : nullptr;
        // Without a dataset, without the field, or for a row beyond the loaded ones, no value is
        // read and the base model answers. The pale colour comes from the tooltip palette, so it
        // follows the user's theme.
        if (f && index.row() < d->rowCount())
            return d->valueAt(index.row(), f->index()).asBool() ? QColor(Qt::green)
                                                                : QToolTip::palette().color(QPalette::ToolTipBase);
    }
    return ui::DatasetModel::data(index, role);
}

// Each entry has a toolbar tag and an empty action, so CreaBarraArticulo hands it to the card
// toolbar instead of connecting a click of its own.
QList<BotonArticulo> BotonesComunes() {
    return {
        {"btnPrimero", "|<", "Primer recambio", ui::CardToolbar::First, {}},
        {"btnAnterior", "<", "Recambio anterior", ui::CardToolbar::Prior, {}},
        {"btnSiguiente", ">", "Siguiente Recambio", ui::CardToolbar::Next, {}},
        {"btnUltimo", ">|", "Ultimo Recambio", ui::CardToolbar::Last, {}},
        {"btnNuevo", "Nuevo", "Nuevo Recambio", ui::CardToolbar::New, {}},
        {"btnEliminar", "Eliminar", "Eliminar Recambio", ui::CardToolbar::Delete, {}},
        {"btnBuscar", "Buscar", "Buscar Recambio", ui::CardToolbar::Search, {}},
        {"btnEditar", "Editar/Guardar", "Editar/Guardar", ui::CardToolbar::EditOrSave, {}},
        {"btnCancelar", "Cancelar", "Cancelar cambios efectuados", ui::CardToolbar::Cancel, {}},
    };
}

QWidget* CreaBarraArticulo(QWidget* ventana, ui::CardToolbar* barra, const QList<BotonArticulo>& botones) {
    auto* w = new QWidget(ventana);
    w->setObjectName("ToolBar1");
    auto* hb = new QHBoxLayout(w);
    hb->setContentsMargins(2, 2, 2, 2);
    for (const BotonArticulo& b : botones) {
        // A button with a tag is the card toolbar's; the others run their action.
        QToolButton* t = ui::toolButton(w, b.nombre, QString::fromUtf8(b.texto), QString::fromUtf8(b.pista),
                                        b.tag >= 0 ? std::function<void()>() : b.accion);
        // A tagged button was given an empty function above, so its click acts through the toolbar
        // alone and is not handled twice.
        if (b.tag >= 0) barra->addButton(t, b.tag);
        hb->addWidget(t);
    }
    hb->addStretch(1);
    return w;
}

// The default name is built from the caption: "Coste" gives "Label_Coste". AlternaCostesSiRotulo
// recognises the cost captions by these names, so changing such a text without passing `nombre`
// stops its double click from working.
QLabel* RotuloArticulo(const QString& texto, QWidget* dueno, const QString& nombre) {
    auto* l = new QLabel(texto, dueno);
    l->setObjectName(nombre.isEmpty() ? "Label_" + texto : nombre);
    return l;
}

// The binding also serves the rules: BuscaArticulo and FocoMovidoArticulo read the source and the
// column back from the edit's link.
ui::DbEdit* EditArticulo(QWidget* dueno, const QString& columna, db::DataSource* origen) {
    auto* ed = new ui::DbEdit(dueno);
    ed->setObjectName("DBEdit" + columna);
    ed->bind(origen, columna);
    return ed;
}

QWidget* CreaCabeceraArticulo(PartesArticulo& p, bool ficha) {
    auto* w = new QWidget(p.ventana);
    w->setObjectName("PanelCabecera");
    auto* l = new QGridLayout(w);
    // `fila` and `col` place the caption; the edit goes one column to the right and spans `ancho`
    // columns. "Especificación" has its caption at row 1, column 2 and its edit in columns 3 to 5,
    // which leaves column 6 free for the picture.
    const struct {
        const char* columna;
        const char* texto;
        int fila, col, ancho;
        bool soloFicha;
    } campos[] = {
        {"CODIGO_ARTICULO", "Código", 0, 0, 1, false},
        {"DESCRIPCION_ARTICULO", "Descripción", 0, 2, 3, false},
        {"DESCRIPCION_CORTA", "Descripción  Corta", 1, 0, 1, true},
        {"ESPECIFICACION", "Especificación", 1, 2, 3, false},
        {"PRECIO_MAXIMO_REPARACION", "P.Máx.Rep.", 2, 0, 1, false},
        {"SUSTITUTO", "Sustituto", 2, 2, 1, false},
        {"CODIGO_BARRAS", "C.Barras", 3, 0, 1, false},
        {"EQUIVALENCIA", "Equivalencia", 3, 2, 1, true},
    };
    for (const auto& c : campos) {
        // A skipped field leaves its cells empty; the others keep their places in both windows.
        if (c.soloFicha && !ficha) continue;
        l->addWidget(RotuloArticulo(QString::fromUtf8(c.texto), w), c.fila, c.col);
        l->addWidget(EditArticulo(w, c.columna, p.origen), c.fila, c.col + 1, 1, c.ancho);
    }
    auto* cancelado = new ui::DbCheckBox("Cancelado", w);
    cancelado->setObjectName("DBCheckCANCELADO");
    cancelado->bind(p.origen, "CANCELADO");
    l->addWidget(cancelado, 2, 4);
    p.imagen = new ui::DbImage(w);
    p.imagen->setObjectName("DBImagen");
    p.imagen->bind(p.origen, "IMAGEN");
    p.imagen->setFixedSize(110, 90);
    p.imagen->setFrameShape(QFrame::Box);
    l->addWidget(p.imagen, 0, 6, 3, 1);
    auto* cargar = new QPushButton("Cargar Imagen", w);
    cargar->setObjectName("btnCargarImagen");
    // The window and the action are copied into the handler, so `p` need not outlive this call.
    // For the same reason cargaImagen must be set beforehand: a later assignment would not reach
    // the button.
    QObject::connect(cargar, &QPushButton::clicked, p.ventana, [ventana = p.ventana, carga = p.cargaImagen] {
        const QString f = QFileDialog::getOpenFileName(ventana, "Cargar Imagen", {},
                                                       "Imágenes (*.jpg *.jpeg *.png *.bmp *.gif);;Todos (*)");
        // An empty name means the user cancelled the file dialog.
        if (!f.isEmpty()) ui::guard([&] { carga(f); });
    });
    l->addWidget(cargar, 3, 6);
    l->setColumnStretch(3, 1);
    return w;
}

// Row 0 holds the headings, rows 1 to 4 the prices, and rows 5 to 7 cost, foreign cost and
// recycling fee, so the result is 8. `p.filtro` must be set already, since the captions install it
// here.
int CreaPreciosArticulo(PartesArticulo& p, QWidget* dueno, QGridLayout* l) {
    l->addWidget(RotuloArticulo("Sin IVA", dueno), 0, 1);
    l->addWidget(RotuloArticulo("Con IVA", dueno), 0, 2);
    QLabel* beneficio = RotuloArticulo("Beneficio", dueno);
    beneficio->installEventFilter(p.filtro);
    l->addWidget(beneficio, 0, 3);
    const char* titulos[] = {"P.V.P", "Garantía", "P.V.D", "Cambio"};
    int fila = 1;
    // The titles and kParesPrecio are matched by position alone, so the first four pairs must keep
    // the order of `titulos`.
    for (int i = 0; i < 4; ++i, ++fila) {
        const ParPrecio& par = kParesPrecio[i];
        l->addWidget(RotuloArticulo(QString::fromUtf8(titulos[i]), dueno), fila, 0);
        int col = 1;
        for (const char* c : {par.precio, par.conIva, par.margen}) {
            ui::DbEdit* ed = EditArticulo(dueno, c, p.origen);
            l->addWidget(ed, fila, col++);
            // Comparing the pointers is enough, because `c` is a copy of one of the three pointers
            // of this same pair.
            if (c == par.margen) p.costes << ed;
        }
    }
    for (const auto& [columna, texto] :
         {std::pair{"COSTE", "Coste"}, std::pair{"COSTE_DIV", "Divisas"}, std::pair{"RECICLAJE", "Reciclaje"}}) {
        QLabel* r = RotuloArticulo(QString::fromUtf8(texto), dueno);
        r->installEventFilter(p.filtro);
        l->addWidget(r, fila, 0);
        ui::DbEdit* ed = EditArticulo(dueno, columna, p.origen);
        l->addWidget(ed, fila, 1);
        // The recycling fee is not a cost to hide: its edit stays visible, although its caption
        // also toggles the others.
        if (QLatin1String(columna) != QLatin1String("RECICLAJE")) p.costes << ed;
        if (QLatin1String(columna) == QLatin1String("COSTE_DIV")) {
            ui::DbEdit* divisa = EditArticulo(dueno, "DIVISA", p.origen);
            l->addWidget(divisa, fila, 2);
            p.costes << divisa;
        }
        ++fila;
    }
    // The costs start hidden. The explicit hide() also sets the state that AlternaCostesSiRotulo
    // reads on the first double click.
    for (QWidget* w : p.costes) w->hide();
    return fila;
}

// Uses two rows, so called with row 8 it returns 10.
int CreaFamiliaIvaArticulo(PartesArticulo& p, QWidget* dueno, QGridLayout* l, int fila) {
    // The click handler keeps the pointer `clase` and not a copy of the text, so callers must pass
    // a string that lives as long as the program, such as a literal.
    auto boton = [&](const char* nombre, const char* clase) {
        auto* b = new QToolButton(dueno);
        b->setObjectName(nombre);
        b->setText("...");
        b->setToolTip("Abrir Tabla de Familias");
        QObject::connect(b, &QToolButton::clicked, p.ventana,
                         [v = p.ventana, clase] { registry::FabricaVentanas::Abre(clase, v); });
        return b;
    };
    l->addWidget(RotuloArticulo("Familia", dueno), fila, 0);
    auto* familia = new ui::DbComboBox(dueno);
    familia->setObjectName("DBComboFAMILIA");
    familia->setEditable(true);
    familia->bind(p.origen, "FAMILIA");
    l->addWidget(familia, fila, 1, 1, 2);
    // The button still goes into the current row; the increment moves the following controls to
    // the next one.
    l->addWidget(boton("sbFamilias", "TFFamilias"), fila++, 3);
    l->addWidget(RotuloArticulo("Tipo IVA", dueno), fila, 0);
    l->addWidget(EditArticulo(dueno, "TIPO_IVA", p.origen), fila, 1);
    int col = 2;
    // These two only show the name and percentage of the chosen VAT type, so they are kept
    // read-only even while the article is edited.
    for (const char* c : {"calNombreIVA", "calPorcentajeIVA"}) {
        ui::DbEdit* ed = EditArticulo(dueno, c, p.origen);
        ed->setFixedReadOnly(true);
        l->addWidget(ed, fila, col++);
    }
    l->addWidget(boton("sbIVA", "TFIVA"), fila++, 4);
    return fila;
}

// The grid is created without a parent, so the caller must place it in a window or layout that
// takes ownership. Columns and titles are only stored here, as the dataset may still be closed.
ui::DataGrid* CreaRejillaArticulo(TDM& dm, const QString& nombre, const QString& dataset, const QStringList& campos,
                                  const QList<QPair<QString, QString>>& titulos,
                                  std::vector<RejillaArticulo>& rejillas) {
    auto* g = new ui::DataGrid;
    g->setObjectName(nombre);
    ui::DatasetModel* m = dataset == QLatin1String("TArtProv") ? new ModeloProveedores(dm.Origen(dataset), g)
                                                               : new ui::DatasetModel(dm.Origen(dataset), g);
    g->setDatasetModel(m);
    // PreparaRejillas builds the same file names from the grid's object name, so the grid must not
    // be renamed in between.
    g->setLayoutFiles(utils::GetFicheroGrid(nombre), utils::GetFicheroGridOriginal(nombre));
    rejillas.push_back({g, campos, titulos});
    return g;
}

void PreparaRejillas(const std::vector<RejillaArticulo>& rejillas) {
    for (const RejillaArticulo& r : rejillas) {
        ui::DatasetModel* m = r.grid->datasetModel();
        m->setColumns(r.campos);
        for (const auto& [campo, titulo] : r.titulos) m->setColumnTitle(campo, titulo);
        const QString usuario = utils::GetFicheroGrid(r.grid->objectName());
        const QString fabrica = utils::GetFicheroGridOriginal(r.grid->objectName());
        // The factory layout is copied only when the user has none, so a layout the user saved is
        // not overwritten.
        if (!QFileInfo::exists(usuario) && QFileInfo::exists(fabrica)) QFile::copy(fabrica, usuario);
        // Checked again because the copy may just have created the file. If there was no factory
        // layout, or copying failed, the default widths below apply. A loaded layout skips the
        // limit of 200, so wide columns saved by the user stay wide.
        if (QFileInfo::exists(usuario)) {
            r.grid->loadLastLayout();
            continue;
        }
        r.grid->applyColumnWidths();
        // Long texts (names, descriptions) would push the other columns out of sight.
        for (int c = 0; c < r.grid->model()->columnCount(); ++c)
            if (r.grid->columnWidth(c) > 200) r.grid->setColumnWidth(c, 200);
    }
}

// A dataset that is already open is not noted, so closing this window leaves it open for whoever
// opened it.
void AbreDatasetsArticulo(const QList<db::Dataset*>& datasets, std::vector<db::Dataset*>& abiertos) {
    for (db::Dataset* d : datasets)
        if (!d->isActive()) {
            d->open();
            // Noted only after open() has succeeded. If it throws, the list holds just the
            // datasets opened so far, and these can still be closed.
            abiertos.push_back(d);
        }
}

void CierraDatasetsArticulo(std::vector<db::Dataset*>& abiertos, db::Dataset* principal, bool guarda,
                            const std::function<void()>& antesDeCerrar) {
    // Works on a copy: `abiertos` is cleared only at the very end, so after a refused save the
    // window can call this again with the full list.
    std::vector<db::Dataset*> orden = abiertos;
    // Moves `principal` to the end and keeps the others in their opening order: principal, B, C
    // becomes B, C, principal.
    std::stable_partition(orden.begin(), orden.end(), [principal](db::Dataset* d) { return d != principal; });
    // The article is kept also when another window had opened it.
    std::vector<db::Dataset*> editados = orden;
    if (principal && std::find(orden.begin(), orden.end(), principal) == orden.end()) editados.push_back(principal);
    for (db::Dataset* d : editados) {
        if (!d->isEditing()) continue;
        if (guarda && d->isModified()) d->post();
        else d->cancel();  // a row entered and left untouched
    }
    // Runs after the saves but while the datasets are still open, so the callback can still use
    // them. It may be empty.
    if (antesDeCerrar) antesDeCerrar();
    // Goes through `orden` and not `editados`: an article dataset opened by another window has
    // been saved or cancelled above but is not closed here.
    for (db::Dataset* d : orden) d->close();
    abiertos.clear();
}

void FocoMovidoArticulo(TDM& dm, QWidget* ventana, db::DataSource* origen, QWidget* antes, QWidget* ahora,
                        const QString& sinGuardar) {
    // Nothing runs when the focus goes to another window or to none, for instance when a dialog
    // opens over this one.
    if (!ahora || ahora->window() != ventana) return;
    // Only a new article is posted; one that already exists can stay in edit while the user works
    // in its grids.
    if (auto* g = qobject_cast<ui::DataGrid*>(ahora);
        g && g->objectName() != sinGuardar && dm.TArticulos->state() == db::DatasetState::Insert)
        ui::guard([&] { dm.TArticulos->post(); });
    auto* ed = qobject_cast<ui::DbEdit*>(antes);
    // `antes` may be null, and the cast then gives null too. Edits bound to another source have no
    // article rules to run.
    if (ed && ed->window() == ventana && ed->link().source() == origen)
        ui::guard([&] { SaleDeCampoArticulo(dm, ed->link().fieldName()); });
}

// Meant for an event filter that has already seen the double click: it looks at the name of the
// object, not at the event.
bool AlternaCostesSiRotulo(PartesArticulo& p, QObject* watched) {
    const QString n = watched->objectName();
    if (n != QLatin1String("Label_Coste") && n != QLatin1String("Label_Divisas") &&
        n != QLatin1String("Label_Beneficio") && n != QLatin1String("Label_Reciclaje"))
        return false;
    // The first edit decides for all, so they cannot end up mixed. isHidden() is used because
    // isVisible() would also be false for an edit whose window or tab is not showing. With an
    // empty list nothing changes, but a cost caption still returns true.
    const bool ver = !p.costes.isEmpty() && p.costes.first()->isHidden();
    for (QWidget* w : p.costes) w->setVisible(ver);
    return true;
}

}  // namespace articles
